#pragma once
// Whether the launcher runs in a handheld's Game Mode, where there is no
// desktop: a native file dialog may open behind the launcher, without pad
// support, or not at all. Asked once at start-up.

#include <string_view>

// From the environment the Linux side passes on under Wine and Proton:
// XDG_CURRENT_DESKTOP naming gamescope (it is a list split by ':'), or
// SteamDeck=1.
bool GameModeEnvironment(std::wstring_view xdg_current_desktop, std::wstring_view steam_deck);

// GameModeEnvironment of this process's environment.
bool InGameMode();
