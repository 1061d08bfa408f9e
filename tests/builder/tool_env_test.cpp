/*
 * Checks how the environment given to build tools is derived from the launcher's own. A
 * hand-written block in the Windows format is parsed into an Environment with upper-case names,
 * ToolEnvironment filters it and rebuilds PATH, INCLUDE and LIB from a Layout, and
 * EnvironmentBlock turns the result back into the form a child process takes. One test goes the
 * whole way: it changes the variables of the test process and reads back what a real child
 * received. The ShortPath tests at the end work on real folders instead.
 */
#include "builder/tool_env.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "config/text.h"
#include "platform/process.h"
#include "support/refkit.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using builder::Environment;
using ::testing::ElementsAre;
using ::testing::Not;

// A launcher started from a Visual Studio developer prompt.
Environment DeveloperPrompt() {
  // Each entry ends in a null and one more null closes the block, because the parser gets a bare
  // pointer without a length. Names such as SystemRoot are in mixed case, so looking them up in
  // upper case below relies on the parser's conversion.
  const wchar_t block[] =
      L"Path=C:\\Users\\moi\\bin;C:\\Program Files\\Microsoft Visual Studio\\VC\\bin\0"
      L"SystemRoot=D:\\Win\0TEMP=C:\\Temp\0PATHEXT=.COM;.EXE\0"
      L"VSINSTALLDIR=C:\\VS\\\0VCINSTALLDIR=C:\\VS\\VC\\\0VCToolsInstallDir=C:\\VS\\VC\\\0"
      L"VisualStudioVersion=17.0\0WindowsSdkDir=C:\\Kits\\10\\\0WindowsSDKVersion=10.0.22621.0\\\0"
      L"UniversalCRTSdkDir=C:\\Kits\\10\\\0EXTERNAL_INCLUDE=C:\\VS\\include\0"
      L"INCLUDE=C:\\VS\\include\0LIB=C:\\VS\\lib\0LIBPATH=C:\\VS\\ref\0Platform=x64\0"
      L"CC=cl\0CXX=cl\0CMAKE_GENERATOR=Visual Studio 17 2022\0CMAKE_PREFIX_PATH=C:\\Qt\0"
      L"UCRTVersion=10.0.22621.0\0DevEnvDir=C:\\VS\\IDE\\\0\0";
  return builder::ParseEnvironmentBlock(block);
}

// Nothing of the prompt's toolchain reaches a tool: each of its variables is
// gone or holds something else. The system's own are kept.
void ExpectNoneOfTheDeveloperPrompt(const Environment& tool) {
  for (const auto& [name, value] : DeveloperPrompt()) {
    if (name == L"PATH" || name == L"SYSTEMROOT" || name == L"TEMP" || name == L"PATHEXT") continue;
    const auto it = tool.find(name);
    // A name may stay if its value changed: INCLUDE and LIB are set for the tools too, but must
    // not hold the prompt's C:\VS folders.
    EXPECT_TRUE(it == tool.end() || it->second != value) << WideToUtf8(name) << " reached the tool";
  }
  // PATH is left out of the loop because a single leftover entry in a longer list would still make
  // the whole value differ. Its presence is asserted first since at() throws on an absent name.
  ASSERT_TRUE(tool.contains(L"PATH"));
  EXPECT_EQ(tool.at(L"PATH").find(L"Visual Studio"), std::wstring::npos);
}

std::vector<std::wstring> Entries(const std::wstring& list) {
  std::vector<std::wstring> entries;
  size_t start = 0;
  // A trailing semicolon adds no entry, because start then equals the size: "a;b;" gives a and b.
  // An empty entry in the middle is kept, so "a;;b" counts as three.
  while (start < list.size()) {
    size_t end = list.find(L';', start);
    if (end == std::wstring::npos) end = list.size();
    entries.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

TEST(ParseEnvironmentBlock, UpperCasesNamesAndSkipsHiddenAndNamelessEntries) {
  // "=C:=..." and "=x" have no name and "A" has no equals sign, so all three are dropped.
  // "foo=bar=baz" is cut at its first equals sign, "vide=" stays with an empty value, and the
  // second PATH replaces the first although their case differs.
  const wchar_t block[] =
      L"=C:=C:\\jeux\0Path=C:\\mes outils\0A\0=x\0windir=C:\\W\0foo=bar=baz\0PATH=plus tard\0vide=\0\0";
  const Environment environment = builder::ParseEnvironmentBlock(block);
  EXPECT_EQ(environment, (Environment{{L"PATH", L"plus tard"}, {L"WINDIR", L"C:\\W"}, {L"FOO", L"bar=baz"},
                                      {L"VIDE", L""}}));
}

TEST(EnvironmentBlock, IsSortedAndDoublyTerminated) {
  const Environment environment{{L"PATH", L"C:\\a"}, {L"A", L"1"}, {L"_X", L"2"}};
  const std::wstring block = builder::EnvironmentBlock(environment);
  // The length is explicit because the string would otherwise stop at the first null: 4 characters
  // for A, 10 for PATH, 5 for _X and the closing null make 20. The underscore sorts after the
  // capital letters.
  EXPECT_EQ(block, std::wstring(L"A=1\0PATH=C:\\a\0_X=2\0\0", 20));
  EXPECT_EQ(builder::ParseEnvironmentBlock(block.c_str()), environment);
}

class ToolEnvironmentTest : public ::testing::Test {
 protected:
  // Only paths are composed here and no folder is created, so a test sees the state before the
  // download unless it calls DownloadLibraries.
  void SetUp() override {
    layout_.llvm = dir_.path() / L"kit" / L"tools" / L"llvm";
    layout_.cmake = dir_.path() / L"kit" / L"tools" / L"cmake";
    layout_.ninja = dir_.path() / L"kit" / L"tools" / L"ninja";
    layout_.msvc = dir_.path() / L"construction" / L"msvc";
  }
  // What xwin leaves: one version folder in each place.
  void DownloadLibraries() {
    // The expected INCLUDE and LIB also name um, shared, winrt and ucrt\x64, which are not made
    // here: they must be listed once the version folder is found, without existing themselves.
    for (const wchar_t* folder : {L"VC\\Tools\\MSVC\\14.44.35207\\include", L"VC\\Tools\\MSVC\\14.44.35207\\lib\\x64",
                                  L"Windows Kits\\10\\Include\\10.0.26100.0\\ucrt",
                                  L"Windows Kits\\10\\Lib\\10.0.26100.0\\um\\x64"}) {
      fs::create_directories(layout_.msvc / folder);
    }
  }
  TempDir dir_;
  Layout layout_;
};

TEST_F(ToolEnvironmentTest, RemovesTheInstalledToolchainAndKeepsTheRest) {
  const Environment tools = builder::ToolEnvironment(DeveloperPrompt(), layout_);
  ExpectNoneOfTheDeveloperPrompt(tools);
  EXPECT_EQ(tools.at(L"TEMP"), L"C:\\Temp");
  EXPECT_EQ(tools.at(L"PATHEXT"), L".COM;.EXE");
  EXPECT_EQ(tools.at(L"SYSTEMROOT"), L"D:\\Win");
}

TEST_F(ToolEnvironmentTest, PathHoldsTheKitAndTheSystemFoldersOnly) {
  const Environment tools = builder::ToolEnvironment(DeveloperPrompt(), layout_);
  // The order counts, since Windows takes the first match on PATH: the kit's tools come before the
  // system folders. Ninja's folder is listed itself, without a bin below it.
  EXPECT_THAT(Entries(tools.at(L"PATH")),
              ElementsAre((layout_.llvm / L"bin").wstring(), (layout_.cmake / L"bin").wstring(),
                          layout_.ninja.wstring(), L"D:\\Win\\System32", L"D:\\Win",
                          L"D:\\Win\\System32\\WindowsPowerShell\\v1.0"));
}

TEST_F(ToolEnvironmentTest, WithoutSystemRootWindowsIsAssumed) {
  Environment launcher = DeveloperPrompt();
  launcher.erase(L"SYSTEMROOT");
  const std::vector<std::wstring> path = Entries(builder::ToolEnvironment(launcher, layout_).at(L"PATH"));
  // Stops the test on a shorter list, where begin() + 3 could lie beyond the end. The first three
  // entries are the kit's.
  ASSERT_EQ(path.size(), 6u);
  EXPECT_THAT(std::vector<std::wstring>(path.begin() + 3, path.end()),
              ElementsAre(L"C:\\Windows\\System32", L"C:\\Windows", L"C:\\Windows\\System32\\WindowsPowerShell\\v1.0"));
}

TEST_F(ToolEnvironmentTest, IncludeAndLibArePresentAndEmptyBeforeTheDownload) {
  const Environment tools = builder::ToolEnvironment(DeveloperPrompt(), layout_);
  EXPECT_EQ(tools.at(L"INCLUDE"), L"");
  EXPECT_EQ(tools.at(L"LIB"), L"");
}

TEST_F(ToolEnvironmentTest, IncludeAndLibComeFromTheDownloadedLibraries) {
  DownloadLibraries();
  const Environment tools = builder::ToolEnvironment(DeveloperPrompt(), layout_);
  const fs::path vc = layout_.msvc / L"VC" / L"Tools" / L"MSVC" / L"14.44.35207";
  const fs::path include = layout_.msvc / L"Windows Kits" / L"10" / L"Include" / L"10.0.26100.0";
  const fs::path lib = layout_.msvc / L"Windows Kits" / L"10" / L"Lib" / L"10.0.26100.0";
  EXPECT_EQ(tools.at(L"INCLUDE"), (vc / L"include").wstring() + L";" + (include / L"ucrt").wstring() + L";" +
                                      (include / L"um").wstring() + L";" + (include / L"shared").wstring() + L";" +
                                      (include / L"winrt").wstring() + L";");
  EXPECT_EQ(tools.at(L"LIB"), (vc / L"lib" / L"x64").wstring() + L";" + (lib / L"ucrt" / L"x64").wstring() + L";" +
                                  (lib / L"um" / L"x64").wstring() + L";");
}

// The whole way: the launcher's own environment, changed as a developer
// prompt would, reaches a real child process cleaned.
TEST_F(ToolEnvironmentTest, ChildStartedFromADeveloperPromptSeesNoneOfIt) {
  for (const auto& [name, value] : DeveloperPrompt()) {
    // The real SYSTEMROOT stays, because the prompt's D:\Win is made up and a real child process
    // is about to start.
    if (name != L"SYSTEMROOT") SetEnvironmentVariableW(name.c_str(), value.c_str());
  }
  // Windows ignores case in variable names, so this replaces the PATH set by the loop. All changes
  // must come before MakeToolEnvironment, which is given only the layout and reads the variables
  // from this process.
  SetEnvironmentVariableW(L"Path", L"C:\\Users\\moi\\bin");
  SetEnvironmentVariableW(L"REFKIT_REFKIT_TOOL", L"env");

  std::string output;
  const ProcessResult result = RunProcess(
      {RefkitTool().wstring()}, {}, builder::EnvironmentBlock(builder::MakeToolEnvironment(layout_)),
      [&](std::string_view bytes) { output.append(bytes); }, std::atomic<bool>{false});
  ASSERT_EQ(result.exit_code, 0u) << result.error;

  Environment seen;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // The search starts at 1 so that a leading equals sign counts as part of the name, as in
    // "=C:=C:\jeux". Lines without a further equals sign are skipped.
    const size_t equals = line.find('=', 1);
    if (equals != std::string::npos) seen[Utf8ToWide(line.substr(0, equals))] = Utf8ToWide(line.substr(equals + 1));
  }
  ExpectNoneOfTheDeveloperPrompt(seen);
  // operator[] yields an empty string for an absent name too, so this accepts both; presence is
  // checked on ToolEnvironment's result above.
  EXPECT_EQ(seen[L"INCLUDE"], L"");
  EXPECT_EQ(seen[L"LIB"], L"");
  EXPECT_EQ(Entries(seen[L"PATH"]).size(), 6u) << WideToUtf8(seen[L"PATH"]);
  EXPECT_THAT(seen[L"PATH"], Not(::testing::HasSubstr(L"moi")));
}

TEST(ShortPath, MissingPathComesBackUnchanged) {
  TempDir dir;
  const fs::path missing = dir.path() / L"n'existe pas" / L"dossier";
  EXPECT_EQ(builder::ShortPath(missing), missing);
}

TEST(ShortPath, ExistingPathWithSpacesHasAFormWithoutThem) {
  TempDir dir;
  const fs::path spaced = dir.path() / L"Dossier avec des espaces";
  fs::create_directories(spaced);
  const fs::path shorter = builder::ShortPath(spaced);
  EXPECT_EQ(shorter.filename().wstring().find(L' '), std::wstring::npos) << shorter.string();
  // Shows that the result still leads to a folder on disk, which a name with its spaces merely cut
  // out would not.
  EXPECT_TRUE(fs::is_directory(shorter));
}

}  // namespace
