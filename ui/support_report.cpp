#include "ui/support_report.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "builder/builder.h"
#include "builder/tool_env.h"
#include "config/known_folders.h"
#include "config/text.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "ui/actions.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;

namespace {

constexpr std::wstring_view kProfileVariable = L"%USERPROFILE%";
constexpr std::wstring_view kUserVariable = L"%USERNAME%";

bool IsWordUnit(wchar_t unit) {
  return (unit >= L'0' && unit <= L'9') || (unit >= L'A' && unit <= L'Z') || (unit >= L'a' && unit <= L'z') ||
         unit >= 0xC0;
}

// Replaces every case-insensitive occurrence of `needle` in `text`;
// `whole_words` skips those glued to a letter or a digit.
void ReplaceAll(std::wstring& text, const std::wstring& needle, std::wstring_view replacement, bool whole_words) {
  if (needle.empty()) return;
  const std::wstring upper_needle = UpperForCompare(needle);
  std::wstring upper = UpperForCompare(text);
  size_t at = 0;
  while ((at = upper.find(upper_needle, at)) != std::wstring::npos) {
    const size_t end = at + needle.size();
    const bool glued = (at > 0 && IsWordUnit(text[at - 1])) || (end < text.size() && IsWordUnit(text[end]));
    if (whole_words && glued) {
      ++at;
      continue;
    }
    text.replace(at, needle.size(), replacement);
    upper.replace(at, needle.size(), replacement);
    at += replacement.size();
  }
}

std::wstring WithoutTrailingSeparators(std::wstring path) {
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

// The longest forms first, so that a short one never cuts into a longer one.
std::vector<std::wstring> ProfileNeedles(const std::vector<fs::path>& profile_forms) {
  std::vector<std::wstring> needles;
  for (const fs::path& form : profile_forms) {
    std::wstring back = WithoutTrailingSeparators(form.wstring());
    if (back.size() < 3) continue;  // never a bare drive
    std::replace(back.begin(), back.end(), L'/', L'\\');
    std::wstring forward = back;
    std::replace(forward.begin(), forward.end(), L'\\', L'/');
    needles.push_back(back);
    needles.push_back(forward);
  }
  std::sort(needles.begin(), needles.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  return needles;
}

std::string FingerprintLine(const Ui& ui) {
  if (ui.iso_check && !ui.iso_check->sha1.empty()) return DiscFingerprint(ui, *ui.iso_check);
  if (!ui.settings.sha1.empty()) {
    return "Empreinte : default.xex SHA-1 " + ui.settings.sha1 + " (dernière construction réussie) · lanceur " +
           kLauncherVersion + " · kit " + ui.kit_version;
  }
  return "Empreinte : aucun disque vérifié";
}

std::string LastRun(const builder::BuildState& s) {
  if (!s.finished) return s.log.empty() ? "aucune depuis l'ouverture du lanceur" : "en cours";
  if (s.succeeded) return "réussie en " + FormatDuration(s.elapsed);
  const std::string step = builder::StepName(s.current_step);
  if (s.cancelled) return "arrêtée pendant l'étape « " + step + " »";
  return "échec à l'étape « " + step + " »";
}

}  // namespace

std::string ReportText(const ReportFacts& facts) {
  std::string text = "Rapport Kelb 2 Vorovi\r\n";
  text += "Lanceur : " + facts.launcher_version + "\r\n";
  text += "Kit : " + (facts.kit_version.empty() ? std::string("inconnu") : facts.kit_version) + "\r\n";
  text += "Système : " + facts.windows_version +
          (facts.wine_version.empty() ? " (pas sous Wine)" : " sous Wine " + facts.wine_version) + "\r\n";
  text += facts.fingerprint + "\r\n";
  for (const ReportFolder& folder : facts.folders) {
    text += std::string(folder.name) + " : " + WideToUtf8(folder.path.wstring()) + " (espace libre : " +
            FormatGigabytes(folder.free_bytes) + ")\r\n";
  }
  text += "Dernière construction : " + facts.last_run + "\r\n";
  if (!facts.failure.empty()) text += "Message : " + facts.failure + "\r\n";
  if (!facts.log_tail.empty()) {
    text += "Fin du journal (" + std::to_string(facts.log_tail.size()) + " lignes) :\r\n";
    for (const std::string& line : facts.log_tail) text += line + "\r\n";
  }
  return text;
}

std::string RedactUser(std::string_view text, const std::vector<fs::path>& profile_forms,
                       std::string_view user_name) {
  std::wstring wide = Utf8ToWide(text);
  for (const std::wstring& needle : ProfileNeedles(profile_forms)) {
    ReplaceAll(wide, needle, kProfileVariable, false);
  }
  const std::wstring name = Utf8ToWide(user_name);
  ReplaceAll(wide, name, kUserVariable, name.size() < 3);
  return WideToUtf8(wide);
}

std::vector<std::string> LastLogLines(const fs::path& log, std::size_t count) {
  // The tail is all that is wanted: the log of a long build runs to megabytes.
  constexpr std::streamoff kTailBytes = 64 * 1024;
  std::ifstream in(log, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  const std::streamoff start = size > kTailBytes ? size - kTailBytes : 0;
  in.seekg(start);
  std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  std::vector<std::string> lines;
  size_t begin = 0;
  if (start > 0) begin = tail.find('\n') == std::string::npos ? tail.size() : tail.find('\n') + 1;  // a cut line
  while (begin < tail.size()) {
    size_t end = tail.find('\n', begin);
    if (end == std::string::npos) end = tail.size();
    std::string line = tail.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    begin = end + 1;
  }
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
  return lines;
}

std::string SupportReport(const Ui& ui, const builder::BuildState& state) {
  ReportFacts facts;
  facts.launcher_version = kLauncherVersion;
  facts.kit_version = ui.kit_version;
  facts.windows_version = WindowsVersionText();
  facts.wine_version = WineVersion();
  facts.fingerprint = FingerprintLine(ui);
  facts.folders = {{"Dossier du jeu", ui.layout.game, FreeSpace(ui.layout.game)},
                   {"Dossier du cache", ui.layout.cache, FreeSpace(ui.layout.cache)}};
  facts.last_run = LastRun(state);
  if (state.finished && !state.succeeded) facts.failure = state.error;
  // This session's run, else what the last one left in its log file.
  if (!state.log.empty()) {
    const size_t first = state.log.size() > kReportLogLines ? state.log.size() - kReportLogLines : 0;
    facts.log_tail.assign(state.log.begin() + static_cast<std::ptrdiff_t>(first), state.log.end());
  } else {
    facts.log_tail = LastLogLines(ui.layout.builder_log, kReportLogLines);
  }

  const fs::path profile = FindKnownFolder(KnownFolderId::Profile, L"USERPROFILE");
  std::vector<fs::path> profile_forms;
  if (!profile.empty()) profile_forms = {profile, builder::ShortPath(profile)};
  return RedactUser(ReportText(facts), profile_forms, UserName());
}
