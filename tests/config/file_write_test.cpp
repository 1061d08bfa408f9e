#include "config/file_write.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The page and the worker may save the settings at the same moment: each
// write must land whole, and none may take the other's temporary file.
TEST(WriteFileReplacing, TwoWritersOfOneFileEachLandWhole) {
  TempDir dir;
  const fs::path file = dir.path() / L"réglages.cfg";
  const std::string a(64 * 1024, 'a');
  const std::string b(48 * 1024, 'b');
  std::atomic<int> failures{0};
  const auto writer = [&](const std::string& content) {
    for (int i = 0; i < 100; ++i) {
      if (!WriteFileReplacing(file, content)) ++failures;
    }
  };
  std::thread first(writer, a);
  std::thread second(writer, b);
  first.join();
  second.join();

  EXPECT_EQ(failures, 0);
  const std::string now = ReadFile(file);
  EXPECT_TRUE(now == a || now == b) << now.size() << " bytes";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "a temporary file left";
}

}  // namespace
