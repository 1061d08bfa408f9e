// "Désinstaller le jeu": what goes and what stays, with their sizes, before
// anything is removed; afterwards the launcher is back on the disc page.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <future>
#include <string>

#include "builder/builder.h"
#include "builder/failure_advice.h"
#include "builder/uninstall.h"
#include "config/text.h"
#include "ui/actions.h"
#include "ui/pages.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

std::string ScreenPath(const std::filesystem::path& path) { return WideToUtf8(path.wstring()); }

void Item(const std::string& what, std::uint64_t bytes) {
  ColoredText(kSecondaryText, "• " + what + " (" + FormatSize(bytes) + ")");
}

void Items(const std::vector<builder::UninstallItem>& items) {
  for (const builder::UninstallItem& item : items) Item(ScreenPath(item.path), item.bytes);
}

// The game's files come first. When the user keeps files of their own in the
// game folder, the folder itself stays: the line says what goes from it.
void RemovedItems(const builder::UninstallPlan& plan, const std::filesystem::path& game) {
  for (const builder::UninstallItem& item : plan.removed) {
    const bool folder_stays =
        item.path == game && std::any_of(plan.kept.begin(), plan.kept.end(),
                                         [&](const builder::UninstallItem& kept) { return InsideFolder(kept.path, game); });
    Item(folder_stays ? "Les fichiers du jeu dans " + ScreenPath(game) : ScreenPath(item.path), item.bytes);
  }
}

bool Keeps(const builder::UninstallPlan& plan, const std::filesystem::path& path) {
  for (const builder::UninstallItem& item : plan.kept) {
    if (item.path == path) return true;
  }
  return false;
}

// Off the frame: removing the build folder and the Microsoft libraries is
// tens of thousands of files, and the window must not freeze meanwhile.
void StartUninstall(Ui& ui) {
  try {
    ui.uninstall.running = std::async(std::launch::async, [layout = ui.layout, choices = ui.uninstall.choices] {
      try {
        return builder::Uninstall(layout, choices);
      } catch (...) {
        return builder::UninstallResult{false, false, "La désinstallation s'est arrêtée sur une erreur imprévue (" +
                                                          ExceptionText(std::current_exception()) +
                                                          "). Ouvre à nouveau cette page pour voir ce qui reste."};
      }
    });
  } catch (const std::system_error& error) {
    Say(ui, "La désinstallation n'a pas pu commencer (" + ErrorText(error.code()) + ").", Tone::Error);
  }
}

void FinishUninstall(Ui& ui) {
  const builder::UninstallResult result = ui.uninstall.running.get();
  ui.uninstall.plan.reset();
  if (!result.done) {
    Say(ui, result.message, Tone::Error);
    return;
  }
  AskGameFacts(ui);
  // The next game comes from a disc image, as on a first run.
  ui.iso.image.clear();
  ShowIsoInField(ui);
  ui.iso.check.reset();
  ui.page = Page::Iso;
  Say(ui, result.message, result.complete ? Tone::Note : Tone::Warning);
}

// Back to the ready page. Leaving an unfinished uninstall calls it off (the
// next start no longer opens on it); with part of the game gone, the disc
// page comes next, as after an uninstall.
void LeaveUninstall(Ui& ui, const builder::UninstallPlan& plan) {
  if (plan.unfinished) {
    builder::ForgetUnfinishedUninstall(ui.layout);
    AskGameFacts(ui);
    if (!ui.game_facts.installed) {
      ui.page = Page::Iso;
      return;
    }
  }
  ui.page = Page::Home;
}

}  // namespace

bool UninstallUnderWay(const Ui& ui) {
  return ui.uninstall.running.valid() && ui.uninstall.running.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void PageUninstall(Ui& ui) {
  if (ui.uninstall.running.valid() && !UninstallUnderWay(ui)) {
    FinishUninstall(ui);
    if (ui.uninstall.close_after) ui.close_now = true;
    if (ui.page != Page::Uninstall) return;
  }
  const bool busy = UninstallUnderWay(ui);
  // Sizes are measured when the page opens and when a choice changes, not per
  // frame; the plan stays as it was while the uninstall runs.
  if (!ui.uninstall.plan) ui.uninstall.plan = builder::PlanUninstall(ui.layout, ui.uninstall.choices);
  const builder::UninstallPlan& plan = *ui.uninstall.plan;
  bool replan = false;

  PageTitle(ui, "Désinstaller le jeu");
  if (!plan.installed && !plan.unfinished) {
    ColoredParagraph(kWarning, "Aucune installation du jeu n'a été trouvée dans " + ScreenPath(ui.layout.game) + ".");
  } else {
    Paragraph("Seront supprimés (" + FormatSize(plan.removed_bytes) + " en tout) :");
    RemovedItems(plan, ui.layout.game);
    ImGui::Spacing();
    Paragraph("Seront gardés :");
    Items(plan.kept);
    ImGui::Spacing();
    builder::UninstallChoices& choices = ui.uninstall.choices;
    ImGui::BeginDisabled(busy);
    bool changed = Checkbox("Garder les bibliothèques Microsoft, pour reconstruire le jeu plus tard sans les "
                            "télécharger à nouveau",
                            &choices.keep_ms_libraries);
    if (plan.cache_removable) {
      changed = Checkbox("Supprimer aussi le cache du jeu", &choices.remove_cache) || changed;
    } else {
      choices.remove_cache = false;
      if (Keeps(plan, ui.layout.cache)) {
        ColoredParagraph(kSecondaryText, "Le cache est dans un dossier que tu as choisi : le lanceur le garde. "
                                         "Supprime-le toi-même s'il ne sert qu'au jeu.");
      }
    }
    ImGui::EndDisabled();
    // Measured again on the next frame; this one still draws the plan it began with.
    replan = changed;
  }

  ImGui::Spacing();
  // Nothing is removed under a running build, which writes into the same folders.
  const bool can = (plan.installed || plan.unfinished) && !ui.builder->running && !busy;
  ImGui::BeginDisabled(!can);
  const bool uninstall = plan.unfinished ? PrimaryButton(ui, "Terminer la désinstallation")
                                         : SecondaryButton("Désinstaller");
  ImGui::EndDisabled();
  SameLineIfFits("Retour");
  ImGui::BeginDisabled(busy);
  const bool back = (SecondaryButton("Retour") || BackKeyPressed()) && !busy;
  ImGui::EndDisabled();
  if (busy) {
    ColoredParagraph(kSecondaryText, ui.uninstall.close_after
                                         ? "Désinstallation en cours… Le lanceur se fermera dès qu'elle sera finie."
                                         : "Désinstallation en cours…");
  }
  StatusParagraph(ui);
  if (replan) ui.uninstall.plan.reset();
  if (uninstall && can) {
    StartUninstall(ui);
  } else if (back) {
    LeaveUninstall(ui, plan);
  }
}
