#pragma once
// The environment every build tool runs in: the launcher's own, stripped of
// installed compilers, SDKs and build-system settings, with only the kit's
// toolchain and the Windows folders on PATH, and INCLUDE and LIB pointing at
// the Microsoft libraries the build downloaded.

#include <filesystem>
#include <map>
#include <string>

#include "config/layout.h"

namespace builder {

// Names upper-cased; ordered by UTF-16 code units, the order Windows wants in
// an environment block.
using Environment = std::map<std::wstring, std::wstring>;

// Reads "NAME=value\0...\0\0". Hidden per-drive entries ("=C:=C:\...") and
// entries without a name are skipped; a later entry wins.
Environment ParseEnvironmentBlock(const wchar_t* block);

// The block CreateProcessW takes, in the map's order.
std::wstring EnvironmentBlock(const Environment& environment);

// The tool environment made from `launcher` (the launcher's own environment).
Environment ToolEnvironment(Environment launcher, const Layout& layout);

// The launcher's own environment, and the tool environment made from it.
Environment ReadEnvironment();
Environment MakeToolEnvironment(const Layout& layout);

// The 8.3 form of an existing path, or the path itself when there is none.
std::filesystem::path ShortPath(const std::filesystem::path& path);

// The curl.exe Windows provides (10 version 1803 and later), by its full path
// in the system folder: a bare name would be looked up in the launcher's
// folder and the current folder first, where any downloaded file can sit.
// Test builds take the reference kit's stand-in from KELB2_TEST_CURL.
std::filesystem::path CurlProgram();

}  // namespace builder
