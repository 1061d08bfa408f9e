#pragma once
// Writing a small file so that readers see the old content or the new one,
// never a truncated mix.

#include <filesystem>
#include <string_view>
#include <system_error>

// Writes `content` to a temporary file beside `file`, then moves it over
// `file` in one step. On failure `file` is untouched, the temporary file is
// removed, and false is returned.
bool WriteFileReplacing(const std::filesystem::path& file, std::string_view content);
// The same; on false, `ec` says why.
bool WriteFileReplacing(const std::filesystem::path& file, std::string_view content, std::error_code& ec);
