#include "builder/dlss_files.h"

// Set by the build (builder/CMakeLists.txt); tests compile this file again with
// the pins of the reference kit's stand-in files.
#if !defined(KELB2_DLSS_HOST) || !defined(KELB2_DLSS_DLL_SIZE) || !defined(KELB2_DLSS_DLL_BLOB_SHA1) || \
    !defined(KELB2_DLSS_LICENSE_SIZE) || !defined(KELB2_DLSS_LICENSE_BLOB_SHA1)
#error "the DLSS download settings come from the build configuration"
#endif

namespace builder {

const std::array<PinnedFile, 2>& DlssFiles() {
  static const std::array<PinnedFile, 2> files = {{
      {"lib/Windows_x86_64/rel/nvngx_dlss.dll", "nvngx_dlss.dll", KELB2_DLSS_DLL_SIZE, KELB2_DLSS_DLL_BLOB_SHA1},
      {"LICENSE.txt", "nvngx_dlss_LICENSE.txt", KELB2_DLSS_LICENSE_SIZE, KELB2_DLSS_LICENSE_BLOB_SHA1},
  }};
  return files;
}

bool DlssFilesPinned() {
  for (const PinnedFile& file : DlssFiles()) {
    if (file.blob_sha1.empty()) return false;
  }
  return true;
}

std::string DlssFileUrl(const PinnedFile& file) {
  return std::string(KELB2_DLSS_HOST) + "/NVIDIA/DLSS/" + kDlssCommit + "/" + file.remote_path;
}

}  // namespace builder
