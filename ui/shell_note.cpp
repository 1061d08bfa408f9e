#include "ui/shell_note.h"

#include <algorithm>

#include "config/text.h"
#include "imgui.h"
#include "platform/shell.h"
#include "ui/ui.h"
#include "ui/widgets.h"

void OpenWithShell(Ui& ui, const std::wstring& target) {
  ui.opened_target = target;
  ui.open_failed = !ShellOpen(target);
}

void ShellNote(Ui& ui, const std::wstring& target) {
  if (ui.opened_target != target) return;
  ColoredParagraph(ui.open_failed ? kWarning : kSecondaryText,
                   ui.open_failed ? "Windows n'a pas pu l'ouvrir ici. Copie l'adresse pour l'ouvrir ailleurs :"
                                  : "Si rien ne s'ouvre, copie l'adresse pour l'ouvrir ailleurs :");
  std::string text = WideToUtf8(target);
  ImGui::PushID(text.c_str());
  // Read-only, yet a field: the text can be selected and copied by hand too.
  const float copy_width = ImGui::CalcTextSize("Copier").x + 3.0f * ImGui::GetStyle().FramePadding.x;
  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - copy_width, ImGui::GetFontSize() * 4.0f));
  ImGui::InputText("##cible", text.data(), text.size() + 1, ImGuiInputTextFlags_ReadOnly);
  NoteAction();
  SameLineIfFits("Copier");
  if (PlainButton("Copier")) ImGui::SetClipboardText(text.c_str());
  ImGui::PopID();
}
