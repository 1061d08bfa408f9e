#include "fakes/elevation_fake.h"

#include "platform/elevation.h"

namespace elevation_fake {

Elevation& Get() {
  static Elevation elevation;
  return elevation;
}

void Reset() { Get() = Elevation{}; }

}  // namespace elevation_fake

bool PrepareDirElevated(HWND owner, const std::filesystem::path& folder, const Game&, std::string& message) {
  elevation_fake::Elevation& elevation = elevation_fake::Get();
  elevation.requests.push_back({owner, folder});
  const bool prepared = elevation.answer(folder);
  message = prepared ? "" : elevation.refusal;
  return prepared;
}
