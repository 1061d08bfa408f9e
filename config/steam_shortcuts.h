#pragma once
// The launcher's entry in Steam's list of non-Steam games
// (userdata/<account>/config/shortcuts.vdf, a binary key-value file), put in
// without disturbing anyone else's. Standard library only: the file is
// outside input, and its reader is fuzzed natively.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/game.h"

// The fields Steam shows and launches, in UTF-8. `exe` is stored as given,
// quotes included ("\"C:\\Jeux\\Kelb2Recomp.exe\""), as Steam itself writes it.
struct SteamShortcut {
  std::string app_name, exe, start_dir, icon, launch_options;
};

// What marks the launcher's own entry (its DevkitGameID). Its name, its
// target and its id all change when the user moves the game; this does not.
inline constexpr std::string_view kSteamShortcutMark = kKelb2.steam_mark;

// The id Steam gives the shortcut: the CRC-32 (zlib's) of the stored Exe
// followed by AppName, with the top bit set. The library's pictures of the
// shortcut are named after it (grid/<id>p.png, <id>_hero.png…), so it
// changes with the name and the target, and the pictures must follow.
std::uint32_t SteamShortcutId(const SteamShortcut& shortcut);

// The pictures of the entry in the library, drawn at build time into the
// launcher's resources, and written as config/grid/<id><suffix>.png.
enum class SteamArt { Portrait, Wide, Hero, Logo };
struct SteamArtwork {
  SteamArt kind;
  const wchar_t* resource;  // the RCDATA resource's name
  const char* suffix;
  int width, height;
};
inline constexpr std::array<SteamArtwork, 4> kSteamArtwork = {{
    {SteamArt::Portrait, L"STEAM_PORTRAIT", "p", 600, 900},
    {SteamArt::Wide, L"STEAM_WIDE", "", 920, 430},
    {SteamArt::Hero, L"STEAM_HERO", "_hero", 1920, 620},
    {SteamArt::Logo, L"STEAM_LOGO", "_logo", 960, 320},
}};

// The whole new file: `file` with the launcher's entry written over the one
// already there (keeping its index) or appended under the next free index;
// an empty `file` gives a list of just that entry. Every other entry, and
// every byte of it, stays as it was; a second entry of the launcher's is
// dropped. For a file it cannot read entirely, or a field Steam cannot
// store, it gives "" and `message` says why in French: the caller must then
// leave the file alone.
std::string WithSteamShortcut(std::string_view file, const SteamShortcut& shortcut, std::string& message);

// Whether `file` holds an entry of the launcher's (its DevkitGameID);
// false for an empty file or one it cannot read.
bool HoldsSteamShortcut(std::string_view file);

// The same file without the launcher's entries, every other byte as it was
// (an empty `file` gives an empty list); "" with `message` for a file it
// cannot read.
std::string WithoutSteamShortcut(std::string_view file, std::string& message);
