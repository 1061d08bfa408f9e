#pragma once
// Text as the launcher handles it: UTF-8 in narrow strings (interface, log,
// its own files), UTF-16 for Windows paths and command lines, and errors put
// into words for the user. The conversions use the standard library only.

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Malformed input never fails: each bad sequence becomes U+FFFD, as the
// Windows conversions do.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Appends the UTF-8 form of a Unicode scalar value.
void AppendUtf8(std::string& out, char32_t code);

// Whether `text` is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// French typography for wrapped text: the space before ":", ";", "!", "?" and
// "»", and the one after "«", become no-break spaces (U+00A0), so that no line
// starts with one of those signs or ends with "«".
std::string FrenchSpacing(std::string_view text);

// The Windows code pages programs write bytes in (cmd.exe and older tools
// write in the ANSI or the OEM one).
inline constexpr unsigned kAnsiCodePage = 0;  // CP_ACP
inline constexpr unsigned kOemCodePage = 1;   // CP_OEMCP

// `text` read in a Windows code page one character at a time: its UTF-16
// units and, for each, the bytes [byte_begin, byte_end) of `text` it was read
// from, so that what is found in one reading can be found in the bytes.
// Windows only.
struct CodePageText {
  std::wstring units;
  std::vector<std::size_t> byte_begin;
  std::vector<std::size_t> byte_end;
};
CodePageText ReadCodePage(std::string_view text, unsigned code_page);

// Upper case for comparing names as Windows compares paths and user names,
// for the letters of French and most Western names (ASCII, Latin-1, Latin
// Extended-A); one unit in, one unit out, so positions carry over.
std::wstring UpperForCompare(std::wstring_view text);

// A path read from, and written to, the launcher's own UTF-8 files.
std::filesystem::path PathFromUtf8(std::string_view text);
std::string PathUtf8(const std::filesystem::path& path);

// A path as log lines and messages show it: "/" separators, UTF-8.
std::string PathText(const std::filesystem::path& path);

// A Windows error code as the system words it, in UTF-8, without the final
// line break; "erreur N" when the system has no words for it.
std::string SystemMessage(unsigned long code);

// A failed Windows call as every message words it: the call's name, then the
// system's words ("CreateProcessW : <SystemMessage(code)>"), so that a report
// says which call failed and why. Without a code, the calling thread's last
// error is read first thing. Windows only.
std::string Win32Failure(const char* call, unsigned long code);
std::string Win32Failure(const char* call);

// A filesystem error in words for the user (French where we know the case).
std::string ErrorText(const std::error_code& ec);

// Words for an exception that escaped a thread, so that it ends a run or a
// check with a message instead of ending the process: the system's text for
// filesystem and system errors (with the path concerned), French for the few
// cases we know, what() otherwise. Never throws.
std::string ExceptionText(std::exception_ptr error) noexcept;
