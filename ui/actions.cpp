#include "ui/actions.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "builder/builder.h"
#include "builder/dlss_files.h"
#include "config/file_write.h"
#include "config/kit.h"
#include "config/known_folders.h"
#include "config/shortcut_record.h"
#include "config/text.h"
#include "disc/iso_check.h"
#include "imgui.h"
#include "platform/shortcuts.h"
#include "ui/support_report.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

void StartIsoCheck(Ui& ui) {
  // The task owns its path: the UI may clear or replace Ui::iso.image while
  // the check runs.
  try {
    ui.iso.checking = std::async(std::launch::async,
                               [image = ui.iso.image, title_id = ui.layout.facts->title_id]() {
                                 return disc::CheckIso(image, title_id);
                               });
  } catch (...) {
    // No thread to run it (std::system_error): a refusal like any other, and
    // the launcher goes on.
    ui.iso.check = disc::IsoCheck{};
    ui.iso.check->message =
        "La vérification du disque n'a pas pu démarrer : " + ExceptionText(std::current_exception()) + ".";
  }
}

void ShowIsoInField(Ui& ui) { ShowPathInField(ui, ui.iso.image); }

void ShowPathInField(Ui& ui, const fs::path& path) {
  const std::string text = WideToUtf8(path.wstring());
  ui.iso.field.fill('\0');
  if (text.size() < ui.iso.field.size()) text.copy(ui.iso.field.data(), text.size());
}

void MakeShortcuts(Ui& ui) {
  const fs::path record = ui.layout.settings_file.parent_path() / kShortcutRecordName;
  std::vector<MadeShortcut> made;
  {
    std::ifstream in(record, std::ios::binary);
    made = ParseShortcutRecord(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  ShellShortcut shortcut;
  shortcut.target = LauncherProgram();
  shortcut.arguments = L"--play";
  shortcut.working_dir = shortcut.target.parent_path();
  shortcut.icon = shortcut.target;
  shortcut.description = L"Lance Kelb 2 Vorovi avec l'ISO et les dossiers choisis dans le lanceur";
  // The launcher's window and a shortcut that carries its id share one taskbar button.
  shortcut.app_id = ui.layout.facts->app_user_model_id;
  // Each one saved is recorded even when the next fails: an uninstall takes
  // back only what the record names.
  std::vector<std::string> places;
  std::string failures;
  for (const auto& [id, place] : {std::pair{KnownFolderId::Desktop, "sur le Bureau"},
                                  std::pair{KnownFolderId::Programs, "dans le menu Démarrer"}}) {
    const fs::path folder = FindKnownFolder(id, nullptr);
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) continue;
    const fs::path link = folder / L"Kelb 2 Vorovi.lnk";
    std::string error;
    if (!SaveShortcut(link, shortcut, error)) {
      failures += " Le raccourci " + std::string(place) + " n'a pas pu être créé : " + error;
      if (!failures.ends_with('.')) failures += '.';
      continue;
    }
    std::erase_if(made, [&](const MadeShortcut& m) { return m.link == link; });
    made.push_back({link, shortcut.target, shortcut.arguments});
    places.push_back(place);
  }
  if (places.empty()) {
    if (!failures.empty()) {
      Say(ui, failures.substr(1), Tone::Error);
    } else {
      Say(ui, "Ni le Bureau ni le menu Démarrer n'ont été trouvés : aucun raccourci n'a été créé.", Tone::Warning);
    }
    return;
  }
  const bool both = places.size() > 1;
  const std::string created =
      both ? "Raccourcis créés " + places[0] + " et " + places[1] : "Raccourci créé " + places[0];
  std::error_code ec;
  if (!WriteFileReplacing(record, ShortcutRecordText(made), ec)) {
    std::string reason = ErrorText(ec);
    if (reason.ends_with('.')) reason.pop_back();
    Say(ui, created + ", mais " + PathText(record) + " n'a pas pu être écrit (" + reason +
                ") : une désinstallation ne saura pas " + (both ? "les" : "le") + " retirer." + failures,
        Tone::Warning);
  } else if (!failures.empty()) {
    Say(ui, created + "." + failures, Tone::Warning);
  } else {
    Say(ui, created + (both ? " : ils lancent" : " : il lance") + " le jeu sans ouvrir le lanceur.");
  }
}

void RebuildGame(Ui& ui) {
  // The build takes default.xex from a check, so the recorded image is read
  // again even though it was accepted before.
  ui.iso.image = ui.settings.iso;
  ShowIsoInField(ui);
  ui.iso.check.reset();
  StartIsoCheck(ui);
  ui.page = Page::Iso;
}

void ChangeIso(Ui& ui) {
  ui.iso.image.clear();
  ShowIsoInField(ui);
  ui.iso.check.reset();
  ui.page = Page::Iso;
}

void ChooseIsoPath(Ui& ui, std::filesystem::path image) {
  ui.iso.image = std::move(image);
  ShowIsoInField(ui);
  ui.iso.check.reset();
  ui.iso.accept_untested = false;
  ui.status = {};
  StartIsoCheck(ui);
}

void DropFile(Ui& ui, const std::filesystem::path& file) {
  if (ui.page == Page::Iso && ui.kit_missing.empty()) ChooseIsoPath(ui, file);
}

std::string DiscFingerprint(const Ui& ui, const disc::IsoCheck& check) {
  char ids[64];
  std::snprintf(ids, sizeof ids, "Title ID %08X · Media ID %08X", static_cast<unsigned>(check.title_id),
                static_cast<unsigned>(check.media_id));
  return "Empreinte : default.xex SHA-1 " + check.sha1 + " · image " + std::to_string(ui.iso.image_size) +
         " octets · " + ids + " · lanceur " + kLauncherVersion + " · kit " + ui.kit_version;
}

std::filesystem::path IsoPickerStart(const Ui& ui) {
  for (const std::filesystem::path* image : {&ui.iso.image, &ui.settings.iso}) {
    std::error_code ec;
    if (!image->empty() && std::filesystem::is_directory(image->parent_path(), ec)) return image->parent_path();
  }
  for (KnownFolderId id : {KnownFolderId::Downloads, KnownFolderId::Documents}) {
    std::filesystem::path folder = FindKnownFolder(id, L"");
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(folder, ec)) return folder;
  }
  return {};
}

namespace {

// What the build page keeps of a run is for that run only: the next one
// starts without the last one's results, status line or time estimate.
void ForgetLastRun(Ui& ui) {
  ui.build.results_taken = false;
  ui.status = {};
  ui.build.remaining_shown = -1.0;
}

}  // namespace

void StartBuild(Ui& ui) {
  ForgetLastRun(ui);
  // The installed game keeps the image it was built from until a build from
  // another one succeeds (and records it): a failed or stopped one leaves it
  // playable as it was.
  Settings run = ui.settings;
  run.iso = ui.iso.image;
  ui.builder->Start(*ui.iso.check, run);
  ui.page = Page::Build;
}

void ContinueAfterDisc(Ui& ui) {
  if (DlssOffered(ui.layout) && ui.settings.dlss == DlssChoice::NotAsked) {
    ui.page = Page::Dlss;
  } else if (!MsLibsPresent(ui.layout)) {
    ui.page = Page::Microsoft;
  } else {
    StartBuild(ui);
  }
}

void StartDlssOnlyRun(Ui& ui, bool add) {
  ForgetLastRun(ui);
  ui.build.dlss_only_adds = add;
  // The run records what the game folder ends up holding, whatever it asked.
  Settings run = ui.settings;
  run.dlss = add ? DlssChoice::Yes : DlssChoice::No;
  ui.builder->StartDlssOnly(run);
  ui.page = Page::Build;
}

void CopySupportReport(Ui& ui) {
  ImGui::SetClipboardText(SupportReport(ui, ui.builder->Snapshot()).c_str());
  Say(ui, kReportCopied);
}

bool DlssOffered(const Layout& layout) {
  // A launcher built without the fingerprints of NVIDIA's files never
  // installs them: offered, they would fail the step at every build.
  return builder::DlssFilesPinned() && KitHasDlss(layout);
}

void Say(Ui& ui, std::string text, Tone tone) { ui.status = {std::move(text), tone, ui.page}; }

void AskGameFacts(Ui& ui) {
  ui.game_facts.installed = GameInstalled(ui.layout);
  ui.game_facts.kit_has_dlss = DlssOffered(ui.layout);
  ui.game_facts.dlss_installed = ui.game_facts.kit_has_dlss && DlssInstalled(ui.layout);
}
