#pragma once
// A Builder over a fresh copy of the reference kit, with its folders in a
// temporary folder and the known folders redirected there too; the kit's
// programs are steered through REFKIT_<NAME> variables set for one test.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "builder/builder.h"
#include "builder/dlss_files.h"
#include "fakes/files_fake.h"
#include "support/known_folders.h"
#include "support/refkit.h"
#include "support/temp_dir.h"

namespace builder_fixture {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline builder::StepState Step(const builder::BuildState& s, builder::BuildStep step) {
  return s.steps[static_cast<size_t>(step)];
}

inline bool HasLine(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

inline size_t CountLines(const std::vector<std::string>& log, const std::string& line) {
  return static_cast<size_t>(std::count(log.begin(), log.end(), line));
}

// The log lines from the first one equal to `first` on, up to `count` of them.
inline std::vector<std::string> LinesFrom(const std::vector<std::string>& log, const std::string& first,
                                          size_t count) {
  const auto it = std::find(log.begin(), log.end(), first);
  const size_t left = static_cast<size_t>(log.end() - it);
  return std::vector<std::string>(it, it + static_cast<std::ptrdiff_t>(std::min(count, left)));
}

class BuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_files::Reset();
    UseTestKnownFolders(dir_.path() / L"Profil");
    CopyRefkit(root_);
    settings_.game_dir = dir_.path() / L"Jeux" / L"Kelb2PC";
    settings_.cache_dir = dir_.path() / L"Cache";
    for (int i = 0; i < 64; ++i) check_.xex.push_back(static_cast<std::uint8_t>(i * 7));
    check_.ok = true;
  }
  void TearDown() override {
    for (const std::wstring& variable : steered_) SetEnvironmentVariableW(variable.c_str(), nullptr);
    fake_files::Reset();
    UseRealKnownFolders();
  }

  Layout MakeTestLayout() const { return MakeLayout(root_, settings_); }

  // The kit's real CMake replaced by the reference kit's steerable stand-in
  // (REFKIT_CMAKE, REFKIT_CMAKE_BUILD), for what the real one cannot be made
  // to do here: find an installed Visual Studio, fail to configure a sound
  // project, or leave the game in an unusual folder.
  void UseStandInCmake() {
    const std::filesystem::path cmake = root_ / L"kit" / L"tools" / L"cmake" / L"bin" / L"cmake.exe";
    std::filesystem::remove(cmake);
    std::filesystem::copy_file(RefkitTool(), cmake);
  }

  // Steers a kit program ("REFKIT_XWIN", "REFKIT_KAVRIT"…) for this test.
  void Steer(const std::wstring& variable, const std::wstring& script) {
    SetEnvironmentVariableW(variable.c_str(), script.c_str());
    steered_.push_back(variable);
  }

  // The build runs the system's curl.exe by its full path; test builds take
  // another one from KELB2_TEST_CURL (which need not exist).
  void UseCurl(const std::filesystem::path& curl) { Steer(L"KELB2_TEST_CURL", curl.wstring()); }
  void UseReferenceKitCurl() { UseCurl(RefkitDir() / L"curl.exe"); }

  // The DLSS stand-in file that the reference kit's curl.exe serves at
  // `remote_path` of the pinned commit.
  static std::filesystem::path ServedDlssFile(const std::string& remote_path);

  static builder::BuildState WaitUntilFinished(const builder::Builder& builder) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    builder::BuildState s = builder.Snapshot();
    while (!s.finished && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      s = builder.Snapshot();
    }
    EXPECT_TRUE(s.finished) << "the run did not end";
    return s;
  }

  // Polls a running build until `seen` holds for a snapshot; false after 30 s.
  static bool WaitFor(const builder::Builder& builder, const std::function<bool(const builder::BuildState&)>& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (seen(builder.Snapshot())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  builder::BuildState Build() {
    builder::Builder builder(MakeTestLayout());
    builder.Start(check_, settings_);
    return WaitUntilFinished(builder);
  }

  std::vector<std::string> LogFile() const { return Lines(ReadFile(MakeTestLayout().builder_log)); }

  void InstallMsLibraries() const {
    const Layout l = MakeTestLayout();
    std::filesystem::create_directories(l.msvc / L"VC" / L"Tools" / L"MSVC" / L"14.44.35207");
    std::filesystem::create_directories(l.msvc / L"Windows Kits" / L"10" / L"Lib" / L"10.0.26100.0");
  }

  TempDir dir_;
  std::filesystem::path root_ = dir_.path() / L"Lanceur";
  Settings settings_;
  disc::IsoCheck check_;
  std::vector<std::wstring> steered_;
};

inline std::filesystem::path BuilderTest::ServedDlssFile(const std::string& remote_path) {
  return RefkitDir() / L"server" / L"NVIDIA" / L"DLSS" / builder::kDlssCommit / Utf8ToWide(remote_path);
}

}  // namespace builder_fixture
