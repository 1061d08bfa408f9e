#include "platform/taskbar.h"

#include <shobjidl.h>

#include <algorithm>

namespace {

// Made on the UI thread when first needed and made again after a failure:
// the shell's taskbar object answers only once the window's button exists,
// and the one of a shell that restarted (Explorer after a crash) stays dead.
// The frame loop sends the progress again at least once a second while a run
// goes, so a new object soon knows where the run is.
ITaskbarList3*& TaskbarSlot() {
  static ITaskbarList3* taskbar = nullptr;
  return taskbar;
}

ITaskbarList3* Taskbar() {
  ITaskbarList3*& taskbar = TaskbarSlot();
  if (taskbar) return taskbar;
  ITaskbarList3* made = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&made)))) return nullptr;
  if (FAILED(made->HrInit())) {
    made->Release();
    return nullptr;
  }
  taskbar = made;
  return taskbar;
}

void ForgetTaskbar() {
  ITaskbarList3*& taskbar = TaskbarSlot();
  if (taskbar) taskbar->Release();
  taskbar = nullptr;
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
  HRESULT result = taskbar->SetProgressState(window, Flag(state));
  if (SUCCEEDED(result) && (state == TaskbarState::Normal || state == TaskbarState::Error)) {
    constexpr ULONGLONG kSteps = 1000;
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    result = taskbar->SetProgressValue(window, static_cast<ULONGLONG>(clamped * kSteps), kSteps);
  }
  if (FAILED(result)) ForgetTaskbar();
}

void KeepSystemAwake(bool awake) {
  SetThreadExecutionState(awake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}

void FlashUntilSeen(HWND window) {
  FLASHWINFO flash = {sizeof(flash), window, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
  FlashWindowEx(&flash);
}
