#pragma once
// Who the game is: the names its files and folders go by, the disc it is made
// from, what the kit must hold to build it, and how the launcher's own window
// and entries are known to Windows and Steam. One constant per game; the
// launcher builds Kelb 2. Standard library only: the parsers use it too.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// A disc version the project was tested with, by the SHA-1 of its default.xex.
struct TestedDisc {
  std::string_view sha1;   // 40 lower-case hex digits
  std::string_view label;  // shown to the user
};

struct Game {
  std::wstring_view executable;       // what the build makes and the launcher starts
  std::wstring_view config_file;      // written beside it at every install
  std::wstring_view install_folder;   // under Program Files, and the cache's under the local app data
  std::wstring_view user_folder;      // the settings' under the roaming app data, the saves' under Saved Games
  std::wstring_view settings_file;    // the launcher's own settings
  std::uint32_t title_id;             // carried in the disc's default.xex
  std::span<const TestedDisc> tested_discs;
  std::span<const std::wstring_view> kit_files;  // what the launcher cannot build without, from the kit folder
  std::string_view steam_mark;        // marks the launcher's entry among Steam's non-Steam games
  // Handed to Windows as they are, hence ended by a null.
  const wchar_t* window_class;        // the launcher's window, found by a second launcher
  const wchar_t* play_message;        // registered message: a second launcher's "--play"
  const wchar_t* single_instance;     // the mutex that keeps one launcher per session
  const wchar_t* app_user_model_id;   // groups the launcher's window and shortcuts in the taskbar
};

// The project's tested disc: its default.xex is the reference executable that
// tools/make_disc writes, byte for byte.
inline constexpr std::array<TestedDisc, 1> kKelb2TestedDiscs{{
    {"5b45befcee69482659488a8531092c0d9c0bab42", "Vallor : Kelb 2 — disque Xbox 360 sans zone (Media ID 5E13C07A)"},
}};

inline constexpr std::array<std::wstring_view, 8> kKelb2KitFiles{{
    L"project/CMakeLists.txt",
    L"project/kelb2_manifest.toml",
    L"sdk/bin/kavrit.exe",
    L"tools/llvm/bin/clang++.exe",
    L"tools/llvm/bin/lld-link.exe",
    L"tools/cmake/bin/cmake.exe",
    L"tools/ninja/ninja.exe",
    L"tools/xwin/xwin.exe",
}};

inline constexpr Game kKelb2{
    .executable = L"kelb2.exe",
    .config_file = L"kelb2.toml",
    .install_folder = L"Kelb2PC",
    .user_folder = L"Kelb2 Vorovi",
    .settings_file = L"Kelb2Recomp.cfg",
    .title_id = 0x4B4C0002,
    .tested_discs = kKelb2TestedDiscs,
    .kit_files = kKelb2KitFiles,
    .steam_mark = "kelb2-vorovi",
    .window_class = L"Kelb2Recomp",
    .play_message = L"Kelb2Vorovi.Jouer",
    .single_instance = L"Local\\Kelb2Vorovi.Lanceur",
    .app_user_model_id = L"Kelb2Vorovi.Kelb2Recomp",
};

// The tested disc whose default.xex has this SHA-1; null for any other.
inline const TestedDisc* FindTestedDisc(const Game& game, std::string_view sha1) {
  for (const TestedDisc& disc : game.tested_discs) {
    if (disc.sha1 == sha1) return &disc;
  }
  return nullptr;
}
