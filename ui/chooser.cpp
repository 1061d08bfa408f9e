#include "ui/chooser.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <utility>

#include "config/known_folders.h"
#include "config/text.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "ui/actions.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;

namespace {

// The list keeps at least this many rows in sight, however small the window
// (at 640×480 three rows leave room for the hint line below).
constexpr int kMinimumRows = 3;

bool ChoosesFolder(const Chooser& c) {
  return c.target == ChooserTarget::GameFolder || c.target == ChooserTarget::CacheFolder;
}

const char* TitleOf(ChooserTarget target) {
  switch (target) {
    case ChooserTarget::GameFolder:
      return "Choisir le dossier du jeu";
    case ChooserTarget::CacheFolder:
      return "Choisir le dossier du cache";
    default:
      return "Choisir l'image de ton disque";
  }
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  const auto key = [](const fs::path& p) {
    std::wstring text = p.lexically_normal().wstring();
    while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    return UpperForCompare(text);
  };
  return key(a) == key(b);
}

int RowCount(const Chooser& c) { return static_cast<int>(c.folder.empty() ? c.places.size() : c.shown.size()); }

const FolderEntry& EntryAt(const Chooser& c, int row) {
  return c.listing.entries[c.shown[static_cast<std::size_t>(row)]];
}

// Computed when a folder is entered or the filter changes: the list then
// only indexes it, however many entries the folder has.
void Filter(Chooser& c) {
  c.shown.clear();
  for (std::size_t n = 0; n < c.listing.entries.size(); ++n) {
    const FolderEntry& entry = c.listing.entries[n];
    const bool keep = ChoosesFolder(c) ? entry.folder : entry.folder || c.all_files || IsDiscImageName(entry.name);
    if (keep) c.shown.push_back(n);
  }
}

// The row of `name` in the folder shown, for the focus to land where the
// user came from; 0 when it is not there.
int RowOfName(const Chooser& c, const std::wstring& name) {
  for (int row = 0; row < RowCount(c); ++row) {
    if (UpperForCompare(EntryAt(c, row).name) == UpperForCompare(name)) return row;
  }
  return 0;
}

void FocusFirst(Chooser& c, int row) {
  c.focus_row = RowCount(c) > 0 ? row : -1;
  c.focus_action = RowCount(c) == 0;
}

// The one place a folder is read: as it is entered.
void Enter(Chooser& c, fs::path folder, const std::wstring& focus_on = {}) {
  c.folder = std::move(folder);
  c.listing = ListFolder(c.folder);
  c.naming = false;
  c.message.clear();
  Filter(c);
  FocusFirst(c, focus_on.empty() ? 0 : RowOfName(c, focus_on));
}

// `focus_on` by value: it is often the folder being left.
void ShowPlaces(Chooser& c, fs::path focus_on = {}) {
  c.folder.clear();
  c.listing = {};
  c.shown.clear();
  c.naming = false;
  c.message.clear();
  int row = 0;
  for (std::size_t n = 0; n < c.places.size(); ++n) {
    if (!focus_on.empty() && SameFolder(c.places[n].path, focus_on)) {
      row = static_cast<int>(n);
      break;
    }
  }
  FocusFirst(c, row);
}

// DrawUi gives the page its focus back on the next frame.
void Close(Ui& ui) { ui.chooser = Chooser{}; }

// One level up: from a place back to the places (the way the user came, not
// the place's parent, which may be far from anything they know), from a
// drive's root too, and from the places out of the chooser.
void Up(Ui& ui) {
  Chooser& c = ui.chooser;
  if (c.naming) {
    c.naming = false;
    c.focus_action = true;
    return;
  }
  if (c.folder.empty()) {
    Close(ui);
    return;
  }
  const bool is_place = std::any_of(c.places.begin(), c.places.end(),
                                    [&](const Place& place) { return SameFolder(place.path, c.folder); });
  const fs::path parent = c.folder.parent_path();
  if (is_place || parent.empty() || SameFolder(parent, c.folder)) {
    ShowPlaces(c, c.folder);
    return;
  }
  Enter(c, parent, c.folder.filename().wstring());
}

void Choose(Ui& ui, fs::path chosen) {
  switch (ui.chooser.target) {
    case ChooserTarget::DiscImage:
      ChooseIsoPath(ui, std::move(chosen));
      break;
    case ChooserTarget::GameFolder:
      ui.settings.game_dir = std::move(chosen);
      break;
    case ChooserTarget::CacheFolder:
      ui.settings.cache_dir = std::move(chosen);
      break;
    case ChooserTarget::None:
      break;
  }
  Close(ui);
}

void Activate(Ui& ui, int row) {
  Chooser& c = ui.chooser;
  if (c.folder.empty()) {
    Enter(c, c.places[static_cast<std::size_t>(row)].path);
    return;
  }
  const FolderEntry& entry = EntryAt(c, row);
  if (entry.folder) {
    Enter(c, c.folder / entry.name);
  } else if (c.target == ChooserTarget::DiscImage) {
    Choose(ui, c.folder / entry.name);
  }
}

void MakeFolder(Chooser& c) {
  std::string_view name(c.new_name.data());
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.remove_suffix(1);
  if (name.empty()) {
    c.message = "Donne un nom au dossier.";
    return;
  }
  if (name.find_first_of("\\/:*?\"<>|") != std::string_view::npos) {
    c.message = "Un nom de dossier ne peut pas contenir \\ / : * ? \" < > |";
    return;
  }
  const fs::path made = c.folder / PathFromUtf8(name);
  std::error_code ec;
  fs::create_directory(made, ec);
  if (ec) {
    c.message = "Le dossier n'a pas pu être créé : " + ErrorText(ec) + ".";
    return;
  }
  // An existing folder of that name is opened as if just made.
  Enter(c, made);
  c.new_name = {};
  c.focus_row = -1;
  c.focus_action = true;
}

// The focus, and the pad's frame, on the item just drawn, from this frame on.
void FocusItemNow() {
  ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
  ImGui::SetNavCursorVisible(true);
  ImGui::ScrollToItem(ImGuiScrollFlags_KeepVisibleEdgeY);
}

// A letter typed outside a field: the next name starting with it, after the
// focused row, from the top again after the last.
void JumpToLetter(Chooser& c) {
  const int count = RowCount(c);
  if (count == 0) return;
  for (const ImWchar typed : ImGui::GetIO().InputQueueCharacters) {
    if (typed <= L' ') continue;
    const int from = std::clamp(c.focus_row >= 0 ? c.focus_row : c.current_row, 0, count - 1);
    for (int step = 1; step <= count; ++step) {
      const int row = (from + step) % count;
      const std::wstring name =
          c.folder.empty() ? Utf8ToWide(c.places[static_cast<std::size_t>(row)].name) : EntryAt(c, row).name;
      if (StartsWithLetter(name, static_cast<wchar_t>(typed))) {
        c.focus_row = row;
        break;
      }
    }
  }
}

void HandleKeys(Ui& ui) {
  // A field being typed in keeps its keys.
  if (ImGui::IsAnyItemActive()) return;
  Chooser& c = ui.chooser;
  if (ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
    Close(ui);
    return;
  }
  if (ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false) || ImGui::IsKeyPressed(ImGuiKey_Backspace, false)) {
    Up(ui);
    return;
  }
  const bool switch_filter =
      ImGui::IsKeyPressed(ImGuiKey_GamepadFaceLeft, false) || ImGui::IsKeyPressed(ImGuiKey_GamepadFaceUp, false);
  if (switch_filter && c.target == ChooserTarget::DiscImage && !c.folder.empty()) {
    c.all_files = !c.all_files;
    Filter(c);
    FocusFirst(c, 0);
    return;
  }
  JumpToLetter(c);
}

std::string PlaceDetail(const Place& place) {
  if (place.kind != PlaceKind::Drive) return place.where;
  if (!place.ready) return "pas de disque";
  return FormatGigabytes(place.free_bytes) + " libres";
}

// The buttons above the list. The first one drawn takes the focus when the
// list has no row to take it.
void Actions(Ui& ui) {
  Chooser& c = ui.chooser;
  bool first = true;
  const auto focus_if_first = [&] {
    if (first && c.focus_action) {
      FocusItemNow();
      c.focus_action = false;
    }
    first = false;
  };
  const bool inside = !c.folder.empty();
  if (ChoosesFolder(c) && inside) {
    if (PrimaryButton(ui, "Choisir ce dossier")) {
      Choose(ui, c.folder);
      return;
    }
    focus_if_first();
    SameLineIfFits("Nouveau dossier");
    if (SecondaryButton("Nouveau dossier")) {
      c.naming = true;
      c.name_needs_focus = true;
      c.message.clear();
    }
  }
  if (c.target == ChooserTarget::DiscImage && inside) {
    const char* filter = c.all_files ? "Afficher : tous les fichiers###filtre" : "Afficher : images disque###filtre";
    if (SecondaryButton(filter)) {
      c.all_files = !c.all_files;
      Filter(c);
    }
    focus_if_first();
  }
  if (inside) {
    if (!first) SameLineIfFits("Remonter");
    if (SecondaryButton("Remonter")) {
      Up(ui);
      return;
    }
    focus_if_first();
  }
  if (!first) SameLineIfFits("Annuler");
  if (SecondaryButton("Annuler")) {
    Close(ui);
    return;
  }
  focus_if_first();
}

void NameField(Chooser& c) {
  ImGui::Spacing();
  ImGui::TextUnformatted("Nom du nouveau dossier :");
  if (c.name_needs_focus) {
    ImGui::SetKeyboardFocusHere();
    c.name_needs_focus = false;
  }
  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x * 0.5f, 12.0f * ImGui::GetFontSize()));
  const bool entered =
      ImGui::InputText("##nouveau", c.new_name.data(), c.new_name.size(), ImGuiInputTextFlags_EnterReturnsTrue);
  NoteTextField();
  ImGui::SameLine();
  if (SecondaryButton("Créer") || entered) MakeFolder(c);
}

// A text too wide for `width` loses its beginning, marked by "…": the end of
// a path is what tells one place from another.
std::string KeepEnd(const std::string& text, float width) {
  if (ImGui::CalcTextSize(text.c_str()).x <= width) return text;
  for (std::size_t cut = 1; cut < text.size(); ++cut) {
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) continue;  // inside a character
    const std::string shown = "…" + text.substr(cut);
    if (ImGui::CalcTextSize(shown.c_str()).x <= width) return shown;
  }
  return "…";
}

// A text too wide for `width` loses its end, marked by "…".
std::string KeepStart(const std::string& text, float width) {
  if (ImGui::CalcTextSize(text.c_str()).x <= width) return text;
  const float room = std::max(width - ImGui::CalcTextSize("…").x, 0.0f);
  const char* fits_to = text.c_str();
  ImGui::GetFont()->CalcTextSizeA(ImGui::GetFontSize(), room, 0.0f, text.c_str(), text.c_str() + text.size(), &fits_to);
  std::string shown(text.c_str(), fits_to);
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown + "…";
}

// One line: the name, then its size and date, or the place's path; every
// text centred in the row's height and kept off its edges, a name too long
// for its room ending in "…".
bool Row(const std::string& name, const std::string& detail, const std::string& date, float row_height) {
  const float width = ImGui::GetContentRegionAvail().x;
  // The name stays the row's label (what a screen reader or a test reads)
  // but is drawn below, placed as the other texts are.
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
  const bool pressed =
      ImGui::Selectable((name + "###ligne").c_str(), false, ImGuiSelectableFlags_None, ImVec2(0.0f, row_height));
  NoteAction();
  ImGui::PopStyleColor();
  // The item's rectangle, which the library stretches over the spacing
  // around the row: what is drawn as the row when it is hovered or focused.
  const ImVec2 start = ImGui::GetItemRectMin();
  const ImVec2 end = ImGui::GetItemRectMax();
  const float pad = ImGui::GetStyle().FramePadding.x;
  const float left = start.x + pad;
  const float right = start.x + width - pad;
  const float text_y = std::floor(0.5f * (start.y + end.y - ImGui::GetFontSize()));
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImU32 secondary = ImGui::GetColorU32(kSecondaryText);
  const float date_x = right - ImGui::CalcTextSize("00/00/0000 00:00").x;
  const float detail_right = date.empty() ? right : date_x - ImGui::GetFontSize();
  float name_right = detail_right;
  if (!detail.empty()) {
    const std::string shown = KeepEnd(detail, detail_right - (left + width * 0.45f));
    const float x = detail_right - ImGui::CalcTextSize(shown.c_str()).x;
    draw->AddText(ImVec2(x, text_y), secondary, shown.c_str());
    name_right = x - ImGui::GetFontSize();
  }
  draw->AddText(ImVec2(left, text_y), ImGui::GetColorU32(ImGuiCol_Text), KeepStart(name, name_right - left).c_str());
  if (!date.empty()) draw->AddText(ImVec2(date_x, text_y), secondary, date.c_str());
  return pressed;
}

void Rows(Ui& ui) {
  Chooser& c = ui.chooser;
  const int count = RowCount(c);
  const float row_height = ImGui::GetFrameHeight();
  int activated = -1;
  ImGuiListClipper clipper;
  clipper.Begin(count, row_height + ImGui::GetStyle().ItemSpacing.y);
  if (c.focus_row >= 0 && c.focus_row < count) clipper.IncludeItemByIndex(c.focus_row);
  while (clipper.Step()) {
    for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
      ImGui::PushID(row);
      bool pressed = false;
      if (c.folder.empty()) {
        const Place& place = c.places[static_cast<std::size_t>(row)];
        pressed = Row(place.name, PlaceDetail(place), {}, row_height);
      } else {
        const FolderEntry& entry = EntryAt(c, row);
        pressed =
            Row(entry.label, entry.folder ? "dossier" : FormatSize(entry.size), FormatDate(entry.modified), row_height);
      }
      if (ImGui::IsItemFocused()) c.current_row = row;
      if (row == c.focus_row) {
        FocusItemNow();
        c.current_row = row;
        c.focus_row = -1;
      }
      ImGui::PopID();
      if (pressed) activated = row;
    }
  }
  clipper.End();
  if (activated >= 0) Activate(ui, activated);
}

// Where the rows would be: what is wrong with the folder, or why it shows nothing.
bool EmptyListNote(const Chooser& c) {
  if (c.folder.empty()) {
    if (!c.places.empty()) return false;
    ColoredParagraph(kSecondaryText, "Aucun emplacement trouvé.");
    return true;
  }
  if (!c.listing.error.empty()) {
    ColoredParagraph(kError, c.listing.error);
    return true;
  }
  if (!c.shown.empty()) return false;
  if (ChoosesFolder(c) || c.listing.entries.empty()) {
    ColoredParagraph(kSecondaryText, ChoosesFolder(c) ? "Aucun sous-dossier." : "Ce dossier est vide.");
  } else {
    ColoredParagraph(kSecondaryText, "Aucune image disque (.iso) ici. « Afficher » montre tous les fichiers.");
  }
  return true;
}

std::string HintText(const Ui& ui) {
  const Chooser& c = ui.chooser;
  const bool pad = (ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad) != 0;
  std::string text;
  if (c.naming) {
    text = pad ? "Manette : Steam + X ouvre le clavier de Steam · Entrée pour créer · B pour annuler"
               : "Entrée pour créer le dossier · Échap puis Retour arrière pour annuler";
  } else if (pad) {
    text = "Manette : A pour ouvrir ou choisir · B pour remonter";
    if (c.target == ChooserTarget::DiscImage) text += " · X ou Y : images disque ou tous les fichiers";
  } else {
    text =
        "Entrée pour ouvrir ou choisir · Retour arrière pour remonter · Échap pour fermer · une lettre pour aller "
        "au nom";
  }
  return text;
}

}  // namespace

bool UseBuiltInChooser(const Ui& ui) { return ui.game_mode || ui.pad_last_used; }

void NoteInputDevice(Ui& ui) {
  for (int key = ImGuiKey_Gamepad_BEGIN; key < ImGuiKey_Gamepad_END; ++key) {
    if (ImGui::IsKeyPressed(static_cast<ImGuiKey>(key), false)) {
      ui.pad_last_used = true;
      return;
    }
  }
  for (int key = ImGuiKey_Keyboard_BEGIN; key < ImGuiKey_Keyboard_END; ++key) {
    if (ImGui::IsKeyPressed(static_cast<ImGuiKey>(key), false)) {
      ui.pad_last_used = false;
      return;
    }
  }
  for (int button = 0; button < ImGuiMouseButton_COUNT; ++button) {
    if (ImGui::IsMouseClicked(button)) ui.pad_last_used = false;
  }
}

void OpenChooser(Ui& ui, ChooserTarget target) {
  Chooser c;
  c.target = target;
  PlaceSources sources = FindPlaceSources();
  const fs::path& image = ui.iso.image.empty() ? ui.settings.iso : ui.iso.image;
  if (!image.empty()) sources.last_image_folder = image.parent_path();
  sources.downloads = FindKnownFolder(KnownFolderId::Downloads, nullptr);
  sources.desktop = FindKnownFolder(KnownFolderId::Desktop, nullptr);
  sources.documents = FindKnownFolder(KnownFolderId::Documents, nullptr);
  c.places = MakePlaces(sources);
  c.linux_root = sources.linux_root;
  ShowPlaces(c);
  ui.chooser = std::move(c);
  // The chooser gives the focus itself, row by row.
  ui.focus_pending = false;
}

void DrawChooser(Ui& ui) {
  HandleKeys(ui);
  if (ui.chooser.target == ChooserTarget::None) return;
  Chooser& c = ui.chooser;
  PageTitle(ui, TitleOf(c.target));
  ColoredText(kSecondaryText, c.folder.empty() ? std::string("Emplacements") : ShownPath(c.folder, c.linux_root));
  ImGui::Spacing();
  Actions(ui);
  if (ui.chooser.target == ChooserTarget::None) return;
  if (c.naming) NameField(c);
  if (!c.message.empty()) ColoredParagraph(kError, c.message);
  ImGui::Spacing();

  // The hint line, wrapped as it will be drawn, stays below the list in sight.
  const std::string hint = HintText(ui);
  const float hint_height = ImGui::CalcTextSize(hint.c_str(), nullptr, false, ImGui::GetContentRegionAvail().x).y +
                            2.0f * ImGui::GetStyle().ItemSpacing.y;
  const float rows_height = kMinimumRows * (ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y);
  const float height = std::max(ImGui::GetContentRegionAvail().y - hint_height, rows_height);
  // Flattened: the pad moves from the buttons into the list and back as if
  // they were one page.
  if (ImGui::BeginChild("##liste", ImVec2(0.0f, height), ImGuiChildFlags_NavFlattened)) {
    if (!EmptyListNote(c)) Rows(ui);
  }
  ImGui::EndChild();
  ImGui::Spacing();
  ColoredText(kSecondaryText, hint);
}

std::string FormatDate(const LocalTime& time) {
  if (time.year == 0) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", time.day, time.month, time.year, time.hour, time.minute);
  return text;
}
