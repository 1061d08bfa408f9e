#pragma once
// The install marker: the list of files an install put in the game folder,
// written last, so that its presence means the install went to its end and
// its list says which files are the launcher's (everything else there belongs
// to the user and is never touched).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const wchar_t* kInstallMarkerName = L"kelb2-installation.txt";

struct InstalledFile {
  std::string name;  // UTF-8, a plain file name directly in the game folder
  std::uint64_t size = 0;
  std::string sha1;  // 40 lower-case hexadecimal digits
};

// A name directly in the game folder: not empty, "." or "..", no separator,
// drive colon or control character. A marker or a journal that names "..\x"
// or "C:\x" must not make anyone touch a file outside the game folder.
bool IsPlainFileName(std::string_view name);

std::string InstallMarkerText(const std::vector<InstalledFile>& files);

// False for anything that is not a whole marker: another first line, a line
// that does not read, a name that is not a plain file name.
bool ParseInstallMarker(std::string_view text, std::vector<InstalledFile>& files);

// Reads and parses the marker in `folder`; false when it is missing or bad.
bool ReadInstallMarker(const std::filesystem::path& folder, std::vector<InstalledFile>& files);
