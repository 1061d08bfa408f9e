#pragma once
// A fresh folder per test under the system's temporary folder, removed at the
// end. Its name carries accents so that every path the disc code opens goes
// through the wide-character route on Windows.

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string unique = std::to_string(random()) + "_" + std::to_string(tick);
    path_ = std::filesystem::temp_directory_path() /
            (u8"kelb2 disque d'été " + std::u8string(unique.begin(), unique.end()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};
