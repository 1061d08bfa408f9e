#pragma once
// The short plain-text report "Copier le rapport" puts on the clipboard for a
// forum or a chat: versions, system, disc fingerprint, folders, the last
// run's failure and the end of its log, with the user's name taken out.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "config/redact.h"

struct Ui;
namespace builder {
struct BuildState;
}

inline constexpr std::size_t kReportLogLines = 40;

// What the disc page says once the disc's fingerprint is on the clipboard.
inline constexpr const char* kFingerprintCopied =
    "Empreinte copiée : colle-la (Ctrl+V) dans ton message sur le forum ou le salon d'entraide.";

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

// A log line as a tool wrote it: UTF-8, or bytes in one of `code_pages`. A
// line that is not UTF-8 is read in each code page; the bytes that name the
// user in any reading are taken out (an 8.3 name reads the same in all of
// them, an accented folder only in the right one), and the line is shown in
// the reading that found the most.
std::string RedactLogLine(std::string_view line, const UserTraces& who, const std::vector<unsigned>& code_pages);


// The report for the page being drawn, gathered now (free space, system,
// the log's tail) and redacted for the user who runs the launcher.
std::string SupportReport(const Ui& ui, const builder::BuildState& state);
