// make_disc: writes the reference default.xex and a reference disc image
// holding it, or the seed corpus of the disc fuzz targets.
//
//   make_disc DEFAULT_XEX IMAGE [--offset N]   (N: partition offset, 0 by default)
//   make_disc --seeds DIR

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "disc/sha1.h"
#include "tools/make_disc/make_disc.h"

namespace {

using namespace make_disc;
namespace fs = std::filesystem;

// The return value is the exit code for a bad command line, so main can return Usage() directly.
// Failed writes exit with 1 instead.
int Usage() {
  std::fprintf(stderr,
               "usage: make_disc DEFAULT_XEX IMAGE [--offset N]\n"
               "       make_disc --seeds DIR\n");
  return 2;
}

// Writes every seed even after one has failed, and returns false if any write failed. The error
// code from create_directories is not read: a missing directory shows up when the files in it
// cannot be opened.
bool WriteSeeds(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir / "disc_image", ec);
  fs::create_directories(dir / "identify_xex", ec);

  const std::vector<std::uint8_t> tiny = MakeXex(kReferenceTitleId, kReferenceMediaId, 0x200, 7);
  const std::vector<std::uint8_t> other = MakeXex(0x4D5307E6, 0x12345678, 0x240, 8);
  bool ok = true;
  auto image = [&](const char* name, const std::vector<DiscNode>& root) {
    // The write stands before `&& ok`, so an earlier failure does not short-circuit it away.
    ok = WriteImage(dir / "disc_image" / name, 0, LayoutDisc(root).bytes) && ok;
  };
  image("small.iso", {File("DEFAULT.XEX", tiny),
                      Folder("media", {File("a.bin", Filler(100, 1)), Folder("empty", {})}),
                      File("notes.txt", "seed")});
  image("other_game.iso", {File("default.xex", other)});
  image("folder_named_default.iso", {Folder("default.xex", {File("x", "x")})});
  image("empty_root.iso", {});

  auto xex = [&](const char* name, std::vector<std::uint8_t> bytes) {
    ok = WriteBytes(dir / "identify_xex" / name, bytes) && ok;
  };
  // The header fields are filled in before the resize, so the length stored at 0x184 still
  // describes the file as MakeReferenceXex built it.
  std::vector<std::uint8_t> header = MakeReferenceXex();
  header.resize(1024);
  xex("reference_header.xex", header);
  xex("tiny.xex", tiny);
  std::vector<std::uint8_t> endless = tiny;
  // Offset 20 holds the optional-header entry count. MakeXex wrote 3 there, and the file has
  // nowhere near 0xFFFFFFFF entries.
  PutBe32(endless, 20, 0xFFFFFFFF);
  xex("endless_count.xex", endless);
  xex("not_xex.bin", std::vector<std::uint8_t>{'M', 'Z', 0x90, 0, 3, 0, 0, 0});
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Both forms can have argc 3, so this test comes before the image form.
  if (argc == 3 && std::string(argv[1]) == "--seeds") {
    if (!WriteSeeds(argv[2])) {
      std::fprintf(stderr, "make_disc: cannot write the seeds into %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc != 3 && argc != 5) return Usage();
  std::uint64_t offset = 0;
  if (argc == 5) {
    if (std::string(argv[3]) != "--offset") return Usage();
    char* end = nullptr;
    // Base 0 takes decimal, hexadecimal with 0x and octal with a leading 0: "0x1000" is 4096,
    // "010" is 8. The check on `end` turns away text without digits and trailing characters such
    // as "12k".
    offset = std::strtoull(argv[4], &end, 0);
    if (end == argv[4] || *end != '\0') return Usage();
  }

  // ReferenceDiscTree builds its own copy with the same constants, so the SHA-1 printed at the end
  // holds for the default.xex inside the image too.
  const std::vector<std::uint8_t> xex = MakeReferenceXex();
  if (!WriteBytes(argv[1], xex)) {
    std::fprintf(stderr, "make_disc: cannot write %s\n", argv[1]);
    return 1;
  }
  if (!WriteImage(argv[2], offset, LayoutDisc(ReferenceDiscTree()).bytes)) {
    std::fprintf(stderr, "make_disc: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("default.xex %s\n", Sha1Hex(xex).c_str());
  return 0;
}
