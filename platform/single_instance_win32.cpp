#include "platform/single_instance.h"

#include <windows.h>

namespace {

HANDLE g_claim = nullptr;

}  // namespace

bool ClaimSingleInstance(const wchar_t* claim, const wchar_t* window_class, unsigned message) {
  // "Local\": the session's namespace, so another user's launcher on the
  // same machine does not count. Kept open until ReleaseSingleInstance, or
  // else until Windows drops it with the process, however it ends.
  g_claim = CreateMutexW(nullptr, FALSE, claim);
  if (GetLastError() != ERROR_ALREADY_EXISTS) return true;

  // The first launcher may still be creating its window.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (HWND window = FindWindowW(window_class, nullptr)) {
      if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
      // Hidden, it stands aside for the game, which keeps the front.
      if (IsWindowVisible(window)) SetForegroundWindow(window);
      if (message != 0) PostMessageW(window, message, 0, 0);
      break;
    }
    Sleep(100);
  }
  return false;
}

void ReleaseSingleInstance() {
  if (g_claim) CloseHandle(g_claim);
  g_claim = nullptr;
}
