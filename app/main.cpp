// Entry point: mode selection and start-up of the launcher.

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "config/kit.h"
#include "config/layout.h"
#include "config/settings.h"

namespace {

// Exit code of the folder-preparation mode while it cannot run.
constexpr int kPrepareUnavailable = 3;

bool IsPrepareMode(int argc, wchar_t** argv) {
  return argc >= 3 && std::wstring(argv[1]) == L"--prepare-dir";
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const bool prepare = argv && IsPrepareMode(argc, argv);
  LocalFree(argv);
  if (prepare) return kPrepareUnavailable;

  const auto root = LauncherDir();
  const Settings settings = LoadSettings(SettingsFilePath(root));
  const Layout layout = MakeLayout(root, settings);
  std::string kit_message;
  CheckKit(layout, kit_message);
  return 0;
}
