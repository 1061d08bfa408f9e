/*
 * Checks how values are read from a CMakeCache.txt, how two paths are compared, and how a cache
 * line naming an installed Visual Studio or Windows Kits is found. The fixture writes each cache
 * text to a temporary folder and hands its path to the function under test, so real files are
 * parsed, line ends included. Two parameterized suites hold the text variants, while plain tests
 * cover a missing file and the length limit on the reported line.
 */
#include "builder/cmake_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using builder::FindInstalledToolchain;
using builder::ReadCacheValue;
using builder::SamePathLoose;

class CmakeCacheTest : public ::testing::Test {
 protected:
  // A second call in the same test writes to the same path. LongToolchainLineIsCutTo200Bytes
  // depends on the new text replacing the old: the first line found would otherwise still be the
  // uncut one.
  fs::path Cache(std::string_view text) {
    const fs::path file = dir_.path() / L"CMakeCache.txt";
    WriteFile(file, text);
    return file;
  }
  TempDir dir_;
};

// An empty value means that no usable entry was read. The name becomes part of the GoogleTest test
// name, so it must be unique in the suite and hold no spaces or punctuation.
struct ValueCase {
  const char* name;
  std::string cache;
  std::string value;
};

class ReadCacheValueTest : public CmakeCacheTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ReadCacheValueTest, ReadsTheFirstEntryOfTheName) {
  EXPECT_EQ(ReadCacheValue(Cache(GetParam().cache), "CMAKE_CXX_COMPILER"), GetParam().value);
}

// In LongerNameIsAnotherEntry, matching by prefix alone would give "ar.exe"; the colon must follow
// the name directly. That cache also ends without a newline, so the last line must still count. In
// EntryWithoutEqualsSign the first matching line settles the answer: the result is empty, not "b".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCacheValueTest,
    ::testing::Values(
        ValueCase{"TypedEntry", "# commentaire\nCMAKE_CXX_COMPILER:FILEPATH=C:/kit/clang++.exe\n", "C:/kit/clang++.exe"},
        ValueCase{"TrailingSpacesAndCarriageReturn", "CMAKE_CXX_COMPILER:FILEPATH=C:/kit/clang++.exe  \r\n",
                  "C:/kit/clang++.exe"},
        ValueCase{"FirstEntryWins", "CMAKE_CXX_COMPILER:FILEPATH=a\nCMAKE_CXX_COMPILER:FILEPATH=b\n", "a"},
        ValueCase{"ValueKeepsLaterEqualsSigns", "CMAKE_CXX_COMPILER:STRING=a=b\n", "a=b"},
        ValueCase{"LongerNameIsAnotherEntry",
                  "CMAKE_CXX_COMPILER_AR:FILEPATH=ar.exe\nCMAKE_CXX_COMPILER:FILEPATH=clang++.exe", "clang++.exe"},
        ValueCase{"NameWithoutColonIsNotAnEntry", "CMAKE_CXX_COMPILER=clang++.exe\n", ""},
        ValueCase{"EntryWithoutEqualsSign", "CMAKE_CXX_COMPILER:FILEPATH\nCMAKE_CXX_COMPILER:FILEPATH=b\n", ""},
        ValueCase{"IndentedLineIsNotAnEntry", " CMAKE_CXX_COMPILER:FILEPATH=a\n", ""},
        ValueCase{"NoEntry", "CMAKE_C_COMPILER:FILEPATH=clang.exe\n", ""}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

TEST_F(CmakeCacheTest, MissingCacheHasNoValues) {
  EXPECT_EQ(ReadCacheValue(dir_.path() / L"absent.txt", "CMAKE_CXX_COMPILER"), "");
}

TEST(SamePathLooseTest, IgnoresLetterCaseAndSlashDirectionOnly) {
  EXPECT_TRUE(SamePathLoose("C:\\Jeux", "c:/jeux"));
  EXPECT_TRUE(SamePathLoose("", ""));
  EXPECT_TRUE(SamePathLoose("C:/Jeux/Élodie", "c:\\jeux\\Élodie"));
  EXPECT_FALSE(SamePathLoose("C:/Jeux/Élodie", "C:/Jeux/éLODIE"));  // only ASCII letters fold
  // A trailing slash makes a different path, since nothing is normalized beyond case and slash
  // direction.
  EXPECT_FALSE(SamePathLoose("C:/Jeux", "C:/Jeux/"));
  EXPECT_FALSE(SamePathLoose("C:/Jeux", ""));
}

struct ToolchainCase {
  const char* name;
  std::string line;  // written between two harmless lines
  bool found;
};

class FindInstalledToolchainTest : public CmakeCacheTest, public ::testing::WithParamInterface<ToolchainCase> {};

TEST_P(FindInstalledToolchainTest, FindsAnInstalledVisualStudioOrWindowsKits) {
  const fs::path cache =
      Cache("CMAKE_AR:FILEPATH=C:/kit/llvm-ar.exe\r\n" + GetParam().line + "\r\nCMAKE_LINKER:FILEPATH=lld-link\r\n");
  std::string line;
  EXPECT_EQ(FindInstalledToolchain(cache, line), GetParam().found);
  if (GetParam().found) {
    EXPECT_EQ(line, GetParam().line);  // as written, without its line end
  }
}

// The last case holds "Windows Kits" outside Program Files, so that name alone must not count as
// an installed kit.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindInstalledToolchainTest,
    ::testing::Values(
        ToolchainCase{"VisualStudio",
                      "CMAKE_RC_COMPILER:FILEPATH=C:/Program Files/Microsoft Visual Studio/2022/bin/rc.exe", true},
        ToolchainCase{"KitsX86Slash", "X:FILEPATH=c:/program files (x86)/windows kits/10/bin/rc.exe", true},
        ToolchainCase{"KitsX86BackslashCapitals", "X:PATH=C:\\PROGRAM FILES (X86)\\Windows Kits\\10", true},
        ToolchainCase{"KitsSlash", "X:PATH=D:/Program Files/Windows Kits/10", true},
        ToolchainCase{"KitsBackslash", "X:PATH=D:\\Program Files\\Windows Kits\\10", true},
        ToolchainCase{"KitsOfTheDownload", "X:PATH=C:/Jeux/construction/msvc/Windows Kits/10/Lib", false}),
    [](const ::testing::TestParamInfo<ToolchainCase>& info) { return info.param.name; });

TEST_F(CmakeCacheTest, LongToolchainLineIsCutTo200Bytes) {
  const std::string head = "CMAKE_MT:FILEPATH=C:/Program Files (x86)/Windows Kits/10/bin/";
  // The head is 61 bytes, so 139 letters bring the line to exactly 200, the longest one returned
  // whole.
  const std::string exact = head + std::string(200 - head.size(), 'a');
  std::string line;
  ASSERT_TRUE(FindInstalledToolchain(Cache(exact + "\n"), line));
  EXPECT_EQ(line, exact);

  // At 203 bytes the line loses "bcd" and gains three dots, which come on top of the 200 bytes
  // kept.
  ASSERT_TRUE(FindInstalledToolchain(Cache(exact + "bcd\n"), line));
  EXPECT_EQ(line, exact + "...");
}

TEST_F(CmakeCacheTest, NoToolchainInAMissingCache) {
  // A non-empty start value shows that a failed search leaves the caller's string untouched.
  std::string line = "inchangé";
  EXPECT_FALSE(FindInstalledToolchain(dir_.path() / L"absent.txt", line));
  EXPECT_EQ(line, "inchangé");
}

}  // namespace
