// Arbitrary bytes as a disc image: open it, list the root and the folders in
// it, find and read default.xex, identify it; then the whole check at once.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "config/game.h"
#include "disc/disc_image.h"
#include "disc/iso_check.h"

namespace {

// DiscImage reads files, so every input goes through one file of this process,
// in memory when the system offers a RAM-backed folder.
const std::filesystem::path& InputFile() {
  static const std::filesystem::path file = [] {
    std::error_code ec;
    std::filesystem::path dir = "/dev/shm";
    if (!std::filesystem::is_directory(dir, ec)) dir = std::filesystem::temp_directory_path();
    return dir / ("kelb2_fuzz_disc_" + std::to_string(getpid()) + ".iso");
  }();
  return file;
}

struct RemoveInputFileAtExit {
  ~RemoveInputFileAtExit() {
    std::error_code ec;
    std::filesystem::remove(InputFile(), ec);
  }
} remove_input_file_at_exit;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& path = InputFile();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;

  DiscImage disc;
  std::string error;
  if (disc.Open(path, error)) {
    Check(error.empty());
    const std::vector<DiscEntry> root = disc.ListDirectory(disc.root_sector, disc.root_size, error);
    int folders = 0;
    for (const DiscEntry& entry : root) {
      if ((entry.attributes & kDiscDirectoryAttribute) == 0 || ++folders > 8) continue;
      std::string folder_error;
      disc.ListDirectory(entry.sector, entry.size, folder_error);
    }
    error.clear();
    if (const auto xex = disc.FindInRoot("default.xex", error)) {
      std::vector<std::uint8_t> bytes;
      if (disc.ReadEntry(*xex, bytes, error)) {
        Check(bytes.size() == xex->size);
        disc::IdentifyXex(bytes);
      } else {
        Check(!error.empty());
      }
    }
  } else {
    Check(!error.empty());
  }

  const disc::IsoCheck check = disc::CheckIso(path, kKelb2.title_id);
  Check(check.ok == check.message.empty());
  Check(!check.ok || check.title_id == kKelb2.title_id);
  return 0;
}
