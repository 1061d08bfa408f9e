#include "builder/staged_install.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "builder/uninstall.h"
#include "config/file_write.h"
#include "config/install_marker.h"
#include "config/kit.h"
#include "config/text.h"
#include "disc/sha1.h"
#include "platform/file_tree.h"

namespace fs = std::filesystem;

namespace builder {

namespace {

constexpr const wchar_t* kJournalName = L"kelb2-echange.txt";
// Version 1 had no direction line: its swaps are told apart by where the
// marker is, as they were when it was written.
constexpr std::string_view kJournalHeaderV1 = "kelb2-echange 1";
constexpr std::string_view kJournalHeader = "kelb2-echange 2";
constexpr std::string_view kForward = "sens installation";
constexpr std::string_view kUndoing = "sens annulation";

// One name the swap touches, and whether the game folder had it before:
// undoing puts back what was there and takes away only what was not.
struct JournalEntry {
  std::wstring name;
  bool existed = false;
};

struct Journal {
  bool undoing = false;  // the swap failed or was found half done: only its undo may go on
  std::vector<JournalEntry> entries;
};

std::string JournalText(const std::vector<JournalEntry>& entries, bool undoing) {
  std::string text(kJournalHeader);
  text += '\n';
  text += undoing ? kUndoing : kForward;
  text += '\n';
  for (const JournalEntry& entry : entries) {
    text += entry.existed ? '+' : '-';
    text += WideToUtf8(entry.name) + '\n';
  }
  return text;
}

// False for a journal that is missing or was never written whole (it is
// written in one replacing move, so that means it does not exist).
bool ReadJournal(const fs::path& backup, Journal& journal) {
  journal = Journal{};
  std::ifstream in(backup / kJournalName, std::ios::binary);
  if (!in) return false;
  std::string line;
  if (!std::getline(in, line)) return false;
  if (line == kJournalHeader) {
    if (!std::getline(in, line) || (line != kForward && line != kUndoing)) return false;
    journal.undoing = line == kUndoing;
  } else if (line != kJournalHeaderV1) {
    return false;
  }
  while (std::getline(in, line)) {
    if (line.size() < 2 || (line[0] != '+' && line[0] != '-')) return false;
    // Only plain names in the game folder: a journal that says otherwise is
    // not ours to follow.
    if (!IsPlainFileName(std::string_view(line).substr(1))) return false;
    journal.entries.push_back({Utf8ToWide(std::string_view(line).substr(1)), line[0] == '+'});
  }
  return true;
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Whether the game folder has a name of its own there, to move aside or to
// take away; a Linux link is never one (the swap does not start with one).
bool HasNameToMoveAside(const fs::path& path) {
  const NameKind kind = ExamineName(path);
  return kind != NameKind::Missing && kind != NameKind::LinuxLink;
}

// Puts the journal's names back as they were, latest first. Can be run again
// after a kill in the middle: a file already put back is no longer aside.
bool PutBack(const InstallFolders& folders, const std::vector<JournalEntry>& journal, const InstallFileOps& ops) {
  bool whole = true;
  for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
    const fs::path in_game = folders.game / it->name;
    const fs::path aside = folders.backup / it->name;
    std::error_code ec;
    if (Exists(aside)) {
      if (!ops.move(aside, in_game, ec)) whole = false;
    } else if (!it->existed && HasNameToMoveAside(in_game)) {
      if (!RemoveName(in_game, ec)) whole = false;
    }
  }
  return whole;
}

bool UndoSwap(const InstallFolders& folders, const std::vector<JournalEntry>& journal, const InstallFileOps& ops) {
  const fs::path journal_file = folders.backup / kJournalName;
  // Said before the first file goes back: once the clean-up has taken the
  // staging folder and its marker away, the old marker back in the game
  // folder would look like a finished swap.
  const bool said = WriteFileReplacing(journal_file, JournalText(journal, true));
  // Kept when something could not be put back, so the next start tries again.
  if (!PutBack(folders, journal, ops)) return false;
  // A journal that still says the swap goes forward must go before the
  // staging folder does; if it cannot, the next start undoes again, which
  // finds every file already back.
  std::error_code ec;
  if (said || fs::remove(journal_file, ec)) RemoveInstallLeftovers(folders);
  return true;
}

}  // namespace

InstallFolders MakeInstallFolders(const Layout& layout) {
  // Inside the game folder's own build folder: on the same volume, and
  // writable wherever the game folder is, which its parent may not be.
  return {layout.game, layout.construction / L"installation-nouvelle", layout.construction / L"installation-precedente"};
}

SwapResult SwapStagedFiles(const InstallFolders& folders, const std::vector<SwapEntry>& entries,
                           const InstallFileOps& ops) {
  SwapResult result;
  // An earlier swap not yet settled: its backup folder may hold the only copy
  // of the old game, and its journal the only way to put it back.
  if (Exists(folders.backup / kJournalName)) {
    result.failed_name = kJournalName;
    result.ec = std::make_error_code(std::errc::file_exists);
    result.restored = false;
    return result;
  }
  std::vector<JournalEntry> journal;
  const FolderPlace game = PlaceFolder(folders.game);
  for (const SwapEntry& entry : entries) {
    // A folder of that name is not a file the launcher put there. Under
    // Wine a Linux link (a mod manager's) can be neither moved aside nor
    // put back without moving what it leads to: the swap would not be
    // undoable, so it does not start.
    const NameKind there = ExamineNameIn(game, entry.name);
    if (there == NameKind::Folder || there == NameKind::LinuxLink) {
      result.failed_name = entry.name;
      result.ec = there == NameKind::Folder ? std::make_error_code(std::errc::is_a_directory) : LinkLeftError();
      RemoveInstallLeftovers(folders);
      return result;
    }
    journal.push_back({entry.name, there != NameKind::Missing});
  }

  std::error_code ec;
  RemoveTree(folders.backup, ec);
  fs::create_directories(folders.backup, ec);
  if (ec || !WriteFileReplacing(folders.backup / kJournalName, JournalText(journal, false), ec)) {
    result.failed_name = kJournalName;
    // A write that failed without saying why still failed.
    if (!ec) ec = std::make_error_code(std::errc::io_error);
    result.ec = ec;
    RemoveInstallLeftovers(folders);
    return result;
  }

  for (size_t i = 0; i < entries.size(); ++i) {
    const SwapEntry& entry = entries[i];
    const fs::path in_game = folders.game / entry.name;
    std::error_code move_ec;
    bool moved = !journal[i].existed || ops.move(in_game, folders.backup / entry.name, move_ec);
    if (moved && entry.staged) moved = ops.move(folders.staging / entry.name, in_game, move_ec);
    if (moved) continue;
    if (entry.optional) {
      PutBack(folders, {journal[i]}, ops);
      result.skipped.push_back(entry.name);
      result.skipped_errors.push_back(move_ec);
      continue;
    }
    result.failed_name = entry.name;
    result.ec = move_ec;
    result.restored = UndoSwap(folders, journal, ops);
    return result;
  }
  result.succeeded = true;
  return result;
}

void RemoveInstallLeftovers(const InstallFolders& folders) {
  std::error_code ec;
  if (!folders.staging.empty()) RemoveTree(folders.staging, ec);
  // The journal goes last: while it is there, a start knows what to undo.
  // What was moved aside are names: a hard link's other names keep their
  // bytes, a link goes itself.
  fs::directory_iterator it(folders.backup, ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::error_code remove_ec;
    if (it->path().filename() != kJournalName) RemoveTree(it->path(), remove_ec);
  }
  RemoveTree(folders.backup, ec);
}

InstallRecovery RecoverInterruptedInstall(const Layout& layout) {
  const InstallFolders folders = MakeInstallFolders(layout);
  Journal journal;
  if (ReadJournal(folders.backup, journal)) {
    // The marker is swapped last: once it has left the staging folder for the
    // game folder, every new file is in place. An undo already under way
    // has put old files back and may have cleared the staging folder: the
    // marker then says nothing, and the undo is finished.
    if (!journal.undoing && !Exists(folders.staging / kInstallMarkerName) &&
        Exists(folders.game / kInstallMarkerName)) {
      RemoveInstallLeftovers(folders);
      return {"L'installation interrompue a été terminée : la nouvelle version du jeu est en place."};
    }
    if (UndoSwap(folders, journal.entries, InstallFileOps{})) {
      return {"L'installation interrompue a été annulée : le jeu installé avant a été remis en place."};
    }
    return {"L'installation interrompue n'a pas pu être annulée entièrement. Ferme le jeu et tout programme qui "
            "utilise ses fichiers, puis relance le lanceur.",
            false};
  }
  if (!Exists(folders.staging) && !Exists(folders.backup)) return {};
  // No journal: no file of the game was moved yet, or the swap or its undoing
  // had ended and only its folders were left; the game folder is as it was
  // left, whole.
  RemoveInstallLeftovers(folders);
  return {"Les fichiers laissés par une installation interrompue ont été effacés."};
}

std::string InstallNoticeAtStart(const Layout& layout) {
  InstallRecovery recovery = RecoverInterruptedInstall(layout);
  if (UninstallUnfinished(layout)) {
    const bool game_left = GameFilesPresent(layout) || Exists(layout.game / kInstallMarkerName);
    std::string text = game_left ? "La désinstallation du jeu s'est arrêtée avant la fin : des fichiers du jeu sont "
                                   "encore dans " + PathText(layout.game) + "."
                                 : "La désinstallation du jeu s'est arrêtée avant la fin : des dossiers de la "
                                   "construction restent dans " + PathText(layout.game) + ".";
    text += " « Terminer la désinstallation » les retire.";
    return recovery.notice.empty() ? text : recovery.notice + " " + text;
  }
  if (!recovery.notice.empty()) return std::move(recovery.notice);
  if (GameFilesPresent(layout) && !GameInstalled(layout)) {
    return "L'installation du jeu est incomplète : relance la construction pour la réparer.";
  }
  return "";
}


}  // namespace builder
