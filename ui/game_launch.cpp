#include "ui/game_launch.h"

#include <system_error>

#include "config/game_config.h"
#include "platform/process.h"
#include "ui/actions.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

void LaunchGame(Ui& ui) {
  // Any failure to examine the image (a vanished drive, a folder we may no
  // longer read) sends the user to choose it again rather than starting a
  // game that cannot read its disc.
  std::error_code ec;
  if (!fs::exists(ui.settings.iso, ec)) {
    ui.page = Page::Iso;
    Say(ui, "L'ISO enregistré est introuvable : choisis-le à nouveau.", Tone::Warning);
    return;
  }

  std::string message;
  if (!WriteGameConfig(ui.layout, ui.settings, message)) {
    Say(ui, message, Tone::Error);
    return;
  }

  std::vector<std::wstring> args;
  args.push_back((ui.layout.game / L"kelb2.exe").wstring());
  args.push_back(L"--title.game_root=" + ui.settings.iso.wstring());
  // The game is handed its cache folder, not asked to make it; a folder we
  // cannot create shows up as the game's own problem, not the launcher's.
  fs::create_directories(ui.layout.cache, ec);
  args.push_back(L"--app.cache_root=" + ui.layout.cache.wstring());
  args.push_back(L"--app.user_root=" + ui.layout.user.wstring());

  if (StartDetachedProcess(args, ui.layout.game)) {
    Say(ui, "Bonne course !");
  } else {
    Say(ui, "Impossible de lancer le jeu.", Tone::Error);
  }
}
