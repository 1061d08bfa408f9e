/*
 * Turns an environment block into a map, adapts that map for the build tools and writes it back as
 * a block. MakeToolEnvironment chains ReadEnvironment and ToolEnvironment; EnvironmentBlock is the
 * way back. All of it relies on upper-case names: the edits look keys up exactly, so an entry left
 * as "Path" would survive beside the new PATH. ToolEnvironment reads the version folders from disk
 * at each call, so an environment made before the Microsoft libraries are in place lacks their
 * paths.
 */
#include "builder/tool_env.h"

#include <cwchar>
#include <cwctype>
#include <system_error>

namespace fs = std::filesystem;

namespace builder {

namespace {

// What an installed Visual Studio, a developer prompt or the user's own
// build settings would otherwise feed the kit's compiler and CMake.
constexpr const wchar_t* kRemovedNames[] = {
    L"INCLUDE",           L"LIB",                  L"LIBPATH",           L"EXTERNAL_INCLUDE",
    L"VCINSTALLDIR",      L"VCTOOLSINSTALLDIR",    L"VCTOOLSREDISTDIR",  L"VCTOOLSVERSION",
    L"VSINSTALLDIR",      L"VISUALSTUDIOVERSION",  L"DEVENVDIR",         L"WINDOWSSDKDIR",
    L"WINDOWSSDKVERSION", L"WINDOWSSDKLIBVERSION", L"WINDOWSSDKBINPATH", L"WINDOWSSDKVERBINPATH",
    L"UNIVERSALCRTSDKDIR", L"UCRTVERSION",         L"PLATFORM",          L"CC",
    L"CXX",               L"CMAKE_PREFIX_PATH",    L"CMAKE_GENERATOR",
};

// The version folder is whatever the listing gives first: the download
// holds one version, and nothing is gained by sorting or checking it.
fs::path FirstEntry(const fs::path& folder) {
  std::error_code ec;
  // With the error_code form a missing folder gives an empty path instead of an exception; callers
  // test for that.
  fs::directory_iterator it(folder, ec);
  if (ec || it == fs::directory_iterator()) return {};
  return it->path();
}

}  // namespace

Environment ParseEnvironmentBlock(const wchar_t* block) {
  Environment environment;
  if (!block) return environment;
  // Each step jumps over one entry and its terminator; the empty entry that closes the block ends
  // the loop.
  for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
    const std::wstring_view text(entry);
    if (text.size() < 2 || text[0] == L'=') continue;
    const size_t equals = text.find(L'=', 1);
    if (equals == std::wstring_view::npos) continue;
    // The first equals sign splits the entry, so "Path=C:\a=b" is stored as PATH with the value
    // "C:\a=b".
    std::wstring name(text.substr(0, equals));
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    environment[std::move(name)] = std::wstring(text.substr(equals + 1));
  }
  return environment;
}

std::wstring EnvironmentBlock(const Environment& environment) {
  std::wstring block;
  for (const auto& [name, value] : environment) {
    block += name;
    block += L'=';
    block += value;
    block += L'\0';
  }
  // A second null after the last entry's own closes the block.
  block += L'\0';
  return block;
}

Environment ToolEnvironment(Environment env, const Layout& layout) {
  for (const wchar_t* name : kRemovedNames) env.erase(name);

  const auto root = env.find(L"SYSTEMROOT");
  // Read from the inherited variables, with the usual folder as fallback when SYSTEMROOT is
  // absent.
  const std::wstring system_root = root != env.end() ? root->second : L"C:\\Windows";
  // Replaces the inherited PATH rather than extending it; the kit's folders come first, so their
  // programs win over namesakes in the Windows folders.
  env[L"PATH"] = (layout.llvm / L"bin").wstring() + L";" + (layout.cmake / L"bin").wstring() + L";" +
                 layout.ninja.wstring() + L";" + system_root + L"\\System32;" + system_root + L";" +
                 system_root + L"\\System32\\WindowsPowerShell\\v1.0";

  const fs::path msvc_version = FirstEntry(layout.msvc / L"VC" / L"Tools" / L"MSVC");
  const fs::path kits = layout.msvc / L"Windows Kits" / L"10";
  // Include and Lib are looked up separately, so one missing folder does not drop the other's
  // paths.
  const fs::path include_version = FirstEntry(kits / L"Include");
  const fs::path lib_version = FirstEntry(kits / L"Lib");

  std::wstring include;
  if (!msvc_version.empty()) include += (msvc_version / L"include").wstring() + L";";
  if (!include_version.empty()) {
    for (const wchar_t* part : {L"ucrt", L"um", L"shared", L"winrt"}) {
      include += (include_version / part).wstring() + L";";
    }
  }
  env[L"INCLUDE"] = include;

  std::wstring lib;
  if (!msvc_version.empty()) lib += (msvc_version / L"lib" / L"x64").wstring() + L";";
  if (!lib_version.empty()) {
    for (const wchar_t* part : {L"ucrt", L"um"}) lib += (lib_version / part / L"x64").wstring() + L";";
  }
  env[L"LIB"] = lib;
  return env;
}

Environment MakeToolEnvironment(const Layout& layout) { return ToolEnvironment(ReadEnvironment(), layout); }

}  // namespace builder
