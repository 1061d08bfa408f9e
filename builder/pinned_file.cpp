// Kept apart from dlss_files.cpp, which is compiled once per set of pins.

#include <system_error>

#include "builder/dlss_files.h"
#include "disc/sha1.h"

namespace builder {

bool VerifyPinnedFile(const std::filesystem::path& file, const PinnedFile& pinned, std::string& message) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    message = pinned.local_name + " est introuvable";
    return false;
  }
  // Checked before hashing: a wrong file of another size is refused unread.
  if (size != pinned.size) {
    message = pinned.local_name + " n'a pas la taille attendue (" + std::to_string(size) + " octets au lieu de " +
              std::to_string(pinned.size) + ")";
    return false;
  }
  if (GitBlobSha1(file) == pinned.blob_sha1) return true;
  message = pinned.local_name + " ne correspond pas au fichier officiel de NVIDIA (empreinte différente)";
  return false;
}

}  // namespace builder
