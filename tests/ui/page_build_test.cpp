// The build page as a run goes: step rows, progress, the buttons of each
// state, the log and its follow mode. The page reads a real Builder that the
// tests drive through its reporting operations, or start for real when the
// kind of run matters.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "builder/builder.h"
#include "builder/builder_access.h"
#include "config/install_marker.h"
#include "fakes/shell_fake.h"
#include "imgui_internal.h"
#include "tests/ui/page_fixture.h"
#include "ui/actions.h"
#include "ui/support_report.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;
using builder::BuildStep;
using builder::StepState;
using page_fixture::PageTest;

namespace {


class PageBuildTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    ui_.page = Page::Build;
    // A run makes it before its first line; without it the log cannot be written.
    fs::create_directories(ui_.layout.construction);
  }

  builder::Builder& B() { return *builder_; }

  void LogLines(int first, int last) {
    for (int i = first; i <= last; ++i) B().Log("ligne " + std::to_string(i));
  }

  // The run the builder ended, waited for.
  builder::BuildState WaitUntilFinished() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    builder::BuildState s = B().Snapshot();
    while ((B().running || !s.finished) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      s = B().Snapshot();
    }
    EXPECT_TRUE(s.finished) << "the run did not end";
    return s;
  }

  // The run of text drawn exactly as `text`.
  const UiHarness::TextRun* Line(const std::string& text) const {
    for (const UiHarness::TextRun& run : harness_.texts()) {
      if (run.text == text) return &run;
    }
    return nullptr;
  }

  // Colours of the shapes drawn left of a step's label, on its line: its icon.
  std::vector<ImVec4> IconColors(const UiHarness::TextRun& label) const {
    std::vector<ImVec4> colors;
    for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists) {
      for (const ImDrawVert& v : list->VtxBuffer) {
        if (v.pos.x >= label.pos.x - 1.0f || v.pos.x < label.pos.x - 3.0f * label.size) continue;
        if (v.pos.y < label.pos.y - 1.0f || v.pos.y > label.pos.y + label.size + 2.0f) continue;
        const ImVec4 c = ImGui::ColorConvertU32ToFloat4(v.col);
        if (c.w > 0.99f) colors.push_back(c);
      }
    }
    return colors;
  }
  static bool Contains(const std::vector<ImVec4>& colors, const ImVec4& wanted) {
    for (const ImVec4& c : colors) {
      if (SameColor(c, wanted)) return true;
    }
    return false;
  }

  // A run that failed after 2000 lines, drawn: its log, open, shows the end.
  void FailAfterALongLog() {
    LogLines(1, 2000);
    B().Fail("Échec.");
    B().Finish(false);
    Frame();
    Frame();
    ASSERT_NE(Line("ligne 2000"), nullptr) << harness_.AllText();
  }

  ImGuiWindow* LogWindow() const {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      if (w->ParentWindow && std::string(w->Name).find("/log_") != std::string::npos && w->Active) return w;
    }
    return nullptr;
  }
};

TEST_F(PageBuildTest, StepRowsShowEachStateWithItsSuffixColourAndIcon) {
  B().SetStep(BuildStep::ReadGame, StepState::Done);
  B().SetStep(BuildStep::MsLibraries, StepState::Skipped);
  B().SetStep(BuildStep::Dlss, StepState::Failed);
  B().SetStep(BuildStep::Configure, StepState::Running);
  B().SetStep(BuildStep::Install, StepState::Skipped);
  Frame();

  const struct {
    const char* label;
    ImVec4 text;
    ImVec4 icon;
  } rows[] = {
      {"Lecture du jeu dans ton ISO", kStepEnded, kSuccess},
      {"Bibliothèques Microsoft (déjà présentes)", kStepEnded, kSuccess},
      {"NVIDIA DLSS (échec : le jeu sera construit sans DLSS)", kStepEnded, kError},
      {"Préparation de la compilation", kStepRunning, kAccent},
      {"Recompilation et compilation du jeu", kSecondaryText, kSecondaryText},
      {"Installation (sans objet)", kStepEnded, kSuccess},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const UiHarness::TextRun* run = Line(row.label);
    ASSERT_NE(run, nullptr) << harness_.AllText();
    EXPECT_TRUE(SameColor(run->color, row.text));
    EXPECT_TRUE(Contains(IconColors(*run), row.icon));
  }
  // Only the failed row gets the cross, only the done ones the check mark.
  EXPECT_FALSE(Contains(IconColors(*Line("Lecture du jeu dans ton ISO")), kError));
}

// While it runs: one bar for the whole run, then what the step under way does
// in French with its own percentage when it has one, and the tool's last
// line, smaller, below.
TEST_F(PageBuildTest, RunningShowsTheWholeRunAndTheStepUnderWay) {
  constexpr const char* kCompiling = "Recompilation du code du jeu — l'étape la plus longue";
  const struct {
    float fraction;
    const char* step_percentage;  // null: none
  } cases[] = {{0.427f, " (42 %)"}, {0.999f, " (99 %)"}, {1.0f, " (100 %)"}, {0.0f, " (0 %)"}, {-1.0f, nullptr}};
  for (BuildStep step : {BuildStep::ReadGame, BuildStep::MsLibraries, BuildStep::Configure}) {
    B().SetStep(step, StepState::Done);
  }
  B().SetStep(BuildStep::Dlss, StepState::Skipped);
  B().SetStep(BuildStep::Compile, StepState::Running);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    B().SetDetail("  [5/12] Compilation de kelb2.cpp", c.fraction);
    Frame();
    EXPECT_TRUE(harness_.Shows("Construction du jeu"));
    EXPECT_TRUE(harness_.Shows("Compte 10 à 30 minutes selon ton processeur. Tu peux réduire la fenêtre, mais ne la "
                               "ferme pas."));
    const int overall = static_cast<int>(100.0 * builder::OverallFraction(B().Progress()));
    EXPECT_NE(Line(std::to_string(overall) + " %"), nullptr) << harness_.AllText();
    const std::string activity = std::string(kCompiling) + (c.step_percentage ? c.step_percentage : "");
    const UiHarness::TextRun* line = Line(activity);
    ASSERT_NE(line, nullptr) << harness_.AllText();
    EXPECT_TRUE(SameColor(line->color, kStepRunning));
    const UiHarness::TextRun* detail = Line("[5/12] Compilation de kelb2.cpp");
    ASSERT_NE(detail, nullptr) << harness_.AllText();
    EXPECT_TRUE(SameColor(detail->color, kSecondaryText));
    EXPECT_LT(detail->size, line->size);
    EXPECT_GT(detail->pos.y, line->pos.y);
  }
  // Not yet a rate to judge from: no estimate.
  EXPECT_FALSE(harness_.Shows("restante"));
  EXPECT_EQ(harness_.Find("Réessayer"), nullptr);
  EXPECT_EQ(harness_.Find("JOUER"), nullptr);

  // Asked first; keeping on, by button or by Escape, changes nothing.
  B().running = true;
  for (const bool by_key : {false, true}) {
    SCOPED_TRACE(by_key ? "Escape" : "Continuer la construction");
    ASSERT_TRUE(Click("Annuler"));
    Frame();
    ASSERT_TRUE(harness_.Shows("Arrêter la construction ?")) << harness_.AllText();
    if (by_key) {
      ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, true);
      Frame();
      ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, false);
    } else {
      ASSERT_TRUE(Click("Continuer la construction"));
    }
    Frame();
    EXPECT_FALSE(harness_.Shows("Arrêter la construction ?"));
    EXPECT_FALSE(B().cancel_requested);
  }
  ASSERT_TRUE(Click("Annuler"));
  Frame();
  ASSERT_TRUE(Click("Arrêter"));
  EXPECT_TRUE(B().cancel_requested);
  EXPECT_EQ(ui_.page, Page::Build);
  B().running = false;
}

struct EndCase {
  const char* name;
  bool succeeded;
  bool cancel;
  const char* error;  // "" : none recorded
  const char* title;
  std::vector<const char*> buttons;
  bool details_open;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class PageBuildEndTest : public PageBuildTest, public ::testing::WithParamInterface<EndCase> {};

// The log was shown closed while the run went on; how the run ends decides
// whether the user sees it now.
TEST_P(PageBuildEndTest, TitleMessageButtonsAndDetails) {
  const EndCase& c = GetParam();
  LogLines(1, 3);
  B().SetStep(BuildStep::Compile, StepState::Running);
  Frame();
  ASSERT_NE(harness_.Find("Détails"), nullptr);
  EXPECT_EQ(Line("ligne 1"), nullptr);

  if (*c.error) B().Fail(c.error);
  if (c.cancel) B().cancel_requested = true;
  B().Finish(c.succeeded);
  Frame();
  Frame();

  EXPECT_NE(Line(c.title), nullptr) << harness_.AllText();
  EXPECT_FALSE(harness_.Shows("Compte 10 à 30 minutes"));
  EXPECT_EQ(harness_.Find("Annuler"), nullptr);
  for (const char* button : c.buttons) EXPECT_NE(harness_.Find(button), nullptr) << button;
  if (*c.error) {
    const auto color = harness_.ColorOf(c.error);
    ASSERT_TRUE(color.has_value()) << harness_.AllText();
    EXPECT_TRUE(SameColor(*color, kError));
  }
  EXPECT_EQ(Line("ligne 1") != nullptr, c.details_open) << harness_.AllText();
  if (c.succeeded) {
    const auto line = harness_.ColorOf("Construit en ");
    ASSERT_TRUE(line.has_value()) << harness_.AllText();
    EXPECT_TRUE(SameColor(*line, kSuccess));
  } else {
    EXPECT_FALSE(harness_.Shows("Construit en"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, PageBuildEndTest,
    ::testing::Values(
        EndCase{"Succeeded", true, false, "", "Le jeu est prêt !", {"JOUER", "Accueil"}, false},
        EndCase{"Failed",
                false,
                false,
                "La compilation a échoué (code 1).",
                "La construction a échoué",
                {"Réessayer", "Ouvrir le journal", "Retour"},
                true},
        EndCase{"CancelledWithoutError",
                false,
                true,
                "",
                "Construction annulée",
                {"Relancer la construction", "Ouvrir le journal", "Retour"},
                true},
        EndCase{"CancelledWithError",
                false,
                true,
                "Le téléchargement a échoué.",
                "Construction annulée",
                {"Relancer la construction", "Ouvrir le journal", "Retour"},
                true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageBuildTest, FailureOpensTheLogOrGoesBackToTheDiscPage) {
  B().Fail("Échec.");
  B().Finish(false);
  Frame();
  ASSERT_TRUE(Click("Ouvrir le journal"));
  ASSERT_EQ(shell_fake::Get().opened.size(), 1u);
  EXPECT_EQ(shell_fake::Get().opened[0], ui_.layout.builder_log.wstring());
  EXPECT_EQ(ui_.page, Page::Build);

  ASSERT_TRUE(Click("Retour"));
  EXPECT_EQ(ui_.page, Page::Iso);
}

// After the step's sentence, what happened and what to do; when a disc nobody
// tested is the likely cause, choosing another one comes first.
TEST_F(PageBuildTest, AFailureAdvisesAndOffersTheWayOutFirst) {
  const struct {
    const char* name;
    BuildStep step;
    const char* program;
    std::uint32_t exit_code;
    bool untested;
    const char* advice;  // "" for none
    const char* primary;
  } cases[] = {
      {"no network", BuildStep::Dlss, "curl.exe", 7, false, "curl.exe n'a pas pu joindre le serveur", "Réessayer"},
      {"tested disc", BuildStep::Compile, "cmake.exe", 1, false, "cmake.exe s'est arrêté.", "Réessayer"},
      {"untested disc", BuildStep::Compile, "cmake.exe", 1, true, "c'est la cause probable", "Changer d'ISO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.page = Page::Build;
    ui_.iso.image = L"C:\\Jeux\\autre.iso";
    ShowIsoInField(ui_);
    B().StartDlssOnly(ui_.settings);  // a fresh run's state, ended at once below
    WaitUntilFinished();
    B().SetStep(c.step, StepState::Running);
    builder::FailureFacts facts;
    facts.program = c.program;
    facts.exit_code = c.exit_code;
    builder::BuilderAccess::SetFailure(B(), facts, c.untested);
    B().Fail("Échec.");
    B().Finish(false);
    ui_.build.results_taken = false;
    Frame();
    Frame();
    EXPECT_TRUE(harness_.Shows("Échec.")) << harness_.AllText();
    if (*c.advice) {
      EXPECT_TRUE(harness_.Shows(c.advice)) << harness_.AllText();
    }
    EXPECT_EQ(B().Snapshot().advice.happened.empty(), !*c.advice);
    EXPECT_EQ(harness_.FocusedLabel(), c.primary);
  }
  // The last case's way out: the disc page, empty, for another image.
  ASSERT_TRUE(Click("Changer d'ISO"));
  EXPECT_EQ(ui_.page, Page::Iso);
  EXPECT_TRUE(ui_.iso.image.empty());
  EXPECT_EQ(ui_.iso.field[0], '\0');
}

// The log cannot be written: the page says so once, in the warning colour
// while the run goes, and only inside the error once the run has failed.
TEST_F(PageBuildTest, LogThatCannotBeWrittenIsSaidOnce) {
  fs::remove(ui_.layout.construction);
  WriteFile(ui_.layout.construction, "un fichier à la place du dossier");
  B().Log("ligne 1");
  B().SetStep(BuildStep::Compile, StepState::Running);  // a new step writes what is pending
  Frame();
  const std::string said = B().Snapshot().log_failure;
  const std::string start = "Le journal n'a pas pu être écrit dans " + PathText(ui_.layout.builder_log) + " (CreateFileW : ";
  ASSERT_EQ(said.rfind(start, 0), 0u) << said;
  const auto running = harness_.ColorOf(said);
  ASSERT_TRUE(running.has_value()) << harness_.AllText();
  EXPECT_TRUE(SameColor(*running, kWarning));

  B().Fail("La compilation a échoué (code 1).");
  B().Finish(false);
  Frame();
  Frame();
  const auto failed = harness_.ColorOf("La compilation a échoué (code 1). " + said);
  ASSERT_TRUE(failed.has_value()) << harness_.AllText();
  EXPECT_TRUE(SameColor(*failed, kError));
  for (const UiHarness::TextRun& run : harness_.texts()) EXPECT_FALSE(SameColor(run.color, kWarning)) << run.text;
}

// After a failure the report holds what a helper asks first, with the
// user's profile taken out; the log's folder is one click away.
TEST_F(PageBuildTest, FailureReportCopiesTheFailureAndTheLogsEnd) {
  const fs::path profile = page_fixture::g_known_folders / L"Profile";
  ui_.settings.game_dir = profile / L"Jeux" / L"Kelb2PC";
  ui_.layout = MakeLayout(root_, ui_.settings);
  ui_.kit_version = "1a2b3c4";
  LogLines(1, 60);
  B().Log("-B " + PathText(ui_.layout.objects));
  B().SetStep(BuildStep::Compile, StepState::Running);
  B().Fail("La commande a échoué (code 3221225477). Code Windows 0xC0000005 : accès mémoire interdit.");
  B().Finish(false);
  Frame();

  ImGui::SetClipboardText("");
  ASSERT_TRUE(Click("Copier le rapport"));
  const std::string report = ImGui::GetClipboardText();
  EXPECT_EQ(report.rfind(std::string("Rapport Kelb 2 Vorovi\r\nLanceur : ") + kLauncherVersion + "\r\nKit : 1a2b3c4\r\nSystème : Windows ", 0), 0u)
      << report;
  for (const std::string& line : {
           std::string("Dossier du jeu : %USERPROFILE%\\Jeux\\Kelb2PC (espace libre : "),
           std::string("Dernière construction : échec à l'étape « Recompilation et compilation du jeu »\r\n"),
           std::string("Message : La commande a échoué (code 3221225477). Code Windows 0xC0000005 : accès "
                       "mémoire interdit.\r\n"),
           std::string("-B %USERPROFILE%/Jeux/Kelb2PC/construction/objets\r\n"),
       }) {
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n---\n" << report;
  }
  // The log's last 40 lines close the report.
  const std::vector<std::string> log = B().Snapshot().log;
  ASSERT_GE(log.size(), 40u);
  std::string tail = "Fin du journal (40 lignes) :\r\n";
  for (size_t i = log.size() - 40; i < log.size(); ++i) tail += log[i] + "\r\n";
  const size_t redacted = tail.find(PathText(profile));
  ASSERT_NE(redacted, std::string::npos);
  tail.replace(redacted, PathText(profile).size(), "%USERPROFILE%");
  EXPECT_TRUE(report.ends_with(tail)) << report;
  EXPECT_EQ(report.find(page_fixture::Utf8(profile)), std::string::npos) << report;
  EXPECT_EQ(report.find(PathText(profile)), std::string::npos) << report;
  EXPECT_TRUE(harness_.Shows(kReportCopied)) << harness_.AllText();

  ASSERT_TRUE(Click("Ouvrir le dossier"));
  ASSERT_EQ(shell_fake::Get().opened.size(), 1u);
  EXPECT_EQ(shell_fake::Get().opened[0], ui_.layout.construction.wstring());
}

// A status line is about the page it was said on: leaving the page takes it
// away, coming back does not bring it again.
TEST_F(PageBuildTest, PageMessagesStayOnTheirPage) {
  RecordInstalledGame(dir_.path() / L"Kelb 2.iso");
  WriteFile(ui_.settings.iso, "");
  B().Fail("Échec.");
  B().Finish(false);
  Frame();
  ASSERT_TRUE(Click("Copier le rapport"));
  ASSERT_TRUE(harness_.Shows(kReportCopied)) << harness_.AllText();
  // Nor is it said of the next run, on the same page.
  ui_.iso.image = ui_.settings.iso;
  ui_.iso.check.emplace();
  ui_.iso.check->ok = true;
  ui_.iso.check->xex.assign(64, 0x5A);
  ASSERT_TRUE(Click("Réessayer"));
  WaitUntilFinished();
  Frame();
  Frame();
  EXPECT_FALSE(harness_.Shows(kReportCopied)) << harness_.AllText();
  ASSERT_TRUE(Click("Copier le rapport"));
  ASSERT_TRUE(Click("Retour"));
  ASSERT_EQ(ui_.page, Page::Iso);
  Frame();
  EXPECT_FALSE(harness_.Shows(kReportCopied)) << harness_.AllText();
  ASSERT_TRUE(Click("Retour"));
  ASSERT_EQ(ui_.page, Page::Home);
  Frame();
  EXPECT_FALSE(harness_.Shows(kReportCopied)) << harness_.AllText();

  ASSERT_TRUE(Click("JOUER"));
  const std::string launched = ui_.status.text;
  ASSERT_FALSE(launched.empty());
  EXPECT_TRUE(harness_.Shows(launched)) << harness_.AllText();
  ASSERT_TRUE(Click("Dossiers…"));
  Frame();
  EXPECT_FALSE(harness_.Shows(launched)) << harness_.AllText();
  ASSERT_TRUE(Click("Retour"));
  Frame();
  EXPECT_FALSE(harness_.Shows(launched)) << harness_.AllText();

  // The disc's fingerprint says it was copied, like the report.
  ui_.iso.image = ReferenceDisc();
  ui_.iso.check = disc::CheckIso(ui_.iso.image, kKelb2.title_id);
  ui_.page = Page::Iso;
  Frame();
  ImGui::SetClipboardText("");
  ASSERT_TRUE(Click("Copier l'empreinte"));
  EXPECT_EQ(ImGui::GetClipboardText(), DiscFingerprint(ui_, *ui_.iso.check));
  EXPECT_TRUE(harness_.Shows(kFingerprintCopied)) << harness_.AllText();
  ui_.page = Page::Home;
  Frame();
  EXPECT_FALSE(harness_.Shows(kFingerprintCopied)) << harness_.AllText();
}

// "Réessayer" repeats the kind of run that failed: the DLSS-only run skips
// every step but DLSS and the installation; a full build reads the game.
TEST_F(PageBuildTest, RetryRepeatsTheSameKindOfRun) {
  for (const bool dlss_only : {true, false}) {
    SCOPED_TRACE(dlss_only);
    B().Fail("Échec.");
    B().Finish(false);
    ui_.page = Page::Build;
    ui_.build.dlss_only = dlss_only;
    ui_.settings.dlss = DlssChoice::No;
    ui_.iso.image = dir_.path() / L"Kelb 2.iso";
    ui_.iso.check.emplace();
    ui_.iso.check->ok = true;
    ui_.iso.check->xex.assign(64, 0x5A);
    Frame();
    ASSERT_TRUE(Click("Réessayer"));
    const builder::BuildState s = WaitUntilFinished();
    EXPECT_EQ(ui_.page, Page::Build);
    EXPECT_EQ(s.steps[static_cast<size_t>(BuildStep::ReadGame)], dlss_only ? StepState::Skipped : StepState::Done);
    // Recorded only by a build that succeeds.
    EXPECT_TRUE(ui_.settings.iso.empty());
  }
}

TEST_F(PageBuildTest, SuccessTakesUpWhatTheBuildRecordedAndLeadsHome) {
  Settings recorded = ui_.settings;
  recorded.iso = dir_.path() / L"Disparu.iso";
  recorded.cache_dir = dir_.path() / L"Autre cache";
  recorded.sha1 = "0123456789abcdef0123456789abcdef01234567";
  SaveSettings(recorded, ui_.layout.settings_file);
  B().Finish(true);
  Frame();
  EXPECT_EQ(ui_.settings.sha1, recorded.sha1);
  EXPECT_EQ(ui_.layout.cache, recorded.cache_dir);

  // As on the ready page: the image is gone, so the disc page asks for it.
  ASSERT_TRUE(Click("JOUER"));
  EXPECT_EQ(ui_.page, Page::Iso);
  EXPECT_EQ(ui_.status.text, "L'ISO enregistré est introuvable : choisis-le à nouveau.");

  ui_.page = Page::Build;
  Frame();
  ASSERT_TRUE(Click("Accueil"));
  EXPECT_EQ(ui_.page, Page::Home);
}

// Only the visible lines are laid out, the view follows the tail, and the
// user scrolling up stops it until they come back to the bottom.
TEST_F(PageBuildTest, LogFollowsTheTailUntilScrolledUp) {
  FailAfterALongLog();
  if (HasFatalFailure()) return;
  EXPECT_EQ(Line("ligne 1"), nullptr);
  ImGuiWindow* log = LogWindow();
  ASSERT_NE(log, nullptr);
  EXPECT_LT(harness_.texts().size(), 200u);

  ImGuiIO& io = ImGui::GetIO();
  io.AddMousePosEvent((log->Pos.x + log->Size.x) * 0.5f, log->Pos.y + log->Size.y * 0.5f);
  io.AddMouseWheelEvent(0.0f, 5.0f);
  Frame();
  Frame();
  const float scrolled_to = log->Scroll.y;
  ASSERT_LT(scrolled_to, log->ScrollMax.y - 5.0f);

  B().Log("ligne 2001");
  Frame();
  Frame();
  EXPECT_EQ(log->Scroll.y, scrolled_to);
  EXPECT_EQ(Line("ligne 2001"), nullptr);

  io.AddMouseWheelEvent(0.0f, -1000.0f);
  Frame();
  B().Log("ligne 2002");
  Frame();
  Frame();
  EXPECT_NE(Line("ligne 2002"), nullptr) << harness_.AllText();
}

// A failed run's log stays at its end, where the error is, or where the
// user scrolled to, whatever else changes on the page or the window.
TEST_F(PageBuildTest, TheLogStaysWhereTheUserLeftIt) {
  RecordInstalledGame(dir_.path() / L"Kelb 2.iso");
  FailAfterALongLog();
  if (HasFatalFailure()) return;
  const std::function<void()> changes[] = {
      [&] { ImGui::GetIO().DisplaySize = ImVec2(640, 480); },
      [&] { ImGui::GetIO().DisplaySize = ImVec2(1280, 800); },
      [&] { ASSERT_TRUE(Click("Copier le rapport")); },
      [&] { ImGui::GetIO().DisplaySize = ImVec2(880, 680); },
  };
  for (const auto& change : changes) {
    change();
    Frame();
    Frame();
    // At the end, even when the page hides the pane (the smallest window).
    const ImGuiWindow* log = LogWindow();
    ASSERT_NE(log, nullptr);
    EXPECT_GE(log->Scroll.y, log->ScrollMax.y - 1.0f);
  }
  EXPECT_NE(Line("ligne 2000"), nullptr) << harness_.AllText();
  // "Détails" starts at the margin the title starts at.
  const UiHarness::Widget* details = harness_.Find("Détails");
  const UiHarness::TextRun* title = Line("La construction a échoué");
  ASSERT_TRUE(details && title);
  EXPECT_NEAR(details->min.x, title->pos.x, 1.0f);

  ImGuiWindow* log = LogWindow();
  ASSERT_NE(log, nullptr);
  ImGuiIO& io = ImGui::GetIO();
  io.AddMousePosEvent((log->Pos.x + log->Size.x) * 0.5f, log->Pos.y + log->Size.y * 0.5f);
  io.AddMouseWheelEvent(0.0f, 20.0f);
  Frame();
  Frame();
  ASSERT_EQ(Line("ligne 2000"), nullptr);
  const float scrolled_to = log->Scroll.y;
  ASSERT_GT(scrolled_to, 0.0f);
  io.AddMousePosEvent(-1.0f, -1.0f);
  io.DisplaySize = ImVec2(1280, 800);
  Frame();
  Frame();
  EXPECT_EQ(log->Scroll.y, scrolled_to);
}

// Closing the window while a build runs asks first; stopping then closes,
// and a build that ends meanwhile lets the window go without asking.
TEST_F(PageBuildTest, ClosingDuringABuildAsksFirst) {
  ui_.page = Page::Build;
  B().running = true;
  for (const bool ends_meanwhile : {false, true}) {
    SCOPED_TRACE(ends_meanwhile ? "the build ends meanwhile" : "stopped");
    ui_.build.stop_question = ui_.build.close_after_stop = true;
    Frame();
    Frame();
    ASSERT_TRUE(harness_.Shows("Arrêter la construction ?")) << harness_.AllText();
    EXPECT_EQ(harness_.FocusedLabel(), "Continuer la construction");
    EXPECT_FALSE(ui_.close_now);
    if (ends_meanwhile) {
      B().running = false;
      Frame();
    } else {
      ASSERT_TRUE(Click("Arrêter et fermer"));
      EXPECT_TRUE(B().cancel_requested);
    }
    EXPECT_TRUE(ui_.close_now);
    ui_.close_now = false;
  }
}

// After a stop, the page says that the game installed before is still there,
// and offers to play it.
TEST_F(PageBuildTest, AfterAStopTheGameInstalledBeforeStaysPlayable) {
  RecordInstalledGame(dir_.path() / L"Kelb 2.iso");
  ui_.page = Page::Build;
  B().SetStep(BuildStep::Compile, StepState::Running);
  B().cancel_requested = true;
  B().Finish(false);
  Frame();
  Frame();
  EXPECT_TRUE(harness_.Shows("Construction annulée")) << harness_.AllText();
  EXPECT_TRUE(harness_.Shows("Le jeu installé auparavant reste jouable."));
  EXPECT_NE(harness_.Find("JOUER"), nullptr);
  EXPECT_EQ(harness_.FocusedLabel(), "Relancer la construction");
}

struct PlayableCase {
  const char* name;
  bool installed_when_opened;  // as the build page opened, the run under way
  bool installed_when_ended;   // as the run ended
};
void PrintTo(const PlayableCase& c, std::ostream* os) { *os << c.name; }

class PageBuildPlayableTest : public PageBuildTest, public ::testing::WithParamInterface<PlayableCase> {
 protected:
  void SetInstalled(bool installed) {
    if (installed) {
      WriteInstalledGame(ui_.layout.game);
    } else {
      fs::remove(ui_.layout.game / kInstallMarkerName);
    }
  }
};

// After a failure, "JOUER" and the line saying the game stays playable follow
// the game folder as the run left it, asked once when the run ended: the
// folder changing afterwards does not show while the page stays.
TEST_P(PageBuildPlayableTest, PlayableAfterAFailureAsTheRunLeftTheGameFolder) {
  const PlayableCase& c = GetParam();
  constexpr const char* kPlayable = "Le jeu installé auparavant reste jouable.";
  ui_.settings.iso = dir_.path() / L"Kelb 2.iso";
  SetInstalled(c.installed_when_opened);
  B().SetStep(BuildStep::Compile, StepState::Running);
  Frame();

  SetInstalled(c.installed_when_ended);
  B().Fail("La compilation a échoué (code 1).");
  B().Finish(false);
  Frame();
  Frame();
  ASSERT_TRUE(harness_.Shows("La construction a échoué")) << harness_.AllText();
  EXPECT_EQ(harness_.Shows(kPlayable), c.installed_when_ended) << harness_.AllText();
  EXPECT_EQ(harness_.Find("JOUER") != nullptr, c.installed_when_ended);

  SetInstalled(!c.installed_when_ended);
  Frame();
  Frame();
  EXPECT_EQ(harness_.Shows(kPlayable), c.installed_when_ended) << harness_.AllText();
  EXPECT_EQ(harness_.Find("JOUER") != nullptr, c.installed_when_ended);
}

INSTANTIATE_TEST_SUITE_P(GameFolder, PageBuildPlayableTest,
                         ::testing::Values(PlayableCase{"InstalledThroughout", true, true},
                                           PlayableCase{"InstalledDuringTheRun", false, true},
                                           PlayableCase{"RemovedDuringTheRun", true, false},
                                           PlayableCase{"NeverInstalled", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
