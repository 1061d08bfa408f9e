#pragma once
// Link-time stand-in for PrepareDirElevated (the object of
// platform/elevation_win32.cpp): no consent prompt, no elevated copy; the
// test decides what the user and the preparation do, and reads back which
// folders were submitted. UI thread only.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace elevation_fake {

struct Request {
  HWND owner = nullptr;
  std::filesystem::path folder;
};

struct Elevation {
  // What the prompt and the preparation come to for a folder; by default the
  // user declines.
  std::function<bool(const std::filesystem::path&)> answer = [](const std::filesystem::path&) { return false; };
  std::string refusal;  // why a folder was refused, when `answer` is false

  std::vector<Request> requests;
};

Elevation& Get();
void Reset();

}  // namespace elevation_fake
