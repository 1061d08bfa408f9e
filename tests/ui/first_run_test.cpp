// Whole walks through the launcher as a user makes them, headless: the pages
// drawn by DrawUi, a real Builder running the reference kit's programs (DLSS
// stand-ins served by its curl.exe, accepted by this program's pins), the
// disc image through the stand-in dialog, and the kit's demo game for "JOUER".

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "builder/builder.h"
#include "config/kit.h"
#include "fakes/elevation_fake.h"
#include "fakes/shell_fake.h"
#include "support/consent_labels.h"
#include "support/game_report.h"
#include "support/refkit.h"
#include "platform/places.h"
#include "tests/ui/page_fixture.h"
#include "ui/folder_warnings.h"
#include "ui/widgets.h"

namespace fs = std::filesystem;
using builder::BuildStep;
using page_fixture::g_known_folders;
using page_fixture::PageTest;
using page_fixture::Utf8;

namespace {


constexpr const char* kRecognised =
    "Version reconnue : « Vallor : Kelb 2 — disque Xbox 360 sans zone (Media ID 5E13C07A) »";

// How a step's row looks in one frame.
enum class Row { Missing, Pending, Running, Ended };
using Rows = std::array<Row, builder::kStepCount>;

std::string Describe(const Rows& rows) {
  std::string text;
  for (const Row row : rows) text += "-PRE"[static_cast<int>(row)];
  return text;
}

class FirstRunTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    elevation_fake::Reset();
    // The reference kit in place of the minimal one, and the launcher as a
    // first start finds it: no settings, default folders.
    fs::remove_all(root_ / L"kit");
    CopyRefkit(root_);
    ui_.settings = Settings{};
    ui_.layout = MakeLayout(root_, ui_.settings);
    builder_ = std::make_unique<builder::Builder>(ui_.layout);
    ui_.builder = builder_.get();
    ui_.page = FirstPage(ui_.settings, ui_.layout);
    // The reference kit's curl.exe, named through the test builds' setting.
    SetEnvironmentVariableW(L"KELB2_TEST_CURL", (RefkitDir() / L"curl.exe").c_str());
  }
  void TearDown() override {
    builder_.reset();  // a run still going must stop before its tools lose their steering
    SetEnvironmentVariableW(L"KELB2_TEST_CURL", nullptr);
    for (const std::wstring& variable : steered_) SetEnvironmentVariableW(variable.c_str(), nullptr);
    PageTest::TearDown();
  }

  // Steers a kit program (REFKIT_CURL, REFKIT_KAVRIT…) for the rest of
  // the test, or until Unsteer.
  void Steer(const std::wstring& variable, const std::wstring& script) {
    SetEnvironmentVariableW(variable.c_str(), script.c_str());
    steered_.push_back(variable);
  }
  static void Unsteer(const std::wstring& variable) { SetEnvironmentVariableW(variable.c_str(), nullptr); }

  Settings Saved() const { return LoadSettings(ui_.layout.settings_file); }

  Rows StepRows() const {
    Rows rows{};
    for (int i = 0; i < builder::kStepCount; ++i) {
      const std::string name = builder::StepName(i);
      for (const UiHarness::TextRun& run : harness_.texts()) {
        if (run.text != name && run.text.rfind(name + " (", 0) != 0) continue;
        rows[static_cast<size_t>(i)] = SameColor(run.color, kStepRunning)          ? Row::Running
                                       : SameColor(run.color, kSecondaryText) ? Row::Pending
                                       : SameColor(run.color, kStepEnded)     ? Row::Ended
                                                                              : Row::Missing;
        break;
      }
    }
    return rows;
  }

  // Draws the build page until the run has ended and the page shows it;
  // `each_frame` sees every frame drawn while it ran. False after 60 s.
  bool DrawUntilFinished(const std::function<void()>& each_frame = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      const bool ended = !builder_->running && builder_->Snapshot().finished;
      Frame();
      if (ended) {
        Frame();
        return true;
      }
      if (each_frame) each_frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // Chooses the reference image on the disc page and waits for its verdict.
  void ChooseReferenceDisc() {
    ASSERT_EQ(ui_.page, Page::Iso);
    disc_ = ReferenceDisc();
    shell_fake::Get().iso_answers.push_back(disc_);
    Frame();
    ASSERT_TRUE(Click("Choisir l'ISO…"));
    ASSERT_TRUE(FramesUntilCollected());
    Frame();
    ASSERT_TRUE(harness_.Shows(kRecognised)) << harness_.AllText();
  }

  // From the folders page to the end of the first build, every consent given.
  void WalkFirstRun(const std::function<void()>& each_build_frame = {}) {
    ASSERT_EQ(ui_.page, Page::Folders);
    // Never the machine's own Program Files: the known folders are the test's.
    ASSERT_EQ(DefaultGameDir(root_), g_known_folders / L"Program Files" / L"Kelb2PC");
    Frame();
    ASSERT_TRUE(harness_.Shows(Utf8(DefaultGameDir(root_)))) << harness_.AllText();
    ASSERT_TRUE(Click("Continuer"));
    ASSERT_EQ(ui_.page, Page::Iso) << ui_.status.text;

    ChooseReferenceDisc();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Click("Continuer"));
    ASSERT_EQ(ui_.page, Page::Dlss);

    Frame();
    ASSERT_TRUE(Click(kNvidiaConsent));
    ASSERT_TRUE(Click("Installer DLSS et continuer"));
    ASSERT_EQ(ui_.page, Page::Microsoft);

    Frame();
    ASSERT_TRUE(Click(kMicrosoftConsent));
    ASSERT_TRUE(Click("Lancer la construction"));
    ASSERT_EQ(ui_.page, Page::Build);
    ASSERT_TRUE(DrawUntilFinished(each_build_frame)) << "the build did not end";
  }

  // The launcher started again on the same folders: what it knows comes
  // from the settings file alone.
  void Restart() {
    builder_.reset();
    ui_ = Ui{};
    ui_.hwnd = page_fixture::kOwner;
    ui_.root = root_;
    ui_.settings = LoadSettings(MakeLayout(root_, Settings{}).settings_file);
    ui_.layout = MakeLayout(root_, ui_.settings);
    ui_.bold_font = harness_.bold_font();
    builder_ = std::make_unique<builder::Builder>(ui_.layout);
    ui_.builder = builder_.get();
    ui_.page = FirstPage(ui_.settings, ui_.layout);
  }

  // "JOUER" through the demo game: the image it was given on its command
  // line and in kelb2.toml, as its report shows them.
  void ExpectGameGetsImage(const char* button, const fs::path& image, const fs::path& not_image) {
    fs::remove(report_);
    ASSERT_TRUE(Click(button)) << harness_.AllText();
    const std::string report = WaitForGameReport(report_);
    ASSERT_FALSE(report.empty()) << "the demo game did not report";
    EXPECT_NE(report.find("--title.game_root=" + Utf8(image) + "\r\n"), std::string::npos) << report;
    const std::string toml = report.substr(report.find("kelb2.toml :"));
    EXPECT_NE(toml.find(Utf8(image.filename())), std::string::npos) << toml;
    EXPECT_EQ(toml.find(Utf8(not_image.filename())), std::string::npos) << toml;
  }

  fs::path disc_;
  fs::path report_ = dir_.path() / L"rapport du jeu.txt";

  std::vector<std::wstring> steered_;
};

TEST_F(FirstRunTest, FromTheFoldersPageToTheGame) {
  // Each program sleeps a little so that its step is seen running; the real
  // Ninja's counters give a real percentage.
  Steer(L"REFKIT_XWIN", L"sleep=300");
  Steer(L"REFKIT_CURL", L"sleep=150");
  Steer(L"REFKIT_KAVRIT", L"sleep=600");
  Steer(L"REFKIT_GAME_REPORT", report_.wstring());

  std::set<int> seen_running;
  bool seen_percentage = false;
  std::string faults;
  size_t ended_before = 0;
  const auto watch = [&] {
    if (ui_.page != Page::Build || harness_.Shows("Le jeu est prêt !")) return;
    const Rows rows = StepRows();
    // Rows move forward only: ended ones, at most one running, then pending.
    size_t i = 0;
    while (i < rows.size() && rows[i] == Row::Ended) ++i;
    const size_t ended = i;
    if (i < rows.size() && rows[i] == Row::Running) seen_running.insert(static_cast<int>(i++));
    while (i < rows.size() && rows[i] == Row::Pending) ++i;
    if (i != rows.size() || ended < ended_before) faults += Describe(rows) + " ";
    ended_before = ended;
    // Ninja's own counter, as a percentage beside the step it describes.
    const builder::BuildState s = builder_->Snapshot();
    if (rows[static_cast<size_t>(BuildStep::Compile)] == Row::Running && s.fraction > 0.0f && s.fraction < 1.0f &&
        harness_.Shows(std::to_string(static_cast<int>(s.fraction * 100)) + " %")) {
      seen_percentage = true;
    }
  };
  WalkFirstRun(watch);
  if (HasFatalFailure()) return;

  EXPECT_TRUE(elevation_fake::Get().requests.empty());
  EXPECT_TRUE(faults.empty()) << "rows out of order: " << faults;
  for (const BuildStep step : {BuildStep::MsLibraries, BuildStep::Dlss, BuildStep::Configure, BuildStep::Compile}) {
    EXPECT_TRUE(seen_running.count(static_cast<int>(step))) << builder::StepName(static_cast<int>(step));
  }
  EXPECT_TRUE(seen_percentage);

  ASSERT_TRUE(harness_.Shows("Le jeu est prêt !")) << harness_.AllText();
  EXPECT_EQ(Describe(StepRows()), "EEEEEE");
  EXPECT_FALSE(harness_.Shows("(déjà présentes)"));
  EXPECT_FALSE(harness_.Shows("(échec"));

  // What the build installed and recorded, in the default folders.
  const fs::path game = g_known_folders / L"Program Files" / L"Kelb2PC";
  EXPECT_EQ(ui_.layout.game, game);
  EXPECT_EQ(ui_.layout.cache, g_known_folders / L"Local" / L"Kelb2PC");
  for (const wchar_t* file : {L"kelb2.exe", L"kelb2.toml", L"nvngx_dlss.dll", L"nvngx_dlss_LICENSE.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(game / file)) << Utf8(file);
  }
  // The long-path warning's measure covers every path this build made.
  const size_t reach = BuildPathReach(ui_.layout.kit_project);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(game)) {
    EXPECT_LE(entry.path().native().size(), game.native().size() + 1 + reach) << Utf8(entry.path());
  }
  const Settings saved = Saved();
  EXPECT_EQ(saved.iso, disc_);
  EXPECT_EQ(DlssChoiceText(saved.dlss), "yes");
  EXPECT_EQ(saved.sha1, ui_.iso.check->sha1);
  EXPECT_TRUE(saved.game_dir.empty());
  EXPECT_TRUE(saved.cache_dir.empty());

  ASSERT_TRUE(Click("JOUER"));
  Frame();
  EXPECT_EQ(ui_.page, Page::Build);
  EXPECT_TRUE(harness_.Shows("Bonne course !")) << harness_.AllText();
  const std::string report = WaitForGameReport(report_);
  ASSERT_FALSE(report.empty()) << "the demo game did not report";
  EXPECT_NE(report.find("Arguments :\r\n  --title.game_root=" + Utf8(disc_) + "\r\n  --app.cache_root=" +
                        Utf8(ui_.layout.cache) + "\r\n  --app.user_root=" + Utf8(ui_.layout.user) + "\r\n\r\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Dossier de travail : " + Utf8(game) + "\r\n"), std::string::npos) << report;
  EXPECT_TRUE(fs::is_directory(ui_.layout.cache));
}

// The same first run without a mouse: the keyboard (Tab to move, Space for
// the boxes, Return to press) or a pad (down on the cross to move, A to press
// and tick), from the first frame of every page.
struct InputKeys {
  const char* name;
  ImGuiKey move;
  ImGuiKey tick;
  ImGuiKey press;
  bool pad;
};

class FirstRunInputTest : public FirstRunTest, public ::testing::WithParamInterface<InputKeys> {
 protected:
  void TearDown() override {
    SetPlaceSourcesLookup(nullptr);
    FirstRunTest::TearDown();
  }
  // "Choisir l'ISO…": the native dialog for the keyboard; for the pad, the
  // launcher's own chooser, opened on the images' folder as Downloads.
  void ChooseImage(const fs::path& image) {
    if (!GetParam().pad) {
      shell_fake::Get().iso_answers.push_back(image);
      Use("Choisir l'ISO…", GetParam().press);
      return;
    }
    TestKnownFolders().downloads = image.parent_path();
    SetPlaceSourcesLookup([] { return PlaceSources{}; });
    Use("Choisir l'ISO…", GetParam().press);
    ASSERT_NE(ui_.chooser.target, ChooserTarget::None);
    Frame();
    harness_.Press(ImGuiKey_GamepadFaceDown, ui_);  // the first place
    ASSERT_TRUE(harness_.MoveFocusTo(Utf8(image.filename()), ImGuiKey_GamepadDpadDown, ui_)) << harness_.AllText();
    harness_.Press(ImGuiKey_GamepadFaceDown, ui_);
    ASSERT_EQ(ui_.iso.image, image);
  }
  // Moves to the widget labelled `label` and acts on it with `key`.
  void Use(const char* label, ImGuiKey key) {
    ASSERT_TRUE(Reach(label)) << label << "\n" << harness_.AllText();
    harness_.Press(key, ui_);
  }
  // Tab goes through every item; the pad's cross goes down from row to row
  // and along a row of buttons, as a person looking for one does.
  bool Reach(const char* label) {
    if (!GetParam().pad) return harness_.MoveFocusTo(label, GetParam().move, ui_);
    for (int row = 0; row < 12; ++row) {
      Sweep(ImGuiKey_GamepadDpadLeft, nullptr);
      if (Sweep(ImGuiKey_GamepadDpadRight, label)) return true;
      harness_.Press(ImGuiKey_GamepadDpadDown, ui_);
    }
    return false;
  }
  // Presses `key` until the focus stops moving or reaches `label`.
  bool Sweep(ImGuiKey key, const char* label) {
    for (int step = 0; step < 8; ++step) {
      const std::string focused = harness_.FocusedLabel();
      if (label && focused == label) return true;
      harness_.Press(key, ui_);
      if (harness_.FocusedLabel() == focused) return false;
    }
    return false;
  }
  void WalkByKeys();
};

void FirstRunInputTest::WalkByKeys() {
  const InputKeys keys = GetParam();
  if (keys.pad) ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasGamepad;
  Steer(L"REFKIT_KAVRIT", L"sleep=100");
  Frame();
  EXPECT_EQ(harness_.FocusedLabel(), "Continuer") << "the page's primary button has the focus";
  Use("Continuer", keys.press);
  ASSERT_EQ(ui_.page, Page::Iso) << ui_.status.text;

  disc_ = ReferenceDisc();
  Frame();
  ChooseImage(disc_);
  ASSERT_TRUE(FramesUntilCollected());
  Frame();
  ASSERT_TRUE(harness_.Shows(kRecognised)) << harness_.AllText();
  Use("Continuer", keys.press);
  ASSERT_EQ(ui_.page, Page::Dlss);

  Frame();
  Use(kNvidiaConsent, keys.tick);
  ASSERT_TRUE(ui_.nvidia_consent);
  Use("Installer DLSS et continuer", keys.press);
  ASSERT_EQ(ui_.page, Page::Microsoft);

  Frame();
  Use(kMicrosoftConsent, keys.tick);
  ASSERT_TRUE(ui_.ms_consent);
  Use("Lancer la construction", keys.press);
  ASSERT_EQ(ui_.page, Page::Build);
  ASSERT_TRUE(DrawUntilFinished()) << "the build did not end";
  ASSERT_TRUE(harness_.Shows("Le jeu est prêt !")) << harness_.AllText();
  Frame();
  EXPECT_EQ(harness_.FocusedLabel(), "JOUER");
}

TEST_P(FirstRunInputTest, FromTheFoldersPageToTheReadyGame) {
  WalkByKeys();
}

// A rebuild from another image that fails, by the same keys: back on the
// ready page, the game is the installed one, with its image.
TEST_P(FirstRunInputTest, AFailedRebuildEndsOnTheReadyPageWithTheInstalledImage) {
  const InputKeys keys = GetParam();
  WalkByKeys();
  if (HasFatalFailure()) return;
  const fs::path installed = disc_;
  Use("Accueil", keys.press);
  ASSERT_EQ(ui_.page, Page::Home);
  Frame();
  Use("Changer d'ISO", keys.press);
  ASSERT_EQ(ui_.page, Page::Iso);
  // Another version of the game, so that the recompiler has work to do.
  const fs::path other = UntestedDisc();
  Frame();
  ChooseImage(other);
  ASSERT_TRUE(FramesUntilCollected());
  Frame();
  Use("Continuer quand même", keys.tick);
  Steer(L"REFKIT_KAVRIT", L"exit=1");
  Use("Continuer", keys.press);
  ASSERT_EQ(ui_.page, Page::Build);
  ASSERT_TRUE(DrawUntilFinished()) << "the build did not end";
  ASSERT_TRUE(harness_.Shows("La construction a échoué")) << harness_.AllText();
  // Nobody tested that disc: it is the likely cause, and choosing another
  // one is what the page offers first.
  EXPECT_TRUE(harness_.Shows("c'est la cause probable de l'échec de la recompilation")) << harness_.AllText();
  EXPECT_EQ(harness_.FocusedLabel(), "Changer d'ISO");
  Use("Retour", keys.press);
  ASSERT_EQ(ui_.page, Page::Iso);
  Frame();
  harness_.Press(keys.pad ? ImGuiKey_GamepadFaceRight : ImGuiKey_Escape, ui_);
  ASSERT_EQ(ui_.page, Page::Home);
  Frame();
  EXPECT_TRUE(harness_.Shows("ISO : " + Utf8(installed))) << harness_.AllText();
  EXPECT_EQ(harness_.FocusedLabel(), "JOUER");
  EXPECT_EQ(Saved().iso, installed);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FirstRunInputTest,
                         ::testing::Values(InputKeys{"Keyboard", ImGuiKey_Tab, ImGuiKey_Space, ImGuiKey_Enter, false},
                                           InputKeys{"Pad", ImGuiKey_GamepadDpadDown, ImGuiKey_GamepadFaceDown,
                                                     ImGuiKey_GamepadFaceDown, true}),
                         [](const ::testing::TestParamInfo<InputKeys>& info) { return info.param.name; });

// On the installed game, DLSS comes and goes without a rebuild; a download
// that fails leaves the run to be retried as it was.
TEST_F(FirstRunTest, DlssRemovedThenAddedAgainFromTheReadyPage) {
  WalkFirstRun();
  if (HasFatalFailure()) return;
  const fs::path dll = ui_.layout.game / L"nvngx_dlss.dll";
  ASSERT_TRUE(fs::exists(dll));
  const std::string exe = ReadFile(ui_.layout.game / L"kelb2.exe");

  ASSERT_TRUE(Click("Accueil"));
  Frame();
  ASSERT_TRUE(harness_.Shows("NVIDIA DLSS : installé")) << harness_.AllText();
  ASSERT_TRUE(Click("NVIDIA DLSS…"));
  Frame();
  ASSERT_TRUE(Click("Retirer DLSS"));
  ASSERT_EQ(ui_.page, Page::Build);
  ASSERT_TRUE(DrawUntilFinished());
  EXPECT_TRUE(harness_.Shows("Le jeu est prêt !")) << harness_.AllText();
  // What was done, and only the steps that ran.
  EXPECT_TRUE(harness_.Shows("NVIDIA DLSS retiré.")) << harness_.AllText();
  EXPECT_EQ(Describe(StepRows()), "-----E");
  EXPECT_FALSE(harness_.Shows("Construit en"));
  EXPECT_FALSE(fs::exists(dll));
  EXPECT_FALSE(fs::exists(ui_.layout.game / L"nvngx_dlss_LICENSE.txt"));
  EXPECT_EQ(ReadFile(ui_.layout.game / L"kelb2.exe"), exe);
  EXPECT_EQ(DlssChoiceText(Saved().dlss), "no");

  ASSERT_TRUE(Click("Accueil"));
  Frame();
  EXPECT_TRUE(harness_.Shows("NVIDIA DLSS : non installé")) << harness_.AllText();

  // The downloaded copies are gone and NVIDIA's server cannot be reached.
  fs::remove_all(ui_.layout.dlss_dir);
  Steer(L"REFKIT_CURL", L"exit=7");
  ASSERT_TRUE(Click("NVIDIA DLSS…"));
  Frame();
  ASSERT_TRUE(Click(kNvidiaConsent));
  ASSERT_TRUE(Click("Installer DLSS"));
  ASSERT_EQ(ui_.page, Page::Build);
  ASSERT_TRUE(DrawUntilFinished());
  const std::string message = "Le téléchargement de NVIDIA DLSS a échoué. Le journal complet est dans " +
                              WideToUtf8(ui_.layout.builder_log.generic_wstring()) + ".";
  EXPECT_TRUE(harness_.Shows("L'installation de NVIDIA DLSS a échoué")) << harness_.AllText();
  const auto color = harness_.ColorOf(message);
  ASSERT_TRUE(color.has_value()) << harness_.AllText();
  EXPECT_TRUE(SameColor(*color, kError));
  // The details, open (long lines are cut at the log's edge).
  EXPECT_TRUE(harness_.Shows("ERREUR : Le téléchargement de NVIDIA DLSS a échoué."));
  EXPECT_FALSE(fs::exists(dll));

  Unsteer(L"REFKIT_CURL");
  ASSERT_TRUE(Click("Réessayer"));
  ASSERT_TRUE(DrawUntilFinished());
  EXPECT_TRUE(harness_.Shows("Le jeu est prêt !")) << harness_.AllText();
  EXPECT_TRUE(harness_.Shows("NVIDIA DLSS installé.")) << harness_.AllText();
  EXPECT_EQ(Describe(StepRows()), "--E--E");
  EXPECT_TRUE(fs::exists(dll));
  EXPECT_EQ(ReadFile(ui_.layout.game / L"kelb2.exe"), exe);
  EXPECT_EQ(DlssChoiceText(Saved().dlss), "yes");
}

struct StopCase {
  const char* name;
  const wchar_t* compile;  // how the recompiler is steered, inside the real Ninja
  bool cancel;             // "Annuler" once compilation runs
  const char* title;
  bool error;            // the compiler's failure is the run's message
  const char* log_line;  // seen in the details
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class FirstRunStopTest : public FirstRunTest, public ::testing::WithParamInterface<StopCase> {
 protected:
  // "Continuer" on an accepted disc, the recompiler steered as the case says,
  // and the build drawn to its end; "Annuler" then "Arrêter" once it
  // compiles, when the case stops it. True when it was stopped.
  bool BuildUntilItEnds() {
    const StopCase& c = GetParam();
    Steer(L"REFKIT_KAVRIT", c.compile);
    EXPECT_TRUE(Click("Continuer"));
    EXPECT_EQ(ui_.page, Page::Build);
    bool cancelled = false;
    EXPECT_TRUE(DrawUntilFinished([&] {
      if (!c.cancel || cancelled || StepRows()[static_cast<size_t>(BuildStep::Compile)] != Row::Running) return;
      // Asked once, and stopped.
      ASSERT_TRUE(Click("Annuler"));
      Frame();
      ASSERT_TRUE(Click("Arrêter"));
      cancelled = true;
    })) << "the build did not end";
    return cancelled;
  }
};

// A compilation that fails or is cancelled leaves no game; the page says so
// with the log open, and "Réessayer" (or, after a stop, "Relancer la
// construction") builds it whole.
TEST_P(FirstRunStopTest, StoppedCompilationCanBeRetried) {
  const StopCase& c = GetParam();
  // Folders accepted, DLSS declined, Microsoft's libraries already there:
  // "Continuer" on the disc page starts the build.
  ui_.settings.dlss = DlssChoice::No;
  SaveSettings(ui_.settings, ui_.layout.settings_file);
  fs::create_directories(ui_.layout.msvc / L"VC" / L"Tools" / L"MSVC" / L"14.44.35207");
  fs::create_directories(ui_.layout.msvc / L"Windows Kits" / L"10" / L"Lib" / L"10.0.26100.0");
  ui_.page = Page::Iso;
  ChooseReferenceDisc();
  if (HasFatalFailure()) return;

  const auto started = std::chrono::steady_clock::now();
  const bool cancelled = BuildUntilItEnds();
  if (HasFailure()) return;
  // The compiler was stopped, not waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(cancelled, c.cancel);

  EXPECT_TRUE(harness_.Shows(c.title)) << harness_.AllText();
  const std::string error = builder_->Snapshot().error;
  if (c.error) {
    // The step's own sentence, then what failed, quoted from Ninja's report.
    EXPECT_TRUE(error.starts_with("La commande a échoué (code 1). Le journal complet est dans " +
                                  WideToUtf8(ui_.layout.builder_log.generic_wstring()) +
                                  ". Échec de recompiled/kelb2_recompiled.cpp"))
        << error;
    EXPECT_TRUE(error.ends_with(" : « erreur du recompilateur »")) << error;
    // On the page: the command and the log, then the file and what the tool
    // said, then what to do, each apart.
    const std::string summary = builder_->Snapshot().error_summary;
    EXPECT_FALSE(summary.ends_with("»")) << summary;
    const auto color = harness_.ColorOf(summary);
    ASSERT_TRUE(color.has_value()) << harness_.AllText();
    EXPECT_TRUE(SameColor(*color, kError));
    EXPECT_TRUE(harness_.Shows("L'échec porte sur recompiled/kelb2_recompiled.cpp, qui dit : « erreur du "
                               "recompilateur »."))
        << harness_.AllText();
    EXPECT_TRUE(harness_.Shows("Clique sur « Réessayer »")) << harness_.AllText();
  } else {
    EXPECT_EQ(error, "");
  }
  EXPECT_TRUE(harness_.Shows(c.log_line)) << harness_.AllText();  // the details, open
  // The stopped step no longer spins.
  EXPECT_NE(StepRows()[static_cast<size_t>(BuildStep::Compile)], Row::Running);
  EXPECT_FALSE(fs::exists(ui_.layout.game / L"kelb2.exe"));
  EXPECT_EQ(harness_.Find("Annuler"), nullptr);
  EXPECT_NE(harness_.Find("Retour"), nullptr);

  ASSERT_TRUE(Click("Ouvrir le journal"));
  EXPECT_EQ(shell_fake::Get().opened, std::vector<std::wstring>{ui_.layout.builder_log.wstring()});

  Unsteer(L"REFKIT_KAVRIT");
  ASSERT_TRUE(Click(c.cancel ? "Relancer la construction" : "Réessayer"));
  ASSERT_TRUE(DrawUntilFinished());
  EXPECT_TRUE(harness_.Shows("Le jeu est prêt !")) << harness_.AllText();
  EXPECT_TRUE(fs::exists(ui_.layout.game / L"kelb2.exe"));
  EXPECT_EQ(Saved().iso, disc_);
}

// Installed from one image, then a rebuild from another that fails or is
// stopped: the game stays the one built, with the image it was built from,
// on every page, for the game itself and after a restart.
TEST_P(FirstRunStopTest, ARebuildFromAnotherImageThatStopsKeepsTheInstalledOne) {
  const StopCase& c = GetParam();
  Steer(L"REFKIT_GAME_REPORT", report_.wstring());
  WalkFirstRun();
  if (HasFatalFailure()) return;
  const fs::path installed = disc_;
  ASSERT_TRUE(Click("Accueil"));
  Frame();
  ASSERT_TRUE(Click("Changer d'ISO"));
  // Another version of the game, so that the recompiler has work to do.
  const fs::path other = UntestedDisc();
  shell_fake::Get().iso_answers.push_back(other);
  Frame();
  ASSERT_TRUE(Click("Choisir l'ISO…"));
  ASSERT_TRUE(FramesUntilCollected());
  Frame();
  ASSERT_TRUE(Click("Continuer quand même"));
  EXPECT_EQ(BuildUntilItEnds(), c.cancel);
  if (HasFailure()) return;
  ASSERT_TRUE(harness_.Shows(c.title)) << harness_.AllText();

  ExpectGameGetsImage("JOUER", installed, other);
  EXPECT_EQ(Saved().iso, installed);
  // The disc page still offers the image being tried.
  ASSERT_TRUE(Click("Retour"));
  EXPECT_EQ(ui_.page, Page::Iso);
  EXPECT_EQ(ui_.iso.image, other);
  Frame();
  ASSERT_TRUE(Click("Retour"));
  ASSERT_EQ(ui_.page, Page::Home);
  Frame();
  EXPECT_TRUE(harness_.Shows("ISO : " + Utf8(installed))) << harness_.AllText();
  ExpectGameGetsImage("JOUER", installed, other);

  Restart();
  ASSERT_EQ(ui_.page, Page::Home);
  Frame();
  EXPECT_TRUE(harness_.Shows("ISO : " + Utf8(installed))) << harness_.AllText();
  ExpectGameGetsImage("JOUER", installed, other);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, FirstRunStopTest,
    ::testing::Values(StopCase{"Failed", L"say=erreur du recompilateur;exit=1", false, "La construction a échoué", true,
                               "ERREUR : La commande a échoué (code 1)."},
                      StopCase{"Cancelled", L"sleep=30000", true, "Construction annulée", false,
                               "Construction annulée."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
