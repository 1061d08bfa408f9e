#pragma once
// A kit that passes the launcher's kit check: every required file, empty,
// and a version file.

#include <filesystem>
#include <string_view>

#include "config/layout.h"
#include "config/settings.h"
#include "support/temp_dir.h"

inline constexpr std::string_view kMinimalKitVersion = "1a2b3c4";

inline void WriteMinimalKit(const std::filesystem::path& root) {
  const Layout l = MakeLayout(root, Settings{});
  for (const std::filesystem::path& file :
       {l.kit_project / L"CMakeLists.txt", l.kit_project / L"kelb2_manifest.toml", l.sdk / L"bin" / L"kavrit.exe",
        l.llvm / L"bin" / L"clang++.exe", l.llvm / L"bin" / L"lld-link.exe", l.cmake / L"bin" / L"cmake.exe",
        l.ninja / L"ninja.exe", l.xwin / L"xwin.exe"}) {
    WriteFile(file, "");
  }
  WriteFile(l.kit / L"VERSION.txt", "Commit: " + std::string(kMinimalKitVersion) + "\n");
}
