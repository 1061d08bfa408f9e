#pragma once
// The short plain-text report "Copier le rapport" puts on the clipboard for a
// forum or a chat: versions, system, disc fingerprint, folders, the last
// run's failure and the end of its log, with the user's name taken out.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct Ui;
namespace builder {
struct BuildState;
}

inline constexpr std::size_t kReportLogLines = 40;

// What the page says once the report is on the clipboard.
inline constexpr const char* kReportCopied =
    "Rapport copié : colle-le (Ctrl+V) dans ton message sur le forum ou le salon d'entraide.";

struct ReportFolder {
  const char* name = "";  // "Dossier du jeu"
  std::string path;       // as the report shows it, already redacted
  std::uint64_t free_bytes = 0;
};

// The report's facts; the ones that can hold a path or a name (folders,
// failure, log lines) are redacted before they are put here.
struct ReportFacts {
  std::string launcher_version;
  std::string kit_version;
  std::string windows_version;       // "Windows 10.0.19045"
  std::string wine_version;          // empty on Windows
  std::string fingerprint;           // the disc's line, as "Copier l'empreinte" gives it
  std::vector<ReportFolder> folders;
  std::string last_run;              // how the last run ended, in a few words
  std::string failure;               // its message, when it failed
  std::vector<std::string> log_tail; // at most kReportLogLines
};

// The report's text, lines ended by CR LF as the Windows clipboard expects.
std::string ReportText(const ReportFacts& facts);

// Who the user is, as text can name them: their home folders (profile, and
// under Wine the Linux home), each with its other spellings, and their names
// (the log-on name and the 8.3 forms of folders named after it).
struct UserTraces {
  std::vector<std::filesystem::path> folders;
  std::vector<std::string> names;
};

// `text` (UTF-8) with every folder of `who` replaced by %USERPROFILE% and
// every other mention of a name by %USERNAME%, letters compared without case
// (Latin scripts). A folder counts only when it ends there (not "C:\Users\Jo"
// in "C:\Users\Joanna"); a name only as a word of its own, so that "Dan"
// leaves "dans" alone and "User" leaves "Users".
std::string RedactUser(std::string_view text, const UserTraces& who);

// A log line as a tool wrote it: UTF-8, or bytes in one of `code_pages`. A
// line that is not UTF-8 is read in the first code page in which it names the
// user (so that the name is found and taken out), else in the first one.
std::string RedactLogLine(std::string_view line, const UserTraces& who, const std::vector<unsigned>& code_pages);

// The last `count` lines of a log file; empty when it cannot be read.
std::vector<std::string> LastLogLines(const std::filesystem::path& log, std::size_t count);

// The report for the page being drawn, gathered now (free space, system,
// the log's tail) and redacted for the user who runs the launcher.
std::string SupportReport(const Ui& ui, const builder::BuildState& state);
