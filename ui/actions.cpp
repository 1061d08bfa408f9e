#include "ui/actions.h"

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <system_error>

#include "builder/builder.h"
#include "config/kit.h"
#include "config/known_folders.h"
#include "config/text.h"
#include "disc/iso_check.h"
#include "imgui.h"
#include "ui/support_report.h"
#include "ui/ui.h"

void StartIsoCheck(Ui& ui) {
  // The task owns its path: the UI may clear or replace Ui::iso_path while
  // the check runs.
  try {
    ui.iso_future = std::async(std::launch::async,
                               [image = ui.iso_path]() { return disc::CheckIso(image); });
  } catch (...) {
    // No thread to run it (std::system_error): a refusal like any other, and
    // the launcher goes on.
    ui.iso_check = disc::IsoCheck{};
    ui.iso_check->message =
        "La vérification du disque n'a pas pu démarrer : " + ExceptionText(std::current_exception()) + ".";
  }
}

void ShowIsoInField(Ui& ui) {
  const std::string text = WideToUtf8(ui.iso_path.wstring());
  ui.iso_field.fill('\0');
  if (text.size() < ui.iso_field.size()) text.copy(ui.iso_field.data(), text.size());
}

void RebuildGame(Ui& ui) {
  // The build takes default.xex from a check, so the recorded image is read
  // again even though it was accepted before.
  ui.iso_path = ui.settings.iso;
  ShowIsoInField(ui);
  ui.iso_check.reset();
  StartIsoCheck(ui);
  ui.page = Page::Iso;
}

void ChangeIso(Ui& ui) {
  ui.iso_path.clear();
  ShowIsoInField(ui);
  ui.iso_check.reset();
  ui.page = Page::Iso;
}

void ChooseIsoPath(Ui& ui, std::filesystem::path image) {
  ui.iso_path = std::move(image);
  ShowIsoInField(ui);
  ui.iso_check.reset();
  ui.accept_untested = false;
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
  return "Empreinte : default.xex SHA-1 " + check.sha1 + " · image " + std::to_string(ui.iso_size) +
         " octets · " + ids + " · lanceur " + kLauncherVersion + " · kit " + ui.kit_version;
}

std::filesystem::path IsoPickerStart(const Ui& ui) {
  for (const std::filesystem::path* image : {&ui.iso_path, &ui.settings.iso}) {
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
  ui.build_results_taken = false;
  ui.status = {};
  ui.remaining_shown = -1.0;
}

}  // namespace

void StartBuild(Ui& ui) {
  ForgetLastRun(ui);
  // The installed game keeps the image it was built from until a build from
  // another one succeeds (and records it): a failed or stopped one leaves it
  // playable as it was.
  Settings run = ui.settings;
  run.iso = ui.iso_path;
  ui.builder->Start(*ui.iso_check, run);
  ui.page = Page::Build;
}

void ContinueAfterDisc(Ui& ui) {
  if (KitHasDlss(ui.layout) && ui.settings.dlss.empty()) {
    ui.page = Page::Dlss;
  } else if (!MsLibsPresent(ui.layout)) {
    ui.page = Page::Microsoft;
  } else {
    StartBuild(ui);
  }
}

void StartDlssOnlyRun(Ui& ui, bool add) {
  ForgetLastRun(ui);
  ui.dlss_only_adds = add;
  // The run records what the game folder ends up holding, whatever it asked.
  Settings run = ui.settings;
  run.dlss = add ? "yes" : "no";
  ui.builder->StartDlssOnly(run);
  ui.page = Page::Build;
}

void CopySupportReport(Ui& ui) {
  ImGui::SetClipboardText(SupportReport(ui, ui.builder->Snapshot()).c_str());
  Say(ui, kReportCopied);
}

void Say(Ui& ui, std::string text, Tone tone) { ui.status = {std::move(text), tone, ui.page}; }

void AskGameFacts(Ui& ui) {
  ui.game_facts.installed = GameInstalled(ui.layout);
  ui.game_facts.kit_has_dlss = KitHasDlss(ui.layout);
  ui.game_facts.dlss_installed = ui.game_facts.kit_has_dlss && DlssInstalled(ui.layout);
}
