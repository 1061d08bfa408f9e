#pragma once
// Taking the user out of text that leaves the machine (the support report):
// their profile and home folders and their names, in every spelling that
// logs, JSON, URLs and command lines give them. Standard library only, so
// that it also builds natively for fuzzing.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Who the user is, as text can name them: their home folders (profile, and
// under Wine the Linux home), each with its other spellings, and their names
// (the log-on name and the 8.3 forms of folders named after it). The last
// component of each folder counts as a name too: a renamed account keeps the
// folder of its old name.
struct UserTraces {
  std::vector<std::filesystem::path> folders;
  std::vector<std::string> names;
};

// What replaces a folder of the user and any other mention of a name.
inline constexpr std::string_view kProfileStandIn = "%USERPROFILE%";
inline constexpr std::string_view kNameStandIn = "%USERNAME%";

// What each unit of a text is: its own, or part of a trace of the user. The
// first unit of a trace says which stand-in takes its place; the others
// disappear with it. Stand-ins already in the text count as traces, so that
// nothing is ever found inside them.
enum class TraceUnit : unsigned char { Text, FolderStart, NameStart, Inside };

// The traces of `who` in `text`, one entry per unit of `text`. Letters are
// compared without case or accents (Latin scripts, composed or decomposed),
// "\" and "/" alike and runs of them as one, every blank (tab, no-break
// space…) as a space and runs of them as one; the text is also read with
// percent-encoding, form-encoding's "+" and JSON's \u escapes decoded, "."
// and ".." components, "\\?\", "\\.\" and administrative shares
// ("\\host\c$") resolved, and the spacing accents a code page leaves for a
// decomposed one ("E´lodie") joined to their letter. A folder counts only
// where it ends (not "C:\Users\Jo" in "C:\Users\Joanna"); a name only as a
// word of its own in one of these readings, so that "Dan" leaves "dans"
// alone. A name that is also an ordinary folder name ("Jeux", "Users",
// "Program Files") does not count where it begins or ends a path component
// ("D:\Jeux\Kelb2" names a folder, not the user); anywhere else it does.
std::vector<TraceUnit> FindUserTraces(std::wstring_view text, const UserTraces& who);

// `text` (UTF-8) with every folder of `who` replaced by %USERPROFILE% and
// every other mention of a name by %USERNAME%. The result is searched again
// in every reading; should any trace remain, the whole text gives way to a
// stand-in.
std::string RedactUser(std::string_view text, const UserTraces& who);

// Whether `text` (UTF-8) still holds a trace of `who` outside the stand-ins,
// as FindUserTraces finds them (an ordinary folder name in a path is none).
bool HoldsUserTrace(std::string_view text, const UserTraces& who);
