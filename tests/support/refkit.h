#pragma once
// The reference kit that tools/refkit assembled at build time, for tests that
// run real programs: a fresh copy per test, since tests change kits.

#include <filesystem>
#include <string>
#include <system_error>

#include "config/known_folders.h"

// refkit/ in the build tree: kit/, plus curl.exe and refkit_tool.exe beside it.
inline std::filesystem::path RefkitDir() { return LauncherDir() / KELB2_REFKIT_FROM_TESTS; }

// The steerable program (its variable is REFKIT_REFKIT_TOOL).
inline std::filesystem::path RefkitTool() { return RefkitDir() / L"refkit_tool.exe"; }

// Copies the whole kit to root/kit, so root can stand for the launcher's folder.
inline void CopyRefkit(const std::filesystem::path& root) {
  std::filesystem::create_directories(root);
  std::filesystem::copy(RefkitDir() / L"kit", root / L"kit", std::filesystem::copy_options::recursive);
}
