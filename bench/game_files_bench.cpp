// game_files_bench: the launcher's own work on the game's files, timed inside
// the process, for game_files.sh to set beside a plain copy and sha1sum.
//   game_files_bench make BASE FILES MEGABYTES  a build's output of FILES files
//   game_files_bench install BASE               the install step (staging, swap, clean-up)
//   game_files_bench copy BASE                  the same files copied with CopyFileW
//   game_files_bench verify BASE                "Vérifier l'installation"
// Each timing mode prints its seconds.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "builder/builder.h"
#include "builder/verify_install.h"
#include "config/layout.h"
#include "config/settings.h"
#include "config/text.h"
#include "platform/file_tree.h"

namespace fs = std::filesystem;

namespace builder {
struct BuilderAccess {
  static bool InstallGame(Builder& b, Settings& settings) {
    const std::vector<std::uint8_t> no_disc;
    RunInput input{no_disc, std::string(40, 'a'), settings};
    return b.InstallGame(input) == StepOutcome::Done;
  }
};
}  // namespace builder

namespace {

Layout BenchLayout(const fs::path& base) {
  Settings settings;
  settings.game_dir = base / L"Jeu";
  return MakeLayout(base / L"Lanceur", settings);
}

fs::path Output(const Layout& layout) { return layout.objects / L"bin"; }

double Seconds(const std::function<bool()>& work) {
  const auto start = std::chrono::steady_clock::now();
  if (!work()) return -1.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Print(double seconds, const char* what) {
  if (seconds < 0) {
    std::fprintf(stderr, "game_files_bench: %s failed\n", what);
    return 1;
  }
  std::printf("%.3f\n", seconds);
  return 0;
}

int Make(const fs::path& base, int files, long long megabytes) {
  const fs::path output = Output(BenchLayout(base));
  fs::create_directories(output);
  const std::size_t each = static_cast<std::size_t>(megabytes * 1048576 / files);
  std::string bytes(each, '\0');
  for (int i = 0; i < files; ++i) {
    // Bytes of their own in every file, as a game's are.
    for (std::size_t at = 0; at < bytes.size(); at += 64) bytes[at] = static_cast<char>(i * 31 + at / 64);
    const std::wstring name = i == 0 ? L"kelb2.exe" : L"kelb2_part_" + std::to_wstring(i) + L".dll";
    std::ofstream(output / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(each));
  }
  return 0;
}

int Install(const fs::path& base) {
  const Layout layout = BenchLayout(base);
  builder::Builder builder(layout);
  Settings settings;
  settings.game_dir = layout.game;
  return Print(Seconds([&] { return builder::BuilderAccess::InstallGame(builder, settings); }), "install");
}

int Copy(const fs::path& base) {
  const Layout layout = BenchLayout(base);
  const fs::path copy = base / L"copie";
  std::error_code ec;
  RemoveTree(copy, ec);
  fs::create_directories(copy);
  return Print(Seconds([&] {
                 for (const fs::directory_entry& entry : fs::directory_iterator(Output(layout))) {
                   if (!CopyFileW(entry.path().c_str(), (copy / entry.path().filename()).c_str(), FALSE)) return false;
                 }
                 return true;
               }),
               "copy");
}

int Verify(const fs::path& base) {
  const Layout layout = BenchLayout(base);
  builder::VerifyProgress progress;
  std::atomic<bool> cancel{false};
  builder::VerifyReport report;
  const double seconds = Seconds([&] {
    report = builder::VerifyInstall(layout, progress, cancel);
    return report.marker_read &&
           builder::CountVerdict(report, builder::FileVerdict::Intact) == static_cast<int>(report.files.size());
  });
  return Print(seconds, "verify");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::wstring> args(argv, argv + argc);
  if (args.size() == 5 && args[1] == L"make") return Make(args[2], std::stoi(args[3]), std::stoll(args[4]));
  if (args.size() == 3 && args[1] == L"install") return Install(args[2]);
  if (args.size() == 3 && args[1] == L"copy") return Copy(args[2]);
  if (args.size() == 3 && args[1] == L"verify") return Verify(args[2]);
  std::fprintf(stderr, "usage: game_files_bench make BASE FILES MEGABYTES | install BASE | copy BASE | verify BASE\n");
  return 2;
}
