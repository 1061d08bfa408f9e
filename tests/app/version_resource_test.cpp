// The launcher's version resource, as Explorer shows it, holds CMake's
// project version, the one the interface and the report show.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kelb2_version.h"

namespace fs = std::filesystem;

namespace {

fs::path Launcher() {
  std::wstring self(32768, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return fs::path(self).parent_path() / L"launcher" / L"Kelb2Recomp.exe";
}

std::wstring Widen(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

TEST(VersionResource, IsTheProjectVersion) {
  const std::wstring exe = Launcher().wstring();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version resource in " << Launcher();
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  for (const auto& [ms, ls] : {std::pair{fixed->dwFileVersionMS, fixed->dwFileVersionLS},
                              std::pair{fixed->dwProductVersionMS, fixed->dwProductVersionLS}}) {
    EXPECT_EQ(HIWORD(ms), KELB2_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(ms), KELB2_VERSION_MINOR);
    EXPECT_EQ(HIWORD(ls), KELB2_VERSION_PATCH);
    EXPECT_EQ(LOWORD(ls), 0);
  }
  for (const wchar_t* name : {L"FileVersion", L"ProductVersion"}) {
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040C04B0\\") + name;
    wchar_t* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &length)) << name;
    EXPECT_EQ(std::wstring(text), Widen(KELB2_VERSION)) << name;
  }
}

}  // namespace
