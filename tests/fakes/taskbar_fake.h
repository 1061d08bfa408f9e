#pragma once
// Link-time stand-in for the taskbar, sleep and flash calls (the object of
// platform/taskbar_win32.cpp): each call is recorded, none reaches Windows.
// The builder's worker threads call KeepSystemAwake, hence the lock.

#include <windows.h>

#include <mutex>
#include <vector>

#include "platform/taskbar.h"

namespace taskbar_fake {

struct Progress {
  HWND window = nullptr;
  TaskbarState state = TaskbarState::None;
  double fraction = 0.0;
};

struct Calls {
  std::vector<Progress> progress;
  std::vector<bool> awake;  // each KeepSystemAwake, in order
  std::vector<HWND> flashed;
};

// A copy of what was called so far.
Calls Get();
void Reset();

}  // namespace taskbar_fake
