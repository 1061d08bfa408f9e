#include "fakes/taskbar_fake.h"

namespace taskbar_fake {
namespace {

std::mutex g_mutex;
Calls g_calls;

}  // namespace

Calls Get() {
  std::lock_guard lock(g_mutex);
  return g_calls;
}

void Reset() {
  std::lock_guard lock(g_mutex);
  g_calls = Calls{};
}

}  // namespace taskbar_fake

void ShowTaskbarProgress(HWND window, TaskbarState state, double fraction) {
  std::lock_guard lock(taskbar_fake::g_mutex);
  taskbar_fake::g_calls.progress.push_back({window, state, fraction});
}

void KeepSystemAwake(bool awake) {
  std::lock_guard lock(taskbar_fake::g_mutex);
  taskbar_fake::g_calls.awake.push_back(awake);
}

void FlashUntilSeen(HWND window) {
  std::lock_guard lock(taskbar_fake::g_mutex);
  taskbar_fake::g_calls.flashed.push_back(window);
}
