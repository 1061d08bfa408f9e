#include "platform/shell.h"
#include "ui/actions.h"
#include "ui/pages.h"
#include "ui/shell_note.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

constexpr const wchar_t* kMicrosoftLicenceAddress = L"https://go.microsoft.com/fwlink/?LinkId=2086102";

}  // namespace

void PageMicrosoft(Ui& ui) {
  PageTitle(ui, "Bibliothèques Microsoft");
  Paragraph(
      "Pour compiler le jeu, il faut les bibliothèques C++ et le SDK Windows de Microsoft. Elles ne peuvent pas être "
      "fournies avec le projet : elles vont être téléchargées directement depuis les serveurs de Microsoft (environ "
      "1,5 Go), une seule fois.");
  ImGui::Spacing();
  Paragraph("Ce téléchargement est soumis à la licence de Microsoft. Lis-la avant de l'accepter :");
  ImGui::Spacing();
  if (PlainButton("Lire la licence de Microsoft")) OpenWithShell(ui, kMicrosoftLicenceAddress);
  ShellNote(ui, kMicrosoftLicenceAddress);
  ImGui::Spacing();
  ColoredParagraph(kWarning,
                   "Tu vas construire ta propre copie de Kelb 2, à partir de ton disque, sur ton PC et pour ton usage "
                   "personnel. Tu en es seul responsable ; le projet ne fournit aucun fichier du jeu.");
  ImGui::Spacing();
  Checkbox("J'ai lu la licence de Microsoft, je l'accepte, et je construis ma copie sous ma responsabilité",
           &ui.ms_consent);
  ImGui::Spacing();
  ImGui::Spacing();

  if (PrimaryButton(ui, "Lancer la construction", 0.0f, ui.ms_consent)) StartBuild(ui);
  SameLineIfFits("Retour");
  if (SecondaryButton("Retour") || BackKeyPressed()) ui.page = Page::Iso;
}
