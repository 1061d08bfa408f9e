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

// The spinner and the moving bar go in steps, three a second, the pace the
// frame loop keeps while work runs: a picture that changed with every frame
// would be rendered again at every step of a pointer moving over the window.
double AnimationTime(double now) {
  constexpr double kStep = 0.3;
  return std::floor(now / kStep) * kStep;
}

using builder::StepState;

const char* StepSuffix(const builder::Step& step, StepState state, bool dlss_only) {
  if (state == StepState::Skipped) return step.skipped;
  // In a build, the build goes on without an optional step: the row must not
  // read as the build's failure. Alone, DLSS is the whole run.
  if (state == StepState::Failed && step.optional) return dlss_only ? " (échec)" : step.failed_alone;
  return "";
}

// One bracket per row: a suffix in brackets takes the place of the one the
// step's name may end with ("Bibliothèques Microsoft (déjà présentes)").
std::string StepLabel(const builder::Step& step, StepState state, bool dlss_only) {
  std::string name = step.name;
  const std::string suffix = StepSuffix(step, state, dlss_only);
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

void StepRow(const builder::Step& step, StepState state, float t, bool run_ended, bool dlss_only) {
  const bool stopped = run_ended && state == StepState::Running;
  StepIcon(state, t, stopped);
  const ImVec4& color = state == StepState::Running && !stopped ? kStepRunning
                        : state == StepState::Pending            ? kSecondaryText
                                                                 : kStepEnded;
  ColoredText(color, StepLabel(step, state, dlss_only));
}

// What the running step does, in the user's words.
const char* StepActivity(int index) {
  return index >= 0 && index < builder::kStepCount ? builder::Steps()[index].activity : "";
}

// The remaining time as the page shows it: asked again once a second, and
// never moved by more than a minute beyond the second that passed.
std::string RemainingText(Ui& ui, const builder::BuildState& s, double now) {
  const double raw = builder::RemainingSeconds(s);
  if (raw < 0.0) {
    ui.build.remaining_shown = -1.0;
    return "";
  }
  if (ui.build.remaining_shown < 0.0 || now - ui.build.remaining_at >= 1.0) {
    ui.build.remaining_shown = SteadyEstimate(ui.build.remaining_shown, now - ui.build.remaining_at, raw);
    ui.build.remaining_at = now;
  }
  return " · " + FormatRemaining(ui.build.remaining_shown);
}

void Progress(Ui& ui, const builder::BuildState& s, double now) {
  // The whole run, each step weighed by what it usually takes.
  const float overall = static_cast<float>(builder::OverallFraction(s));
  char overlay[32];
  std::snprintf(overlay, sizeof overlay, "%d %%", static_cast<int>(100.0f * overall));
  ImGui::ProgressBar(overall, ImVec2(-1.0f, 0.0f), overlay);
  ColoredText(kSecondaryText, FormatDuration(s.elapsed) + RemainingText(ui, s, now));
  ImGui::Spacing();

  // The step under way: what it does, and its own progress; without a count
  // to show, a bar that keeps moving says the build is alive.
  std::string activity = StepActivity(s.current_step);
  if (s.fraction >= 0.0f) activity += " (" + std::to_string(static_cast<int>(100.0f * s.fraction)) + " %)";
  ColoredText(kStepRunning, activity);
  const ImVec2 thin(-1.0f, 0.35f * ImGui::GetFontSize());
  ImGui::ProgressBar(s.fraction >= 0.0f ? s.fraction : -0.4f * static_cast<float>(AnimationTime(now)), thin, "");
  // The tool's own last line, smaller; Ninja's "[3/12] text" leaves a blank before the text.
  const size_t start = s.detail.find_first_not_of(' ');
  if (start != std::string::npos) {
    ImGui::PushFont(nullptr, 0.85f * ImGui::GetFontSize());
    ColoredText(kSecondaryText, s.detail.substr(start));
    ImGui::PopFont();
  }
}

void Retry(Ui& ui) {
  if (ui.build.dlss_only) {
    StartDlssOnlyRun(ui, ui.build.dlss_only_adds);  // the same again, whatever the game folder holds now
  } else {
    StartBuild(ui);
  }
}

void Buttons(Ui& ui, const builder::BuildState& s) {
  if (!s.finished) {
    // Asked first: an hour of compiling is not thrown away by a slip.
    if (PlainButton("Annuler")) ui.build.stop_question = true;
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
  const char* again = !s.cancelled ? "Réessayer" : ui.build.dlss_only ? "Relancer" : "Relancer la construction";
  // An untested disc that failed to build is better replaced than retried.
  if (s.advice.kind == builder::FailureKind::UntestedDisc) {
    if (PrimaryButton(ui, "Changer d'ISO")) ChangeIso(ui);
    SameLineIfFits(again);
    if (SecondaryButton(again)) Retry(ui);
  } else if (PrimaryButton(ui, again)) {
    Retry(ui);
  }
  SameLineIfFits("Ouvrir le journal");
  if (SecondaryButton("Ouvrir le journal")) OpenWithShell(ui, ui.layout.builder_log.wstring());
  SameLineIfFits("Ouvrir le dossier");
  if (SecondaryButton("Ouvrir le dossier")) OpenWithShell(ui, ui.layout.construction.wstring());
  SameLineIfFits("Copier le rapport");
  if (SecondaryButton("Copier le rapport")) CopySupportReport(ui);
  // The game installed before the run is still there, whole, after a stop.
  const bool playable = !ui.settings.iso.empty() && ui.game_facts.installed;
  if (playable) {
    SameLineIfFitsPrimary(ui, "JOUER");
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
  if (ui.build.results_taken) return;
  ui.build.results_taken = true;
  // Claimed afresh by the first primary button of the ended run's page (a
  // retried run's may not be the one before).
  ui.focus_pending = true;
  ui.focus_target = 0;
  // A failed full build records nothing; a DLSS-only run records what the
  // game folder holds, whatever its outcome.
  if (s.succeeded || ui.build.dlss_only) {
    ui.settings = LoadSettings(ui.layout.settings_file);
    ui.layout = MakeLayout(ui.root, ui.settings, *ui.layout.facts);
    ui.kit_version = KitVersion(ui.layout);
  }
  AskGameFacts(ui);
}

// Adding or removing DLSS passes the build's steps by: only those such a run
// does show, once begun.
bool DlssOnlyRowShown(const builder::Step& step, StepState state) {
  return step.run_dlss_only != nullptr && state != StepState::Pending && state != StepState::Skipped;
}

// The game is not rebuilt: the page says what this run does instead.
void DlssOnlyHeading(const Ui& ui, const builder::BuildState& s) {
  if (s.finished && s.succeeded) {
    PageTitle(ui, "Le jeu est prêt !");
  } else if (s.finished) {
    PageTitle(ui, s.cancelled                ? "Opération annulée"
                  : ui.build.dlss_only_adds ? "L'installation de NVIDIA DLSS a échoué"
                                      : "Le retrait de NVIDIA DLSS a échoué");
  } else {
    PageTitle(ui, ui.build.dlss_only_adds ? "Installation de NVIDIA DLSS" : "Retrait de NVIDIA DLSS");
    Paragraph("Le jeu installé n'est pas reconstruit : seuls les fichiers de NVIDIA DLSS changent.");
  }
}

// What a run that succeeded did, in a line.
std::string SuccessLine(const Ui& ui, const builder::BuildState& s) {
  if (!ui.build.dlss_only) return "Construit en " + FormatDuration(s.elapsed) + ".";
  return ui.game_facts.dlss_installed ? "NVIDIA DLSS installé." : "NVIDIA DLSS retiré.";
}

// A disclosure line at the content's left margin, like every other line
// of the page (a framed header would stick out into the window's padding).
bool DetailsToggle(const char* label, bool open_first) {
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, ImGui::GetStyle().FramePadding.y));
  const bool open = ImGui::TreeNodeEx(label, ImGuiTreeNodeFlags_NoTreePushOnOpen |
                                                 (open_first ? ImGuiTreeNodeFlags_DefaultOpen : ImGuiTreeNodeFlags_None));
  NoteAction();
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
  const ImGuiStyle& style = ImGui::GetStyle();
  const float three_lines = 3.0f * ImGui::GetTextLineHeightWithSpacing() + 0.6f * ImGui::GetFontSize() +
                            style.ScrollbarSize + 2.0f * style.ChildBorderSize;  // the margins below, the scroll bar
  const float height = std::max(ImGui::GetContentRegionAvail().y, three_lines);
  // Hidden (scrolled out of the page), the pane draws nothing and its scroll
  // must not be touched: where the user left it is where it stays.
  // A narrow margin inside the pane: its lines are long. Whole pixels: the
  // clipper measures lines from where the first one starts.
  const float margin = std::floor(0.3f * ImGui::GetFontSize());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(2.0f * margin, margin));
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
    // Following the tail until the user scrolls up; back at the bottom, it
    // resumes. The clipper leaves the cursor at the end of every line, drawn
    // or not: that end goes to the bottom of the pane.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 5.0f) {
      ImGui::SetScrollFromPosY(ImGui::GetCursorPosY() - ImGui::GetScrollY(), 1.0f);
    }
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
  const float t = static_cast<float>(AnimationTime(ImGui::GetTime()));

  if (ui.build.dlss_only) {
    DlssOnlyHeading(ui, s);
  } else if (s.finished) {
    PageTitle(ui, s.succeeded ? "Le jeu est prêt !" : s.cancelled ? "Construction annulée" : "La construction a échoué");
  } else {
    PageTitle(ui, "Construction du jeu");
    Paragraph("Compte 10 à 30 minutes selon ton processeur. Tu peux réduire la fenêtre, mais ne la ferme pas.");
  }

  ImGui::Spacing();
  for (const builder::Step& step : builder::Steps()) {
    const StepState state = s.steps[static_cast<size_t>(step.id)];
    if (ui.build.dlss_only && !DlssOnlyRowShown(step, state)) continue;
    StepRow(step, state, t, s.finished, ui.build.dlss_only);
  }
  ImGui::Spacing();

  if (s.finished) TakeResults(ui, s);
  if (s.finished && s.succeeded) {
    ColoredParagraph(kSuccess, SuccessLine(ui, s));
    if (!s.notice.empty()) ColoredParagraph(kWarning, s.notice);
  } else if (s.finished) {
    // The failed target's own lines are the advice's to quote, apart.
    const bool quoted = s.advice.kind == builder::FailureKind::Unknown && !s.advice.happened.empty() &&
                        !s.error_summary.empty();
    if (!s.error.empty()) ColoredParagraph(kError, quoted ? s.error_summary : s.error);
    if (!s.advice.happened.empty()) {
      Paragraph(s.advice.happened);
      Paragraph(s.advice.to_do);
    }
  } else {
    Progress(ui, s, ImGui::GetTime());
  }
  LogFailure(s);

  ImGui::Spacing();
  Buttons(ui, s);

  ImGui::Spacing();
  Details(s);
}
