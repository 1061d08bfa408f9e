#pragma once
// The shortcuts the launcher made, one per line ("link<TAB>target<TAB>
// arguments", UTF-8), kept beside the settings file: an uninstall removes
// only those, and only while each still leads where it was made to lead.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct MadeShortcut {
  std::filesystem::path link;
  std::filesystem::path target;
  std::wstring arguments;
};

inline constexpr const wchar_t* kShortcutRecordName = L"raccourcis.txt";

std::string ShortcutRecordText(const std::vector<MadeShortcut>& shortcuts);
// Lines that do not read are skipped: the record only ever narrows what is removed.
std::vector<MadeShortcut> ParseShortcutRecord(std::string_view text);
