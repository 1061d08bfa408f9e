// The end of the build log, as the support report quotes it.
#include "builder/log_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/text.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace builder {
namespace {

TEST(LastLogLines, ReadsOnlyTheEnd) {
  TempDir dir;
  const fs::path log = dir.path() / L"builder.log";
  {
    std::ofstream out(log, std::ios::binary);
    for (int i = 1; i <= 5000; ++i) out << "ligne " << i << " " << std::string(40, 'x') << "\r\n";
    out << "dernière ligne sans fin";
  }
  const std::vector<std::string> lines = LastLogLines(log, 40);
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines.front(), "ligne 4962 " + std::string(40, 'x'));
  EXPECT_EQ(lines.back(), "dernière ligne sans fin");

  {
    std::ofstream(log, std::ios::binary) << "un\ndeux\n";
  }
  EXPECT_EQ(LastLogLines(log, 40), (std::vector<std::string>{"un", "deux"}));
  EXPECT_TRUE(LastLogLines(dir.path() / L"absent.log", 40).empty());
}

// Lines that cannot reach the file are lost, but not silently: the first
// failure names the call and gives the system's words, and stays the one
// kept once later flushes get through.
TEST(FlushLog, KeepsTheFirstFailureOfTheOpen) {
  TempDir dir;
  const fs::path folder = dir.path() / L"construction";
  WriteFile(folder, "un fichier à la place du dossier");
  LogFile log;
  log.path = folder / L"builder.log";
  AddLogLine(log, "perdue");
  FlushLog(log);
  const std::string first = "CreateFileW : " + SystemMessage(ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(log.failure, first);
  EXPECT_EQ(log.pending, "");

  fs::remove(folder);
  fs::create_directory(folder);
  AddLogLine(log, "écrite");
  CloseLog(log);
  EXPECT_EQ(ReadFile(log.path), "écrite\n");
  EXPECT_EQ(log.failure, first);
}

TEST(FlushLog, KeepsTheFailureOfTheWrite) {
  TempDir dir;
  LogFile log;
  log.path = dir.path() / L"builder.log";
  WriteFile(log.path, "");
  // Opened without write access, the file refuses the write itself.
  HANDLE handle = CreateFileW(log.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  log.handle = handle;
  AddLogLine(log, "perdue");
  CloseLog(log);

  EXPECT_EQ(log.failure, "WriteFile : " + SystemMessage(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadFile(log.path), "");
}

}  // namespace
}  // namespace builder
