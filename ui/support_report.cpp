#include "ui/support_report.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "builder/builder.h"
#include "builder/log_file.h"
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

std::wstring WithoutTrailingSeparators(std::wstring path) {
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

std::string FingerprintLine(const Ui& ui) {
  if (ui.iso.check && !ui.iso.check->sha1.empty()) return DiscFingerprint(ui, *ui.iso.check);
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

bool NamesTheUser(const std::string& text, const UserTraces& who) {
  const std::wstring upper = UpperForCompare(Utf8ToWide(text));
  for (const std::string& name : who.names) {
    if (!name.empty() && upper.find(UpperForCompare(Utf8ToWide(name))) != std::wstring::npos) return true;
  }
  return false;
}

// The 8.3 names of the components of `folder` that carry one of the user's
// names ("JEAN-M~1" for "Jean-Marc Élie"): the log's command lines use them.
void AddShortNames(const fs::path& folder, UserTraces& who) {
  const fs::path short_form = builder::ShortPath(folder);
  const std::vector<fs::path> long_parts(folder.begin(), folder.end());
  const std::vector<fs::path> short_parts(short_form.begin(), short_form.end());
  if (long_parts.size() != short_parts.size()) return;
  for (size_t i = 0; i < long_parts.size(); ++i) {
    const std::string short_name = WideToUtf8(short_parts[i].wstring());
    if (long_parts[i] != short_parts[i] && NamesTheUser(WideToUtf8(long_parts[i].wstring()), who) &&
        std::find(who.names.begin(), who.names.end(), short_name) == who.names.end()) {
      who.names.push_back(short_name);
    }
  }
}

// Everything that can name the user who runs the launcher.
UserTraces TracesOfThisUser(const Layout& layout) {
  UserTraces who;
  const fs::path profile = FindKnownFolder(KnownFolderId::Profile, L"USERPROFILE");
  if (!profile.empty()) who.folders = {profile, builder::ShortPath(profile)};
  if (const std::string name = UserName(); !name.empty()) who.names.push_back(name);
  // A renamed account keeps the folder of its old name: that name is the
  // user's too, also in the 8.3 forms below.
  if (const fs::path folder = fs::path(WithoutTrailingSeparators(profile.wstring())).filename(); !folder.empty()) {
    who.names.push_back(WideToUtf8(folder.wstring()));
  }
  // Under Wine the Linux home shows both as Z:\home\alice and as /home/alice,
  // and its name may differ from the Windows one (Proton's "steamuser").
  if (const fs::path home = WineHomeFolder(); !home.empty()) {
    who.folders.push_back(home);
    who.folders.push_back(home.root_directory() / home.relative_path());
    who.names.push_back(WideToUtf8(fs::path(WithoutTrailingSeparators(home.wstring())).filename().wstring()));
  }
  for (const fs::path& folder : {layout.game, layout.cache, layout.msvc}) AddShortNames(folder, who);
  return who;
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
    text += std::string(folder.name) + " : " + folder.path + " (espace libre : " +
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

std::string RedactLogLine(std::string_view line, const UserTraces& who, const std::vector<unsigned>& code_pages) {
  if (IsUtf8(line) || code_pages.empty()) return RedactUser(line, who);
  // What any reading names, byte by byte: a start wins over the rest of a
  // trace, a folder over a name.
  std::vector<TraceUnit> bytes(line.size(), TraceUnit::Text);
  std::vector<CodePageText> readings;
  std::size_t shown = 0;
  std::size_t most = 0;
  for (unsigned code_page : code_pages) {
    const CodePageText& reading = readings.emplace_back(ReadCodePage(line, code_page));
    const std::vector<TraceUnit> traces = FindUserTraces(reading.units, who);
    const auto found = static_cast<std::size_t>(
        std::count_if(traces.begin(), traces.end(), [](TraceUnit unit) { return unit != TraceUnit::Text; }));
    if (found > most) most = found, shown = readings.size() - 1;
    for (std::size_t i = 0; i < traces.size(); ++i) {
      if (traces[i] == TraceUnit::Text) continue;
      for (std::size_t b = reading.byte_begin[i]; b < reading.byte_end[i]; ++b) {
        if (bytes[b] == TraceUnit::Text || traces[i] == TraceUnit::FolderStart ||
            (traces[i] == TraceUnit::NameStart && bytes[b] == TraceUnit::Inside)) {
          bytes[b] = traces[i];
        }
      }
    }
  }

  const CodePageText& reading = readings[shown];
  std::wstring text;
  bool in_trace = false;
  for (std::size_t i = 0; i < reading.units.size(); ++i) {
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(reading.byte_begin[i]);
    const auto last = bytes.begin() + static_cast<std::ptrdiff_t>(reading.byte_end[i]);
    if (std::all_of(first, last, [](TraceUnit unit) { return unit == TraceUnit::Text; })) {
      text += reading.units[i];
      in_trace = false;
      continue;
    }
    // Units read from the same bytes make one stand-in.
    const bool new_character = i == 0 || reading.byte_begin[i] != reading.byte_begin[i - 1];
    const bool folder = std::find(first, last, TraceUnit::FolderStart) != last;
    const bool starts = folder || std::find(first, last, TraceUnit::NameStart) != last;
    if (!in_trace || (starts && new_character)) {
      const std::string_view stand_in = folder ? kProfileStandIn : kNameStandIn;
      text.append(stand_in.begin(), stand_in.end());
    }
    in_trace = true;
  }
  // The line as it will be shown goes through the whole check once more.
  return RedactUser(WideToUtf8(text), who);
}

std::string SupportReport(const Ui& ui, const builder::BuildState& state) {
  const UserTraces who = TracesOfThisUser(ui.layout);
  ReportFacts facts;
  facts.launcher_version = kLauncherVersion;
  facts.kit_version = ui.kit_version;
  facts.windows_version = WindowsVersionText();
  facts.wine_version = WineVersion();
  facts.fingerprint = FingerprintLine(ui);
  facts.folders = {
      {"Dossier du jeu", RedactUser(WideToUtf8(ui.layout.game.wstring()), who), FreeSpace(ui.layout.game)},
      {"Dossier du cache", RedactUser(WideToUtf8(ui.layout.cache.wstring()), who), FreeSpace(ui.layout.cache)}};
  facts.last_run = LastRun(state);
  if (state.finished && !state.succeeded) facts.failure = RedactUser(state.error, who);

  // This session's run, else what the last one left in its log file.
  std::vector<std::string> tail;
  if (!state.log.empty()) {
    const size_t first = state.log.size() > kReportLogLines ? state.log.size() - kReportLogLines : 0;
    tail.assign(state.log.begin() + static_cast<std::ptrdiff_t>(first), state.log.end());
  } else {
    tail = builder::LastLogLines(ui.layout.builder_log, kReportLogLines);
  }
  for (const std::string& line : tail) {
    facts.log_tail.push_back(RedactLogLine(line, who, {kAnsiCodePage, kOemCodePage}));
  }
  return ReportText(facts);
}
