#include "ui/steam_entry.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#include "config/file_write.h"
#include "config/text.h"
#include "platform/resources.h"
#include "platform/shortcuts.h"
#include "ui/actions.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

namespace {

constexpr double kSteamCloseSeconds = 30.0;

std::string Quoted(const fs::path& path) { return "\"" + WideToUtf8(path.wstring()) + "\""; }

// "" for a file not there yet; false when it is there but cannot be read.
bool ReadAll(const fs::path& file, std::string& content) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return !ec;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// What adding did: a note when every account has the entry, else a warning.
void Added(Ui& ui, SteamEntriesWritten written, const std::string& message, bool restart) {
  ui.home.steam_restart_offered = restart && written != SteamEntriesWritten::None;
  Say(ui, message, written == SteamEntriesWritten::Wholly ? Tone::Note : Tone::Warning);
}

// The entry's pictures in the account's library, named from its id. A
// picture already there is kept: it may be one the user chose for the entry.
// "" when they are all there, else what kept one out.
std::string WriteSteamArtwork(const fs::path& account, std::uint32_t id) {
  for (const SteamArtwork& art : kSteamArtwork) {
    const std::string_view picture = ProgramResource(art.resource);
    const fs::path file = SteamArtworkFile(account, id, art);
    std::error_code ec;
    if (picture.empty() || fs::exists(file, ec)) continue;
    fs::create_directories(file.parent_path(), ec);
    if (!WriteFileReplacing(file, std::string(picture), ec)) {
      return " Ses images de bibliothèque n'ont pas pu être écrites dans " + PathText(file.parent_path()) + " : " +
             ErrorText(ec);
    }
  }
  return "";
}

}  // namespace

SteamShortcut LauncherSteamShortcut() {
  const fs::path launcher = LauncherProgram();
  SteamShortcut shortcut;
  shortcut.app_name = "Kelb 2 Vorovi";
  // Steam stores both quoted, and the shortcut's id is made from the stored form.
  shortcut.exe = Quoted(launcher);
  shortcut.start_dir = Quoted(launcher.parent_path());
  shortcut.icon = WideToUtf8(launcher.wstring());
  shortcut.launch_options = "--play";
  return shortcut;
}

SteamEntriesWritten WriteSteamEntries(const SteamInstall& steam, const SteamShortcut& shortcut, std::string& message) {
  int written = 0;
  std::string problems;
  std::string artwork_problem;
  for (const fs::path& account : steam.accounts) {
    const fs::path file = account / L"config" / L"shortcuts.vdf";
    std::string old_content;
    std::string reason;
    std::string updated;
    if (!ReadAll(file, old_content)) {
      reason = "il ne peut pas être lu";
    } else {
      updated = WithSteamShortcut(old_content, shortcut, reason);
    }
    std::error_code ec;
    if (!updated.empty()) {
      fs::create_directories(file.parent_path(), ec);
      // The copy is the list as it was before the launcher first wrote to
      // it; a list that holds the entry already is a later one.
      const bool kept = old_content.empty() || HoldsSteamShortcut(old_content) ||
                        WriteFileReplacing(fs::path(file).concat(L".avant-kelb2"), old_content, ec);
      if (!kept) {
        reason = "sa copie de sauvegarde n'a pas pu être écrite (" + ErrorText(ec) + ")";
      } else if (!WriteFileReplacing(file, updated, ec)) {
        reason = ErrorText(ec);
      } else {
        ++written;
        if (artwork_problem.empty()) artwork_problem = WriteSteamArtwork(account, SteamShortcutId(shortcut));
        continue;
      }
    }
    problems += " " + PathText(file) + " est laissé tel quel : " + reason;
    if (!problems.ends_with('.')) problems += '.';
  }
  if (written == 0 && problems.empty()) {
    message = "Aucun compte Steam n'a été trouvé sur ce PC : ouvre Steam une fois et connecte-toi, puis réessaie.";
    return SteamEntriesWritten::None;
  }
  message = written == 0 ? "Le jeu n'a pas pu être ajouté à Steam." : written == 1
                               ? "Kelb 2 Vorovi a été ajouté à Steam."
                               : "Kelb 2 Vorovi a été ajouté à Steam (" + std::to_string(written) + " comptes).";
  message += problems + artwork_problem;
  if (!message.ends_with('.')) message += '.';
  if (written == 0) return SteamEntriesWritten::None;
  return problems.empty() && artwork_problem.empty() ? SteamEntriesWritten::Wholly : SteamEntriesWritten::Partly;
}

bool SteamClosing(const Ui& ui) {
  return ui.home.steam_closing.valid() &&
         ui.home.steam_closing.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void AddToSteam(Ui& ui) {
  // The closing under way adds the entry once Steam is gone.
  if (SteamClosing(ui)) return;
  ui.home.steam_question = false;
  const SteamInstall steam = FindSteam();
  if (steam.folder.empty()) {
    Say(ui, "Steam n'est pas installé sur ce PC (ou le lanceur ne l'a pas trouvé).", Tone::Warning);
    return;
  }
  if (RunningSteam() != 0) {
    // A line about an earlier add would read as the answer to this one.
    ui.status = {};
    ui.home.steam_question = true;
    return;
  }
  std::string message;
  Added(ui, WriteSteamEntries(steam, LauncherSteamShortcut(), message), message, false);
}

void CloseSteamThenAdd(Ui& ui) {
  // A second std::async over the pending one would wait for it on the UI
  // thread, up to kSteamCloseSeconds, through the future's destructor.
  if (SteamClosing(ui)) return;
  ui.home.steam_question = false;
  const SteamInstall steam = FindSteam();
  const std::uint32_t pid = RunningSteam();
  // The page says it is closing for as long as it takes; an older line
  // ("Steam ne s'est pas fermé…") would contradict it.
  ui.status = {};
  ui.home.steam_closing = std::async(std::launch::async, [steam, pid] { return CloseSteam(steam, pid, kSteamCloseSeconds); });
}

void FinishAddingToSteam(Ui& ui) {
  if (!ui.home.steam_closing.valid() || SteamClosing(ui)) return;
  if (!ui.home.steam_closing.get()) {
    Say(ui, "Steam ne s'est pas fermé : ferme-le toi-même (menu Steam → Quitter), puis clique à nouveau sur « Ajouter "
            "à Steam ».",
        Tone::Warning);
    return;
  }
  std::string message;
  Added(ui, WriteSteamEntries(FindSteam(), LauncherSteamShortcut(), message), message, true);
}
