// CPU time of DrawUi per frame, page by page and in the built-in chooser
// over a folder of 5000 images, headless: the launcher's look
// and fonts, 1000 timed frames after a warm-up, only the DrawUi call timed
// (not the library's NewFrame and Render). The build page is measured with a
// full log tail (2000 lines), running and after a failure, when its details
// are open. The game is installed, with DLSS, as the ready page and a failed
// build page meet it. Prints the mean and the median frame of each, the
// heaviest, the folders page against the Windows questions it once asked
// every frame, the ready and failed build pages against the game-folder
// questions they once asked every frame, and what a kit-version read costs
// on its own.
//
//   ui_bench WORK_FOLDER

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/look.h"
#include "builder/builder.h"
#include "config/install_marker.h"
#include "config/kit.h"
#include "config/layout.h"
#include "config/settings.h"
#include "config/text.h"
#include "imgui.h"
#include "platform/files.h"
#include "platform/places.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWarmUpFrames = 30;
constexpr int kTimedFrames = 1000;

struct Result {
  std::string name;
  double mean_us = 0.0;
  double median_us = 0.0;
};

void CompleteTextureRequests() {
  for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) {
    if (tex->Status == ImTextureStatus_WantCreate) tex->SetTexID(static_cast<ImTextureID>(1));
    if (tex->Status == ImTextureStatus_WantDestroy) tex->SetStatus(ImTextureStatus_Destroyed);
    else if (tex->Status != ImTextureStatus_OK) tex->SetStatus(ImTextureStatus_OK);
  }
}

Result Measure(const char* name, Ui& ui) {
  Result result{name};
  std::vector<double> samples;
  for (int frame = 0; frame < kWarmUpFrames + kTimedFrames; ++frame) {
    ImGui::NewFrame();
    const auto start = std::chrono::steady_clock::now();
    DrawUi(ui);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    ImGui::Render();
    CompleteTextureRequests();
    if (frame >= kWarmUpFrames) samples.push_back(us);
  }
  for (double us : samples) result.mean_us += us / kTimedFrames;
  std::sort(samples.begin(), samples.end());
  result.median_us = samples[samples.size() / 2];
  return result;
}

// What the folders page used to ask Windows on every frame, before it kept
// the answers: the reference its frame is compared with, measured here.
double PerFrameQuestionsUs(const Ui& ui) {
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t bytes = 0;
  for (int n = 0; n < kTimedFrames; ++n) {
    const fs::path rows[][2] = {{ui.settings.game_dir, DefaultGameDir(ui.root)},
                                {ui.settings.cache_dir, DefaultCacheDir(ui.root)}};
    for (const auto& [field, default_dir] : rows) {
      const fs::path effective = field.empty() ? default_dir : field;
      bytes += FreeSpace(effective);
      std::error_code ec;
      bytes += fs::exists(fs::status(effective, ec)) ? 1 : 0;
      bytes += IsFolderWritable(effective) ? 1 : 0;
    }
  }
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kTimedFrames;
  return bytes == 0 ? us : us;  // keeps the answers alive
}

// An install of kelb2.exe and eleven more files with their marker, and
// DLSS offered by the kit and installed.
void WriteInstalledGame(const Layout& layout) {
  std::vector<InstalledFile> files;
  for (int n = 0; n < 12; ++n) {
    const std::string name = n == 0 ? "kelb2.exe" : "bibliotheque" + std::to_string(n) + ".dll";
    const std::string bytes(4096 * (n + 1), 'x');
    std::ofstream(layout.game / Utf8ToWide(name), std::ios::binary) << bytes;
    files.push_back({name, bytes.size(), std::string(40, '0')});
  }
  std::ofstream(layout.game / kInstallMarkerName, std::ios::binary) << InstallMarkerText(files);
  fs::create_directories(layout.sdk);
  std::ofstream(layout.sdk / L"DLSS.txt") << "";
  std::ofstream(layout.game / L"nvngx_dlss.dll") << "";
}

// What the ready page and a failed build page used to ask of the game folder
// and the kit on every frame, before they kept the answers.
double PerFrameGameQuestionsUs(const Ui& ui) {
  const auto start = std::chrono::steady_clock::now();
  int answers = 0;
  for (int n = 0; n < kTimedFrames; ++n) {
    answers += GameInstalled(ui.layout) ? 1 : 0;
    answers += KitHasDlss(ui.layout) && DlssInstalled(ui.layout) ? 1 : 0;
  }
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kTimedFrames;
  return answers == 0 ? us : us;  // keeps the answers alive
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ui_bench WORK_FOLDER\n");
    return 2;
  }
  const fs::path root = argv[1];
  fs::create_directories(root / L"kit");
  std::ofstream(root / L"kit" / L"VERSION.txt") << "Commit: 1a2b3c4\n";

  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(880, 680);
  io.DeltaTime = 1.0f / 60.0f;
  io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
  ConfigureImGui();
  ApplyLook(1.0f);

  // Folders inside the work folder: the folders page tests them every frame.
  Settings settings;
  settings.game_dir = root / L"jeu";
  settings.cache_dir = root / L"cache";
  fs::create_directories(settings.game_dir);
  fs::create_directories(settings.cache_dir);

  Ui ui;
  ui.root = root;
  ui.settings = settings;
  ui.layout = MakeLayout(root, settings);
  builder::Builder builder(ui.layout);
  ui.builder = &builder;
  ui.settings.iso = root / L"Kelb 2.iso";
  WriteInstalledGame(ui.layout);
  if (!GameInstalled(ui.layout)) {
    std::fprintf(stderr, "ui_bench : le jeu du banc d'essai ne compte pas comme installé\n");
    return 1;
  }
  wchar_t windows[MAX_PATH] = L"C:\\Windows";
  GetWindowsDirectoryW(windows, MAX_PATH);
  ui.bold_font = LoadFonts(fs::path(windows) / L"Fonts", ui.font_size);

  const char* kPages[] = {"Home", "Folders", "Iso", "Dlss", "Microsoft", "Build"};
  std::vector<Result> results;
  for (int page = 0; page < 6; ++page) {
    ui.page = static_cast<Page>(page);
    results.push_back(Measure(kPages[page], ui));
  }

  ui.page = Page::Build;
  for (size_t n = 0; n < builder::Builder::kLogTailLines; ++n) {
    builder.Log("[" + std::to_string(n + 1) + "/2000] Building CXX object src/CMakeFiles/kelb2.dir/ppc_recomp." +
                std::to_string(n) + ".cpp.obj");
  }
  builder.SetStep(builder::BuildStep::Compile, builder::StepState::Running);
  builder.SetDetail("Compilation", 0.42f);
  results.push_back(Measure("Build, journal de 2000 lignes, en cours", ui));
  builder.Fail("La compilation a échoué.");
  builder.Finish(false);
  const size_t failed_build = results.size();
  results.push_back(Measure("Build, journal de 2000 lignes, échec", ui));

  // The built-in chooser in a folder of 5000 images, focused halfway down:
  // read once on entering, then only the rows in sight are drawn.
  const fs::path crowded = root / L"5000 images";
  fs::create_directories(crowded);
  for (int n = 0; n < 5000; ++n) std::ofstream(crowded / (L"image " + std::to_wstring(10000 + n) + L".iso"));
  ui.page = Page::Iso;
  ui.iso.image = crowded / L"image 10000.iso";
  OpenChooser(ui, ChooserTarget::DiscImage);
  const auto listing_start = std::chrono::steady_clock::now();
  ui.chooser.folder = crowded;
  ui.chooser.listing = ListFolder(crowded);
  const double listing_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - listing_start).count();
  const size_t listed = ui.chooser.listing.entries.size();
  for (std::size_t n = 0; n < listed; ++n) ui.chooser.shown.push_back(n);
  ui.chooser.focus_row = 2500;
  const size_t chooser_result = results.size();
  results.push_back(Measure("Sélecteur, dossier de 5000 images", ui));
  ui.chooser = Chooser{};
  ui.iso.image.clear();

  ui.kit_missing = "kit/tools/ninja/ninja.exe";
  results.push_back(Measure("Installation incomplète", ui));

  for (const Result& r : results) {
    std::printf("DrawUi %-42s moyenne %7.1f µs, médiane %7.1f µs par image (%d images)\n", r.name.c_str(),
                r.mean_us, r.median_us, kTimedFrames);
  }
  const double questions_us = PerFrameQuestionsUs(ui);
  const Result& folders = results[static_cast<size_t>(Page::Folders)];
  std::printf("Page Folders : %.3f ms par image ; ses questions à Windows, quand elle les posait à chaque image "
              "(référence, même exécution) : %.3f ms ; rapport %.2f ; objectif 0,3 ms : %s\n",
              folders.mean_us / 1000.0, questions_us / 1000.0, folders.mean_us / questions_us,
              folders.mean_us <= 300.0 ? "atteint" : "MANQUÉ");
  const double game_us = PerFrameGameQuestionsUs(ui);
  const double others_us = (results[static_cast<size_t>(Page::Iso)].mean_us +
                            results[static_cast<size_t>(Page::Dlss)].mean_us +
                            results[static_cast<size_t>(Page::Microsoft)].mean_us) / 3.0;
  const Result& home = results[static_cast<size_t>(Page::Home)];
  const Result& failed = results[failed_build];
  std::printf("Page Home : %.3f ms par image, Build après un échec : %.3f ms ; pages Iso, Dlss et Microsoft : "
              "%.3f ms en moyenne ; leurs questions au dossier du jeu, quand elles les posaient à chaque image "
              "(référence, même exécution) : %.3f ms\n",
              home.mean_us / 1000.0, failed.mean_us / 1000.0, others_us / 1000.0, game_us / 1000.0);
  std::printf("Sélecteur dans un dossier de 5000 images (%zu lues en %.1f ms à l'entrée) : %.3f ms par image, "
              "contre %.3f ms en moyenne pour les pages Iso, Dlss et Microsoft\n",
              listed, listing_ms, results[chooser_result].mean_us / 1000.0, others_us / 1000.0);
  const Result& heaviest =
      *std::max_element(results.begin(), results.end(), [](auto& a, auto& b) { return a.mean_us < b.mean_us; });
  std::printf("Page la plus lourde : %s, %.3f ms par image\n", heaviest.name.c_str(), heaviest.mean_us / 1000.0);

  const auto start = std::chrono::steady_clock::now();
  size_t length = 0;
  for (int n = 0; n < kTimedFrames; ++n) length += KitVersion(ui.layout).size();
  const double kit_us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kTimedFrames;
  std::printf("KitVersion seule (lecture de kit/VERSION.txt, une fois par construction) : %.1f µs par appel (%zu)\n",
              kit_us, length);

  ImGui::DestroyContext();
  return 0;
}
