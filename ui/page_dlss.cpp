#include <string>

#include "builder/dlss_files.h"
#include "config/layout.h"
#include "platform/shell.h"
#include "ui/dlss_choice.h"
#include "ui/pages.h"
#include "ui/shell_note.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

// The licence at the very revision the build downloads, so what the user
// accepts is what they get.
std::wstring NvidiaLicenceAddress() {
  return L"https://github.com/NVIDIA/DLSS/blob/" + Utf8ToWide(builder::kDlssCommit) + L"/LICENSE.txt";
}

// The way to decline: before a build, going on without it; on the installed
// game, removing it when it is there, else simply going back.
const char* DeclineButton(const Ui& ui) {
  if (!ui.build.dlss_only) return "Continuer sans DLSS";
  return ui.game_facts.dlss_installed ? "Retirer DLSS" : nullptr;
}

}  // namespace

void PageDlss(Ui& ui) {
  PageTitle(ui, "NVIDIA DLSS (facultatif)");
  const char* decline = DeclineButton(ui);
  Paragraph(std::string("Sur les cartes NVIDIA GeForce RTX, NVIDIA DLSS lisse les bords de l'image (mode DLAA), à "
                        "activer ensuite dans le menu du jeu (F10, onglet Upscaling). Les autres cartes n'en ont pas "
                        "besoin : choisis « ") +
            (decline ? decline : "Retour") + " ».");
  ImGui::Spacing();
  Paragraph(
      "Les fichiers de NVIDIA ne sont pas fournis avec le projet : ils sont téléchargés depuis le dépôt officiel de "
      "NVIDIA (environ 60 Mo), puis vérifiés. Ils sont soumis à la licence de NVIDIA, et non à celle du projet. "
      "Lis-la avant de l'accepter :");
  ImGui::Spacing();
  if (PlainButton("Lire la licence de NVIDIA")) OpenWithShell(ui, NvidiaLicenceAddress());
  ShellNote(ui, NvidiaLicenceAddress());
  ImGui::Spacing();
  Checkbox("J'ai lu la licence de NVIDIA (NVIDIA RTX SDKs License) et je l'accepte", &ui.nvidia_consent);
  ImGui::Spacing();
  ImGui::Spacing();

  if (PrimaryButton(ui, ui.build.dlss_only ? "Installer DLSS" : "Installer DLSS et continuer", 0.0f, ui.nvidia_consent)) {
    ChooseDlss(ui, true);
  }
  if (decline) {
    SameLineIfFits(decline);
    // Declining needs no consent.
    if (SecondaryButton(decline)) ChooseDlss(ui, false);
  }
  SameLineIfFits("Retour");
  if (SecondaryButton("Retour") || BackKeyPressed()) ui.page = ui.build.dlss_only ? Page::Home : Page::Iso;

  ImGui::Spacing();
  ColoredParagraph(kSecondaryText, "NVIDIA, GeForce RTX et DLSS sont des marques de NVIDIA Corporation.");
}
