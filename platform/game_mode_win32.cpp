#include "platform/game_mode.h"

#include <windows.h>

#include <string>

#include "config/text.h"

namespace {

std::wstring Environment(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length == 0 || length >= 1024 ? std::wstring() : std::wstring(value, length);
}

}  // namespace

bool GameModeEnvironment(std::wstring_view xdg_current_desktop, std::wstring_view steam_deck) {
  if (steam_deck == L"1") return true;
  while (!xdg_current_desktop.empty()) {
    const std::size_t colon = xdg_current_desktop.find(L':');
    const std::wstring_view desktop = xdg_current_desktop.substr(0, colon);
    if (UpperForCompare(desktop) == L"GAMESCOPE") return true;
    if (colon == std::wstring_view::npos) break;
    xdg_current_desktop.remove_prefix(colon + 1);
  }
  return false;
}

bool InGameMode() { return GameModeEnvironment(Environment(L"XDG_CURRENT_DESKTOP"), Environment(L"SteamDeck")); }
