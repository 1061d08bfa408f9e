#include <chrono>
#include <exception>
#include <future>
#include <string>
#include <system_error>

#include "config/kit.h"
#include "config/layout.h"
#include "config/text.h"
#include "disc/iso_check.h"
#include "platform/shell.h"
#include "ui/actions.h"
#include "ui/chooser.h"
#include "ui/pages.h"
#include "ui/support_report.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

void ChooseIso(Ui& ui) {
  if (UseBuiltInChooser(ui)) {
    OpenChooser(ui, ChooserTarget::DiscImage);
    return;
  }
  std::filesystem::path chosen = PickIsoFile(ui.hwnd, IsoPickerStart(ui));
  if (!chosen.empty()) ChooseIsoPath(ui, std::move(chosen));
}

// A path typed or pasted, as Explorer's "Copy as path" gives it: in quotes.
void UseTypedPath(Ui& ui) {
  std::string_view text(ui.iso.field.data());
  while (!text.empty() && (text.front() == ' ' || text.front() == '"')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '"')) text.remove_suffix(1);
  if (!text.empty()) ChooseIsoPath(ui, PathFromUtf8(text));
}

void PathField(Ui& ui) {
  ImGui::SetNextItemWidth(-1.0f);
  if (ImGui::InputTextWithHint("##chemin", "… ou colle ici le chemin de l'ISO, puis Entrée", ui.iso.field.data(),
                               ui.iso.field.size(), ImGuiInputTextFlags_EnterReturnsTrue)) {
    UseTypedPath(ui);
  }
  NoteTextField();
}

void GoBack(Ui& ui) {
  ui.page = !ui.settings.iso.empty() && GameInstalled(ui.layout) ? Page::Home : Page::Folders;
}

// Takes a finished check's result without ever waiting for one still running;
// true when it took one for the chosen image.
bool CollectIsoCheck(Ui& ui) {
  if (!ui.iso.checking.valid() ||
      ui.iso.checking.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    return false;
  }
  disc::IsoCheck check;
  try {
    check = ui.iso.checking.get();
  } catch (...) {
    // CheckIso reports its refusals itself; whatever still escapes it must
    // not end the launcher, and is a refusal like any other.
    check = disc::IsoCheck{};
    check.message = "La lecture du disque a échoué : " + ExceptionText(std::current_exception()) + ".";
  }
  // "Changer d'ISO" on the ready page leaves a running check behind; its
  // verdict is for an image no longer chosen, and "Continuer" would build
  // from it with no image recorded.
  if (ui.iso.image.empty()) return false;
  ui.iso.check = std::move(check);
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(ui.iso.image, ec);
  ui.iso.image_size = ec ? 0 : size;
  return true;
}

// The grade in a word or two and what to do next, around the check's own
// words.
struct Grade {
  const char* word;
  ImVec4 color;
  std::string next;
};

Grade GradeOf(const Ui& ui, const disc::IsoCheck& check, const std::filesystem::path& image) {
  const Game& game = *ui.layout.facts;
  if (check.ok && FindTestedDisc(game, check.sha1)) {
    return {"Version testée", kSuccess, "Tout est prêt pour la construction."};
  }
  if (check.ok) {
    // The verdict above already says what may go wrong.
    return {"Version non testée", kWarning,
            "La version testée est " + std::string(game.tested_discs[0].label) + "."};
  }
  if (check.is_xex) {
    return {"Pas Kelb 2", kError,
            "Cette image contient un autre jeu Xbox 360 : choisis l'image de ton disque de Kelb 2."};
  }
  if (check.file_missing) {
    return {"Fichier introuvable", kError,
            "Aucun fichier n'existe à ce chemin : " + WideToUtf8(image.wstring()) +
                ". Vérifie-le (une lettre de lecteur, un nom), ou choisis l'image avec « Choisir l'ISO… »."};
  }
  if (check.cut_short) {
    return {"Image incomplète", kError,
            "Le fichier s'arrête avant la fin du disque : sa copie a sans doute été interrompue. Copie le disque à "
            "nouveau, en entier (7 à 8 Go d'habitude)."};
  }
  return {"Image illisible", kError,
          "Une image de disque Xbox 360 est un fichier .iso copié en entier depuis le disque (7 à 8 Go "
          "d'habitude) : vérifie que c'est bien celui-là, ou copie le disque à nouveau."};
}

void FingerprintLine(Ui& ui, const disc::IsoCheck& check) {
  if (check.sha1.empty()) return;
  const std::string text = DiscFingerprint(ui, check);
  // On screen, a name stays with its value ("Title ID 4D5307E6"); the copy
  // keeps plain spaces.
  std::string shown = text;
  for (const char* name : {"Title ID ", "Media ID "}) {
    const std::size_t at = shown.find(name);
    if (at == std::string::npos) continue;
    shown.replace(at + 5, 1, "\u00A0");
    shown.replace(shown.find(' ', at + 7), 1, "\u00A0");
  }
  ColoredParagraph(kSecondaryText, shown);
  if (PlainButton("Copier l'empreinte")) {
    ImGui::SetClipboardText(text.c_str());
    Say(ui, kFingerprintCopied);
  }
  if (ui.status.text == kFingerprintCopied) StatusParagraph(ui);
}

void Continue(Ui& ui) {
  ui.layout = MakeLayout(ui.root, ui.settings, *ui.layout.facts);
  ui.build.dlss_only = false;
  ContinueAfterDisc(ui);
}

void Verdict(Ui& ui) {
  const disc::IsoCheck& check = *ui.iso.check;
  const Grade grade = GradeOf(ui, check, ui.iso.image);
  ImGui::PushFont(ui.bold_font, ui.font_size * 1.05f);
  ColoredText(grade.color, grade.word);
  ImGui::PopFont();
  if (!check.ok) {
    ColoredParagraph(kError, check.message);
    Paragraph(grade.next);
    FingerprintLine(ui, check);
    return;
  }
  const TestedDisc* tested = FindTestedDisc(*ui.layout.facts, check.sha1);
  if (tested) {
    // The label has a colon of its own ("Vallor : Kelb 2"): in quotes, it reads as one name.
    ColoredParagraph(kSuccess, "Version reconnue : « " + std::string(tested->label) + " »");
  } else {
    ColoredParagraph(kWarning, "C'est bien Kelb 2, mais cette version n'a pas encore été testée (empreinte " +
                                   check.sha1.substr(0, 12) +
                                   "…). La construction peut échouer, et pour jouer à deux il faut la même version.");
    Checkbox("Continuer quand même", &ui.iso.accept_untested);
  }
  Paragraph(grade.next);
  FingerprintLine(ui, check);
  ImGui::Spacing();
  ImGui::Spacing();
  if (PrimaryButton(ui, "Continuer", 0.0f, tested || ui.iso.accept_untested)) Continue(ui);
}

}  // namespace

void PageIso(Ui& ui) {
  PageTitle(ui, "Ton exemplaire de Kelb 2");
  Paragraph(
      "Le jeu est construit sur ton PC à partir de TON disque Xbox 360 : aucun fichier du jeu n'est fourni. "
      "Choisis l'image ISO de ton disque. Elle n'est ni modifiée ni copiée, et le jeu la lira directement.");
  ImGui::Spacing();
  // What sent the user here (a missing image, an uninstall); the copied
  // fingerprint's note shows beside its button.
  if (!ui.status.text.empty() && ui.status.text != kFingerprintCopied) {
    StatusParagraph(ui);
    ImGui::Spacing();
  }

  // Choosing is what the page is for until an image is accepted; then going
  // on is, and "Continuer" below is the primary button.
  const bool accepted = ui.iso.check && ui.iso.check->ok;
  if (accepted ? SecondaryButton("Choisir l'ISO…") : PrimaryButton(ui, "Choisir l'ISO…")) ChooseIso(ui);
  const ImGuiID picker = ImGui::GetItemID();
  if (!UseBuiltInChooser(ui)) {
    SameLineIfFits("Parcourir dans le lanceur");
    if (SecondaryButton("Parcourir dans le lanceur")) OpenChooser(ui, ChooserTarget::DiscImage);
  }
  SameLineIfFits("Retour");
  if (SecondaryButton("Retour") || BackKeyPressed()) GoBack(ui);
  const ImGuiID back = ImGui::GetItemID();
  // The chosen image's path is in the field, where it can be put right.
  PathField(ui);

  // A check that ends moves the focus on, however long it took: to
  // "Continuer" when the image is accepted (the button claims it as it
  // draws), else back to the picker. While it runs only the picker, "Retour"
  // and the field show: a user who went to "Retour" keeps it there.
  const bool move_focus = CollectIsoCheck(ui) && FocusedItem() != back;
  if (move_focus) {
    ui.focus_pending = true;
    ui.focus_target = 0;
  }
  ImGui::Spacing();
  if (ui.iso.checking.valid()) {
    ColoredText(kSecondaryText, "Lecture du disque…");
    return;
  }
  if (ui.iso.check) Verdict(ui);
  if (move_focus && ui.focus_target == 0) ui.focus_target = picker;
}
