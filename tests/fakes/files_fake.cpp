#include "fakes/files_fake.h"

#include <windows.h>

#include <system_error>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace fake_files {

void Gate::Close() {
  std::lock_guard lock(mutex_);
  open_ = false;
  arrived_ = false;
}

void Gate::Open() {
  std::lock_guard lock(mutex_);
  open_ = true;
  changed_.notify_all();
}

void Gate::WaitForArrival() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return arrived_; });
}

void Gate::Pass() {
  std::unique_lock lock(mutex_);
  arrived_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return open_; });
}

Knobs& Get() {
  static Knobs knobs;
  return knobs;
}

void Reset() {
  Knobs& knobs = Get();
  knobs.free_bytes = std::uint64_t{1} << 40;
  knobs.free_bytes_at.clear();
  knobs.unwritable.clear();
  knobs.free_space_throws = false;
  knobs.free_space_gate.Open();
  knobs.free_space_calls = 0;
  knobs.write_tests = 0;
}

}  // namespace fake_files

std::uint64_t FreeSpace(const fs::path& path) {
  fake_files::Knobs& knobs = fake_files::Get();
  ++knobs.free_space_calls;
  knobs.free_space_gate.Pass();
  if (knobs.free_space_throws) {
    throw fs::filesystem_error("GetDiskFreeSpaceExW", path,
                               std::error_code(ERROR_ACCESS_DENIED, std::system_category()));
  }
  const auto it = knobs.free_bytes_at.find(path);
  return it != knobs.free_bytes_at.end() ? it->second : knobs.free_bytes;
}

bool IsFolderWritable(const fs::path& folder) {
  std::error_code ec;
  ++fake_files::Get().write_tests;
  return !fake_files::Get().unwritable.count(folder) && fs::is_directory(folder, ec);
}
