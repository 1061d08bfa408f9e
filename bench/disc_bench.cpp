// Benchmarks of the disc check against the usual command-line tools, measured
// in the same run on the same machine. A native build: it measures the
// portable disc code, not the Windows build.
//
//   disc_bench WORK_FOLDER

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "config/game.h"
#include "disc/iso_check.h"
#include "disc/sha1.h"
#include "tools/make_disc/make_disc.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;

// Best of `runs` wall-clock times, in seconds.
double Best(int runs, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// Best of `runs` processor times of work done in this process, in seconds.
// openssl speed divides by its user CPU time, not the wall clock, so the
// SHA-1 rates set against it are taken the same way: a build running beside
// the benchmark then slows neither side.
double BestCpu(int runs, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const std::clock_t start = std::clock();
    work();
    best = std::min(best, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
  }
  return best;
}

double Command(int runs, const std::string& command) {
  return Best(runs, [&] {
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "disc_bench: failed: %s\n", command.c_str());
      std::exit(1);
    }
  });
}

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// "sha1   1864286.21k" at 16 KiB blocks, in thousands of bytes per second;
// the best of three one-second runs, as ours is the best of several. With
// sha_extensions false, OpenSSL is told the CPU lacks them (bit 29 of CPUID
// leaf 7 EBX, in the second word of its capability mask).
double OpensslSha1BytesPerSecond(bool sha_extensions) {
  const std::string command = std::string(sha_extensions ? "" : "OPENSSL_ia32cap=':~0x20000000' ") +
                              "openssl speed -evp sha1 -bytes 16384 -seconds 1 2>/dev/null";
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return 0;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
      char name[64];
      double thousands = 0;
      if (std::sscanf(line, "%63s %lfk", name, &thousands) == 2 && std::string(name) == "sha1")
        best = std::max(best, thousands * 1000);
    }
    pclose(pipe);
  }
  return best;
}

const char* PathName(sha1_blocks::Function blocks) {
  if (blocks == &sha1_blocks::ShaExtensions) return "SHA extensions";
  if (blocks == &sha1_blocks::Ssse3) return "SSSE3 schedule";
  return "portable";
}

// Bytes per second of one block function over the whole buffer.
double BlocksRate(sha1_blocks::Function blocks, int runs, const std::vector<std::uint8_t>& buffer) {
  const double seconds = BestCpu(runs, [&] {
    Sha1 sha;
    blocks(sha.h, buffer.data(), buffer.size() / 64);
  });
  return buffer.size() / seconds;
}

void Sha1Throughput() {
  const std::vector<std::uint8_t> buffer = make_disc::Filler(256 << 20, 11);
  std::string digest;
  const double ours = BestCpu(5, [&] { digest = Sha1Hex(buffer); });
  const double portable = BlocksRate(&sha1_blocks::Portable, 3, buffer);
  const double openssl = OpensslSha1BytesPerSecond(true);
  const double ours_rate = buffer.size() / ours;
  std::printf("1. Sha1, 256 MiB in memory: %.0f MB/s (%s path; portable path %.0f MB/s)\n",
              ours_rate / 1e6, PathName(sha1_blocks::Fastest()), portable / 1e6);
  std::printf("   openssl speed -evp sha1, 16 KiB blocks: %.0f MB/s\n", openssl / 1e6);
  std::printf("   ratio ours / openssl = %.2fx (goal: at least 0.9x)\n", ours_rate / openssl);

  // What a CPU without the SHA extensions gets, on both sides.
  const sha1_blocks::Function fallback = sha1_blocks::Fastest(false);
  const double fallback_rate = BlocksRate(fallback, 5, buffer);
  const double openssl_fallback = OpensslSha1BytesPerSecond(false);
  std::printf("   without SHA extensions: %.0f MB/s (%s path)\n", fallback_rate / 1e6, PathName(fallback));
  std::printf("   OPENSSL_ia32cap=\":~0x20000000\" openssl speed -evp sha1: %.0f MB/s\n",
              openssl_fallback / 1e6);
  std::printf("   ratio ours / OpenSSL (no SHA extensions) = %.2f (goal: at least 0.6)\n\n",
              fallback_rate / openssl_fallback);
}

void GitBlob(const fs::path& work) {
  const fs::path file = work / "blob64.bin";
  make_disc::WriteBytes(file, make_disc::Filler(64 << 20, 12));
  std::string ours_id;
  GitBlobSha1(file);  // brings the file into the page cache
  const double ours = Best(9, [&] { ours_id = GitBlobSha1(file); });
  const double git = Command(9, "git hash-object " + Quote(file) + " >/dev/null");
  std::printf("2. GitBlobSha1, 64 MiB file: %.3f s in process (%.0f MB/s)\n", ours, (64 << 20) / ours / 1e6);
  std::printf("   git hash-object: %.3f s (%.0f MB/s)\n", git, (64 << 20) / git / 1e6);
  std::printf("   ratio ours / git = %.3fx the time (goal: at most 0.3x)\n\n", ours / git);
  fs::remove(file);
}

void CheckImage(const fs::path& work) {
  constexpr std::uint64_t kPartition = 0xFD90000;
  constexpr std::uint64_t kImageSize = 7838695424;  // a dual-layer disc, about 7.3 GiB
  constexpr std::size_t kXexSize = 16 << 20;
  const fs::path image = work / "disque.iso";
  const make_disc::DiscLayout layout = make_disc::LayoutDisc(
      {make_disc::File("default.xex", make_disc::MakeXex(kKelb2.title_id, 0x5E13C07A, kXexSize, 13)),
       make_disc::Folder("media", {make_disc::File("intro.bin", make_disc::Filler(4096, 1))})});
  make_disc::WriteImage(image, kPartition, layout.bytes, kImageSize);
  const std::uint64_t xex_at =
      kPartition + std::uint64_t{layout.placed.at("default.xex").sector} * make_disc::kSectorSize;

  disc::IsoCheck check = disc::CheckIso(image, kKelb2.title_id);
  if (!check.ok) {
    std::fprintf(stderr, "disc_bench: CheckIso refused the image: %s\n", check.message.c_str());
    std::exit(1);
  }
  const double ours = Best(5, [&] { check = disc::CheckIso(image, kKelb2.title_id); });
  const double dd = Command(5, "dd if=" + Quote(image) + " bs=1M iflag=skip_bytes,count_bytes skip=" +
                                   std::to_string(xex_at) + " count=" + std::to_string(kXexSize) +
                                   " status=none | sha1sum >/dev/null");
  std::printf("3. CheckIso, sparse %.1f GiB image, partition at 0xFD90000, 16 MiB default.xex: %.4f s\n",
              kImageSize / (kMiB * 1024), ours);
  std::printf("   dd of those 16 MiB | sha1sum: %.4f s\n", dd);
  std::printf("   ratio ours / dd = %.2fx the time (goal: at most 1.2x)\n", ours / dd);
  fs::remove(image);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: disc_bench WORK_FOLDER\n");
    return 2;
  }
  const fs::path work = argv[1];
  std::error_code ec;
  fs::create_directories(work, ec);
  Sha1Throughput();
  GitBlob(work);
  CheckImage(work);
  return 0;
}
