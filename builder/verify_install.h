#pragma once
// Checking the installed game against its marker, file by file, and putting
// back what is no longer as the install left it. Only the marker's files are
// looked at: the game's configuration and the saves change as they should.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "config/layout.h"

namespace builder {

// Written by the checking thread, read by the page while it draws.
struct VerifyProgress {
  std::atomic<int> files_done{0};
  std::atomic<int> files_total{0};
  std::atomic<std::uint64_t> bytes_done{0};
};

// Linked: the name is a link, or one more name of a file that has others (a
// mod manager's hard link): whatever its bytes, it is not the game's file,
// and a repair puts the game's file in its place without touching the other.
enum class FileVerdict { Intact, Modified, Missing, Unreadable, Linked };

struct VerifiedFile {
  std::string name;  // UTF-8, as the marker gives it
  FileVerdict verdict = FileVerdict::Intact;
};

struct VerifyReport {
  bool marker_read = false;
  bool cancelled = false;
  std::vector<VerifiedFile> files;  // in the marker's order; those checked so far when cancelled
};

int CountVerdict(const VerifyReport& report, FileVerdict verdict);

// Hashes every file of the marker, looking at `cancel` between reads.
VerifyReport VerifyInstall(const Layout& layout, VerifyProgress& progress, const std::atomic<bool>& cancel);

// Puts back each file the report found bad from the build folder's output,
// when every one of them is still there as the marker describes it; false
// with nothing changed when one is not (a rebuild must make it again), false
// with the reason when a copy fails. Refused while the game runs.
bool RepairFromBuildOutput(const Layout& layout, const VerifyReport& report, std::string& message);

}  // namespace builder
