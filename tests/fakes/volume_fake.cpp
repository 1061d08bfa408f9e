#include "fakes/volume_fake.h"

namespace fs = std::filesystem;

namespace volume_fake {

Knobs& Get() {
  static Knobs knobs;
  return knobs;
}

void Reset() { Get() = Knobs{}; }

}  // namespace volume_fake

VolumeFacts AskVolume(const fs::path& folder) {
  volume_fake::Knobs& knobs = volume_fake::Get();
  knobs.asked.push_back(folder);
  const auto it = knobs.facts_at.find(folder);
  return it != knobs.facts_at.end() ? it->second : knobs.facts;
}

std::vector<fs::path> SyncedFolders() { return volume_fake::Get().synced_folders; }
