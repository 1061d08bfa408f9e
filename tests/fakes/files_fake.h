#pragma once
// Link-time stand-ins for FreeSpace and IsFolderWritable, so builder tests
// choose how much room each folder has, which ones refuse writes, and can
// hold the worker inside its checks.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace fake_files {

// Holds whoever passes until opened; tells the test when someone arrived.
class Gate {
 public:
  void Close();
  void Open();
  void WaitForArrival();
  void Pass();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  bool arrived_ = false;
};

struct Knobs {
  std::uint64_t free_bytes = std::uint64_t{1} << 40;
  std::map<std::filesystem::path, std::uint64_t> free_bytes_at;
  std::set<std::filesystem::path> unwritable;
  bool free_space_throws = false;
  Gate free_space_gate;  // every FreeSpace call passes it
  std::atomic<int> free_space_calls{0};
  std::atomic<int> write_tests{0};  // IsFolderWritable calls
};

// Set before a build starts; read by its worker.
Knobs& Get();
void Reset();

}  // namespace fake_files
