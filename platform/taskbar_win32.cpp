#include "platform/taskbar.h"

#include <shobjidl.h>

#include <algorithm>

namespace {

// Made once, on the UI thread, when first needed: the shell's taskbar object
// answers only once the window's button exists.
ITaskbarList3* Taskbar() {
  static ITaskbarList3* taskbar = [] {
    ITaskbarList3* made = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&made)))) {
      return static_cast<ITaskbarList3*>(nullptr);
    }
    if (FAILED(made->HrInit())) {
      made->Release();
      return static_cast<ITaskbarList3*>(nullptr);
    }
    return made;
  }();
  return taskbar;
}

TBPFLAG Flag(TaskbarState state) {
  switch (state) {
    case TaskbarState::Normal: return TBPF_NORMAL;
    case TaskbarState::Indeterminate: return TBPF_INDETERMINATE;
    case TaskbarState::Error: return TBPF_ERROR;
    case TaskbarState::None: break;
  }
  return TBPF_NOPROGRESS;
}

}  // namespace

void ShowTaskbarProgress(HWND window, TaskbarState state, double fraction) {
  ITaskbarList3* taskbar = Taskbar();
  if (!taskbar) return;
  taskbar->SetProgressState(window, Flag(state));
  if (state == TaskbarState::Normal || state == TaskbarState::Error) {
    constexpr ULONGLONG kSteps = 1000;
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    taskbar->SetProgressValue(window, static_cast<ULONGLONG>(clamped * kSteps), kSteps);
  }
}

void KeepSystemAwake(bool awake) {
  SetThreadExecutionState(awake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}

void FlashUntilSeen(HWND window) {
  FLASHWINFO flash = {sizeof(flash), window, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
  FlashWindowEx(&flash);
}
