// The end of the build log, as the support report quotes it.
#include "builder/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace builder
