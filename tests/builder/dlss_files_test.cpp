// VerifyPinnedFile: a download is accepted only when it is exactly the pinned file.
#include "builder/dlss_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using builder::PinnedFile;
using builder::VerifyPinnedFile;

// A mebibyte whose Git blob id was taken from `git hash-object`.
constexpr const char* kMebibyteBlob = "14b37ed3365c5ce0c363386a72e363b96db3cf64";

// Each byte depends on its index alone (3, 10, 17, ...), so the content is the same on every run
// and a shorter pattern is a prefix of a longer one. Changing the formula changes the blob id that
// kMebibyteBlob must match at 1048576 bytes.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + 3) % 251);
  return bytes;
}

// This overload hides the global WriteFile inside the namespace, so the call below needs its
// leading :: to reach the text version.
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  ::WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TEST(VerifyPinnedFile, ChecksSizeThenFingerprint) {
  const PinnedFile pinned{"dlss/lib/nvngx_dlss.dll", "nvngx_dlss.dll", 1048576, kMebibyteBlob};
  std::vector<std::uint8_t> changed = Pattern(1048576);
  // Flips the lowest bit of the middle byte, 148 to 149. The size stays right, so the fingerprint
  // has to catch it.
  changed[524288] ^= 1;
  // The content is wrong in both size and fingerprint, yet the expected message speaks of the
  // size, which shows that the size is checked first.
  std::vector<std::uint8_t> short_by_one = Pattern(1048575);

  const struct {
    const char* name;
    const std::vector<std::uint8_t>* content;  // null: no file
    bool ok;
    const char* message;
  } cases[] = {
      {"missing", nullptr, false, "nvngx_dlss.dll est introuvable"},
      {"one_byte_short", &short_by_one, false,
       "nvngx_dlss.dll n'a pas la taille attendue (1048575 octets au lieu de 1048576)"},
      {"one_byte_changed", &changed, false,
       "nvngx_dlss.dll ne correspond pas au fichier officiel de NVIDIA (empreinte différente)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps one case's file from being found by the next.
    TempDir folder;
    const auto file = folder.path() / "nvngx_dlss.dll";
    if (c.content) WriteFile(file, *c.content);
    // The old text must be gone after a failure: the message is replaced, not appended to.
    std::string message = "précédent";
    EXPECT_EQ(VerifyPinnedFile(file, pinned, message), c.ok);
    EXPECT_EQ(message, c.message);
  }
}

TEST(VerifyPinnedFile, ExactFileLeavesTheMessageAlone) {
  const PinnedFile pinned{"dlss/lib/nvngx_dlss.dll", "nvngx_dlss.dll", 1048576, kMebibyteBlob};
  TempDir folder;
  const auto file = folder.path() / "nvngx_dlss.dll";
  WriteFile(file, Pattern(1048576));
  std::string message = "précédent";
  EXPECT_TRUE(VerifyPinnedFile(file, pinned, message));
  EXPECT_EQ(message, "précédent");
}

TEST(VerifyPinnedFile, ExpectedFingerprintIsCaseSensitive) {
  PinnedFile pinned{"dlss/lib/nvngx_dlss.dll", "nvngx_dlss.dll", 1048576, kMebibyteBlob};
  // Digits pass through toupper unchanged, so only the letters a to f differ from the real id. The
  // cast to unsigned char is needed because toupper is undefined for negative values other than
  // EOF.
  for (char& c : pinned.blob_sha1) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  TempDir folder;
  const auto file = folder.path() / "nvngx_dlss.dll";
  WriteFile(file, Pattern(1048576));
  std::string message;
  EXPECT_FALSE(VerifyPinnedFile(file, pinned, message));
  EXPECT_EQ(message, "nvngx_dlss.dll ne correspond pas au fichier officiel de NVIDIA (empreinte différente)");
}

}  // namespace
