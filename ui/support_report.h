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
  std::filesystem::path path;
  std::uint64_t free_bytes = 0;
};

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
// Paths are written as Windows shows them; nothing is taken out yet.
std::string ReportText(const ReportFacts& facts);

// `text` with every `profile_forms` folder (long and short names, with "\"
// or "/") replaced by %USERPROFILE% and every other mention of `user_name`
// by %USERNAME%, letters compared without case. A name shorter than three
// characters is replaced only where it stands as a word of its own, so that
// "Jo" does not eat "Journal".
std::string RedactUser(std::string_view text, const std::vector<std::filesystem::path>& profile_forms,
                       std::string_view user_name);

// The last `count` lines of a log file; empty when it cannot be read.
std::vector<std::string> LastLogLines(const std::filesystem::path& log, std::size_t count);

// The report for the page being drawn, gathered now (free space, system,
// the log's tail) and redacted for the user who runs the launcher.
std::string SupportReport(const Ui& ui, const builder::BuildState& state);
