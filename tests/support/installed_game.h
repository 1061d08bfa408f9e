#pragma once
// A game folder that counts as installed: kelb2.exe and the marker an install
// writes last.

#include <filesystem>
#include <string>
#include <string_view>

#include "config/install_marker.h"
#include "support/temp_dir.h"

inline void WriteInstalledGame(const std::filesystem::path& game, std::string_view exe = "MZ") {
  WriteFile(game / L"kelb2.exe", exe);
  WriteFile(game / kInstallMarkerName, InstallMarkerText({{"kelb2.exe", exe.size(), std::string(40, '0')}}));
}
