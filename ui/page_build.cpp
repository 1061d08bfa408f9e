#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "builder/builder.h"
#include "config/kit.h"
#include "config/layout.h"
#include "config/settings.h"
#include "platform/shell.h"
#include "ui/actions.h"
#include "ui/game_launch.h"
#include "ui/pages.h"
#include "ui/shell_note.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

using builder::StepState;

const char* StepSuffix(int index, StepState state) {
  if (state == StepState::Skipped) {
    return index == static_cast<int>(builder::BuildStep::MsLibraries) ? " (déjà présentes)" : " (sans objet)";
  }
  // The build goes on without DLSS: the row must not read as the build's failure.
  if (state == StepState::Failed && index == static_cast<int>(builder::BuildStep::Dlss)) {
    return " (échec : le jeu sera construit sans DLSS)";
  }
  return "";
}

// One bracket per row: a suffix in brackets takes the place of the one the
// step's name may end with ("Bibliothèques Microsoft (déjà présentes)").
std::string StepLabel(int index, StepState state) {
  std::string name = builder::StepName(index);
  const std::string suffix = StepSuffix(index, state);
  const size_t bracket = name.rfind(" (");
  if (!suffix.empty() && bracket != std::string::npos && name.back() == ')') name.resize(bracket);
  return name + suffix;
}

// `stopped`: the run ended while this step was under way (cancelled).
void StepIcon(StepState state, float t, bool stopped) {
  const float font_size = ImGui::GetFontSize();
  const float r = 0.36f * font_size;
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const ImVec2 c(p.x + r + 2.0f, p.y + 0.5f * font_size + 1.0f);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImU32 white = ImGui::GetColorU32(kStepRunning);
  switch (state) {
    case StepState::Done:
    case StepState::Skipped:
      draw->AddCircleFilled(c, r, ImGui::GetColorU32(kSuccess));
      draw->AddLine(ImVec2(c.x - 0.45f * r, c.y), ImVec2(c.x - 0.1f * r, c.y + 0.4f * r), white, 2.0f);
      draw->AddLine(ImVec2(c.x - 0.1f * r, c.y + 0.4f * r), ImVec2(c.x + 0.5f * r, c.y - 0.4f * r), white, 2.0f);
      break;
    case StepState::Running:
      if (stopped) {
        const float side = 0.5f * r;
        draw->AddCircleFilled(c, r, ImGui::GetColorU32(kSecondaryText));
        draw->AddRectFilled(ImVec2(c.x - side, c.y - side), ImVec2(c.x + side, c.y + side), white);
        break;
      }
      draw->PathArcTo(c, r, 5.0f * t, 5.0f * t + 4.2f, 20);
      draw->PathStroke(ImGui::GetColorU32(kAccent), ImDrawFlags_None, 2.5f);
      break;
    case StepState::Failed:
      draw->AddCircleFilled(c, r, ImGui::GetColorU32(kError));
      draw->AddLine(ImVec2(c.x - 0.4f * r, c.y - 0.4f * r), ImVec2(c.x + 0.4f * r, c.y + 0.4f * r), white, 2.0f);
      draw->AddLine(ImVec2(c.x + 0.4f * r, c.y - 0.4f * r), ImVec2(c.x - 0.4f * r, c.y + 0.4f * r), white, 2.0f);
      break;
    default:
      draw->AddCircle(c, r, ImGui::GetColorU32(kSecondaryText), 0, 1.5f);
      break;
  }
  ImGui::Dummy(ImVec2(2.0f * r + 10.0f, font_size));
  ImGui::SameLine();
}

void StepRow(int index, StepState state, float t, bool run_ended) {
  const bool stopped = run_ended && state == StepState::Running;
  StepIcon(state, t, stopped);
  const ImVec4& color = state == StepState::Running && !stopped ? kStepRunning
                        : state == StepState::Pending            ? kSecondaryText
                                                                 : kStepEnded;
  ColoredText(color, StepLabel(index, state));
}

void Progress(const builder::BuildState& s, float t) {
  if (s.fraction >= 0.0f) {
    char overlay[64];
    std::snprintf(overlay, sizeof overlay, "%d %%", static_cast<int>(100.0f * s.fraction));
    ImGui::ProgressBar(s.fraction, ImVec2(-1.0f, 0.0f), overlay);
  } else {
    // Nothing to count yet: a bar that keeps moving says the build is alive.
    ImGui::ProgressBar(std::fmod(t * 0.35f, 1.0f), ImVec2(-1.0f, 0.0f), "");
  }
  // Ninja's "[3/12] text" leaves a blank before the text.
  const size_t start = s.detail.find_first_not_of(' ');
  ColoredText(kSecondaryText,
              FormatDuration(s.elapsed) + " — " + (start == std::string::npos ? "" : s.detail.substr(start)));
}

void Retry(Ui& ui) {
  if (ui.dlss_only) {
    StartDlssOnlyRun(ui);
  } else {
    StartBuild(ui);
  }
}

void Buttons(Ui& ui, const builder::BuildState& s) {
  if (!s.finished) {
    // Asked first: an hour of compiling is not thrown away by a slip.
    if (PlainButton("Annuler")) ui.stop_question = true;
    return;
  }
  if (s.succeeded) {
    if (PrimaryButton(ui, "JOUER", 0.5f * ImGui::GetContentRegionAvail().x)) LaunchGame(ui);
    SameLineIfFits("Accueil");
    if (SecondaryButton("Accueil")) ui.page = Page::Home;
    if (!ui.status.text.empty()) {
      ImGui::Spacing();
      StatusParagraph(ui);
    }
    return;
  }
  // Nothing failed after a stop: the button says what it does.
  if (PrimaryButton(ui, s.cancelled ? "Relancer la construction" : "Réessayer")) Retry(ui);
  SameLineIfFits("Ouvrir le journal");
  if (SecondaryButton("Ouvrir le journal")) OpenWithShell(ui, ui.layout.builder_log.wstring());
  SameLineIfFits("Ouvrir le dossier");
  if (SecondaryButton("Ouvrir le dossier")) OpenWithShell(ui, ui.layout.construction.wstring());
  SameLineIfFits("Copier le rapport");
  if (SecondaryButton("Copier le rapport")) CopySupportReport(ui);
  // The game installed before the run is still there, whole, after a stop.
  const bool playable = !ui.settings.iso.empty() && ui.game_facts.installed;
  if (playable) {
    SameLineIfFits("JOUER");
    if (PrimaryButton(ui, "JOUER")) LaunchGame(ui);
  }
  SameLineIfFits("Retour");
  if (SecondaryButton("Retour") || BackKeyPressed()) ui.page = Page::Iso;
  ShellNote(ui, ui.layout.builder_log.wstring());
  ShellNote(ui, ui.layout.construction.wstring());
  if (playable) ColoredParagraph(kSecondaryText, "Le jeu installé auparavant reste jouable.");
  StatusParagraph(ui);
}

// Once per run, when it ends: the focus goes to what can be done next, a
// build that succeeded recorded its results in the settings file, which
// "JOUER", the ready page and the header must now use, and the game folder
// is asked again what the run left there.
void TakeResults(Ui& ui, const builder::BuildState& s) {
  if (ui.build_results_taken) return;
  ui.build_results_taken = true;
  ui.focus_pending = true;
  if (s.succeeded) {
    ui.settings = LoadSettings(ui.layout.settings_file);
    ui.layout = MakeLayout(ui.root, ui.settings);
    ui.kit_version = KitVersion(ui.layout);
  }
  AskGameFacts(ui);
}

// What a run that succeeded did, in a line.
std::string SuccessLine(const Ui& ui, const builder::BuildState& s) {
  if (!ui.dlss_only) return "Construit en " + FormatDuration(s.elapsed) + ".";
  return ui.game_facts.dlss_installed ? "NVIDIA DLSS installé." : "NVIDIA DLSS retiré.";
}

// A disclosure line at the content's left margin, like every other line
// of the page (a framed header would stick out into the window's padding).
bool DetailsToggle(const char* label, bool open_first) {
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, ImGui::GetStyle().FramePadding.y));
  const bool open = ImGui::TreeNodeEx(label, ImGuiTreeNodeFlags_NoTreePushOnOpen |
                                                 (open_first ? ImGuiTreeNodeFlags_DefaultOpen : ImGuiTreeNodeFlags_None));
  ImGui::PopStyleVar();
  return open;
}

void Details(const builder::BuildState& s) {
  // A run that ended badly opens its log; the toggle of that state has an id
  // of its own so that having closed it while the build ran does not hide it.
  const bool ended_badly = s.finished && !s.succeeded;
  if (!DetailsToggle(ended_badly ? "Détails###details_ended_badly" : "Détails###details", ended_badly)) return;

  // The rest of the page, but never so few lines that the end of the log
  // cannot be read: a small window scrolls the page instead.
  const float height = std::max(ImGui::GetContentRegionAvail().y, 4.0f * ImGui::GetTextLineHeightWithSpacing());
  // Hidden (scrolled out of the page), the pane draws nothing and its scroll
  // must not be touched: where the user left it is where it stays.
  // A narrow margin inside the pane: its lines are long.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.5f * ImGui::GetFontSize(), 0.3f * ImGui::GetFontSize()));
  const bool shown =
      ImGui::BeginChild("log", ImVec2(0.0f, height), ImGuiChildFlags_Borders, ImGuiWindowFlags_HorizontalScrollbar);
  ImGui::PopStyleVar();
  if (shown) {
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(s.log.size()));
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const std::string& line = s.log[static_cast<size_t>(i)];
        ImGui::TextUnformatted(line.data(), line.data() + line.size());
      }
    }
    // Following the tail until the user scrolls up; back at the bottom, it resumes.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 5.0f) ImGui::SetScrollHereY(1.0f);
  }
  ImGui::EndChild();
}

// The messages send the user to the log; when it could not be written, the
// page says why lines are missing there. A failed run's error already does.
void LogFailure(const builder::BuildState& s) {
  if (s.log_failure.empty() || s.error.find(s.log_failure) != std::string::npos) return;
  ColoredParagraph(kWarning, s.log_failure);
}

}  // namespace

void PageBuild(Ui& ui) {
  const builder::BuildState s = ui.builder->Snapshot();
  const float t = static_cast<float>(ImGui::GetTime());

  if (s.finished) {
    PageTitle(ui, s.succeeded ? "Le jeu est prêt !" : s.cancelled ? "Construction annulée" : "La construction a échoué");
  } else {
    PageTitle(ui, "Construction du jeu");
    Paragraph("Compte 10 à 30 minutes selon ton processeur. Tu peux réduire la fenêtre, mais ne la ferme pas.");
  }

  ImGui::Spacing();
  for (int i = 0; i < builder::kStepCount; ++i) {
    const StepState state = s.steps[static_cast<size_t>(i)];
    // Adding or removing DLSS passes the build's steps by: only those it runs show.
    if (ui.dlss_only && state == StepState::Skipped) continue;
    StepRow(i, state, t, s.finished);
  }
  ImGui::Spacing();

  if (s.finished) TakeResults(ui, s);
  if (s.finished && s.succeeded) {
    ColoredParagraph(kSuccess, SuccessLine(ui, s));
    if (!s.notice.empty()) ColoredParagraph(kWarning, s.notice);
  } else if (s.finished) {
    if (!s.error.empty()) ColoredParagraph(kError, s.error);
  } else {
    Progress(s, t);
  }
  LogFailure(s);

  ImGui::Spacing();
  Buttons(ui, s);

  ImGui::Spacing();
  Details(s);
}
