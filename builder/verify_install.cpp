#include "builder/verify_install.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <system_error>

#include "builder/file_copy.h"
#include "builder/staged_install.h"
#include "config/install_marker.h"
#include "config/kit.h"
#include "config/text.h"
#include "disc/sha1.h"
#include "platform/file_tree.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace builder {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;

// The file's verdict against its marker line; its bytes counted as they are
// read into `buffer` (kChunk bytes, one for the whole check: a buffer made
// and zeroed for every file cost more than reading the files).
FileVerdict Check(const FolderPlace& game, const InstalledFile& expected, char* buffer, VerifyProgress& progress,
                  const std::atomic<bool>& cancel) {
  const fs::path file = game.folder / Utf8ToWide(expected.name);
  switch (ExamineNameIn(game, Utf8ToWide(expected.name))) {
    case NameKind::Missing: return FileVerdict::Missing;
    case NameKind::Link:
    case NameKind::LinuxLink:
    case NameKind::SharedFile: return FileVerdict::Linked;
    case NameKind::Folder: return FileVerdict::Modified;
    case NameKind::Unreadable: return FileVerdict::Unreadable;
    case NameKind::File: break;
  }
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return FileVerdict::Unreadable;
  // Another size is another file: no need to read it.
  if (size != expected.size) return FileVerdict::Modified;
  std::ifstream in(file, std::ios::binary);
  if (!in) return FileVerdict::Unreadable;
  Sha1 sha1;
  while (!cancel) {
    in.read(buffer, static_cast<std::streamsize>(kChunk));
    const std::streamsize got = in.gcount();
    sha1.Update(buffer, static_cast<std::size_t>(got));
    progress.bytes_done += static_cast<std::uint64_t>(got);
    if (!in) break;
  }
  if (in.bad() || sha1.total != expected.size) return FileVerdict::Unreadable;
  return HexDigest(sha1.Final()) == expected.sha1 ? FileVerdict::Intact : FileVerdict::Modified;
}

}  // namespace

int CountVerdict(const VerifyReport& report, FileVerdict verdict) {
  return static_cast<int>(std::count_if(report.files.begin(), report.files.end(),
                                        [&](const VerifiedFile& file) { return file.verdict == verdict; }));
}

VerifyReport VerifyInstall(const Layout& layout, VerifyProgress& progress, const std::atomic<bool>& cancel) {
  VerifyReport report;
  std::vector<InstalledFile> files;
  report.marker_read = ReadInstallMarker(layout.game, files);
  if (!report.marker_read) return report;
  progress.files_total = static_cast<int>(files.size());
  const auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
  const FolderPlace game = PlaceFolder(layout.game);
  for (const InstalledFile& file : files) {
    const FileVerdict verdict = Check(game, file, buffer.get(), progress, cancel);
    if (cancel) {
      report.cancelled = true;
      break;
    }
    report.files.push_back({file.name, verdict});
    ++progress.files_done;
  }
  return report;
}

namespace {

// NVIDIA's files come from their verified download, not from the build.
fs::path RepairSource(const Layout& layout, const fs::path& output, const std::string& name) {
  return (IsDlssFile(name) ? layout.dlss_dir : output) / Utf8ToWide(name);
}

}  // namespace

bool RepairFromBuildOutput(const Layout& layout, const VerifyReport& report, std::string& message) {
  std::vector<InstalledFile> files;
  fs::path output;
  if (!ReadInstallMarker(layout.game, files) || !FindOutputFolder(layout, output)) {
    message = "Le dossier de construction ne contient plus le jeu : il faut le reconstruire.";
    return false;
  }
  // The running game holds its files open, and one replaced under it would
  // mix two builds in one process; as the uninstall, refuse before touching any.
  if (ProgramRunning(GameExecutable(layout))) {
    message = "Le jeu est ouvert : ferme-le, puis recommence. Rien n'a été remplacé.";
    return false;
  }
  // Every source first: a repair that stops halfway would mix two builds.
  std::vector<const InstalledFile*> bad;
  for (const VerifiedFile& verified : report.files) {
    if (verified.verdict == FileVerdict::Intact) continue;
    const auto it = std::find_if(files.begin(), files.end(), [&](const InstalledFile& f) { return f.name == verified.name; });
    if (it == files.end()) continue;
    const fs::path source = RepairSource(layout, output, it->name);
    std::error_code ec;
    if (fs::file_size(source, ec) != it->size || ec || FileSha1Hex(source) != it->sha1) {
      message = "Le dossier de construction n'a plus " + it->name + " tel qu'il a été installé : il faut reconstruire "
                "le jeu.";
      return false;
    }
    bad.push_back(&*it);
  }
  for (const InstalledFile* file : bad) {
    std::error_code ec;
    const fs::path target = layout.game / Utf8ToWide(file->name);
    if (!CopyFileOverwriting(RepairSource(layout, output, file->name), target, ec)) {
      message = "Impossible de remettre " + PathText(target) + " : " + ErrorText(ec) +
                " Ferme le jeu ou ce qui utilise ce fichier, puis réessaie.";
      return false;
    }
  }
  message = std::to_string(bad.size()) + (bad.size() > 1 ? " fichiers remis" : " fichier remis") +
            " depuis le dossier de construction.";
  return true;
}

}  // namespace builder
