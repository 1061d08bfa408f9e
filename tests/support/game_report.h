#pragma once
// The reference kit's demo game writes what it received (its arguments and
// kelb2.toml) to the file REFKIT_GAME_REPORT names once it has started.

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_dir.h"

// The report once the game has written it whole; empty after 30 s.
inline std::string WaitForGameReport(const std::filesystem::path& report) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = ReadFile(report);
    if (text.find("kelb2.toml :") != std::string::npos) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}
