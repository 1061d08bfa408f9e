// walk_probe: the eyes of the keyboard walk-through (first_run_walk.sh). It
// runs in the launcher's Wine prefix and reads what the screen shows of a
// window, found by its exact title:
//
//   walk_probe shot TITLE FILE.png
//       saves the window's client area now.
//   walk_probe settle TITLE FILE.png [BEFORE.png]
//       waits until the picture differs from BEFORE.png (when given), is
//       not one colour all over (not drawn yet) and has stopped changing,
//       then saves it: the keys sent have had their effect
//       and the page is drawn whole.
//   walk_probe gone TITLE
//       waits until no window has that title any more (a dialog has closed
//       and its owner runs again).
//   walk_probe first TITLE SECONDS FILE.png
//       watches for the window to show (as Windows shows it: visible, not
//       cut to an empty region, not a transparent layered window), then reads
//       it as often as it can for SECONDS: fails, saving that picture, when
//       one reading is one colour all over (a window shown before it was
//       drawn).
//   walk_probe close TITLE
//       closes the window as its title bar's close button does: there is
//       no window manager on the walk's display to draw that button, and a
//       window Wine shows again after hiding it gets no keyboard back there.
//   walk_probe size TITLE WIDTH HEIGHT
//       gives the window's client area that size, as a person dragging its
//       border would (a resize from the X side alone goes unseen by Wine).
//
// Exit code 0 on success; 1 when the window never came or never settled
// (the last picture is saved all the same, to show what went wrong).

#include <windows.h>
#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "screen_capture.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Hidden windows count when `visible_only` is false: a dialog is hidden
// before its owner's modal loop has returned.
HWND FindWindowByTitle(const std::wstring& title, bool visible_only = true) {
  struct Search {
    const std::wstring* title;
    bool visible_only;
    HWND found;
  } search{&title, visible_only, nullptr};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t text[256] = {};
        GetWindowTextW(hwnd, text, 256);
        if ((s->visible_only && !IsWindowVisible(hwnd)) || *s->title != text) return TRUE;
        s->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}



HWND WaitForWindow(const std::wstring& title, Clock::time_point deadline) {
  for (;;) {
    if (HWND hwnd = FindWindowByTitle(title)) return hwnd;
    if (Clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(100ms);
  }
}

int Shot(const std::wstring& title, const std::wstring& file) {
  HWND hwnd = WaitForWindow(title, Clock::now() + 60s);
  if (!hwnd) {
    std::fprintf(stderr, "walk_probe: no window titled \"%ls\"\n", title.c_str());
    return 1;
  }
  return SavePng(CaptureClientArea(hwnd), file) ? 0 : 1;
}

// The frame loop draws at the display's rate; a page that shows the same
// pixels over several frames is done reacting.
int Settle(const std::wstring& title, const std::wstring& file, const std::wstring& before_file) {
  const auto deadline = Clock::now() + 60s;
  HWND hwnd = WaitForWindow(title, deadline);
  if (!hwnd) {
    std::fprintf(stderr, "walk_probe: no window titled \"%ls\"\n", title.c_str());
    return 1;
  }
  const Image before = before_file.empty() ? Image{} : LoadPng(before_file);
  Image last = CaptureClientArea(hwnd);
  int unchanged = 0;
  for (;;) {
    std::this_thread::sleep_for(300ms);
    Image now = CaptureClientArea(hwnd);
    unchanged = now == last && !(now == before) && !now.bgra.empty() && !OneColour(now) ? unchanged + 1 : 0;
    last = std::move(now);
    // About a second without a change: a short-lived state such as the disc
    // check's "Lecture du disque…" has had time to give way.
    if (unchanged >= 3) return SavePng(last, file) ? 0 : 1;
    if (Clock::now() >= deadline) {
      SavePng(last, file);
      std::fprintf(stderr, "walk_probe: \"%ls\" did not settle on a new picture\n", title.c_str());
      return 1;
    }
  }
}

int First(const std::wstring& title, int seconds, const std::wstring& file) {
  // The first reading of the screen is slow: made here, it does not leave the
  // first moments after the showing unread.
  CaptureClientArea(GetDesktopWindow());
  const auto deadline = Clock::now() + 60s;
  HWND hwnd = nullptr;
  for (;;) {
    hwnd = FindWindowByTitle(title);
    if (hwnd && ShowsOnScreen(hwnd)) break;
    if (Clock::now() >= deadline) {
      std::fprintf(stderr, "walk_probe: no window titled \"%ls\" showed\n", title.c_str());
      return 1;
    }
    std::this_thread::sleep_for(1ms);
  }
  const auto shown = Clock::now();
  const auto end = shown + std::chrono::seconds(seconds);
  int readings = 0;
  int uniform = 0;
  double last_uniform_ms = 0.0;
  for (; Clock::now() < end; ++readings) {
    const Image image = CaptureClientArea(hwnd);
    if (image.bgra.empty() || !OneColour(image)) continue;
    if (uniform++ == 0) SavePng(image, file);
    last_uniform_ms = std::chrono::duration<double, std::milli>(Clock::now() - shown).count();
  }
  if (uniform == 0) {
    std::printf("walk_probe: %d readings of \"%ls\" from its showing, none of one colour\n", readings, title.c_str());
    return 0;
  }
  std::fprintf(stderr, "walk_probe: \"%ls\": %d of %d readings of one colour all over, the last %.0f ms after its showing\n",
               title.c_str(), uniform, readings, last_uniform_ms);
  return 1;
}

int Close(const std::wstring& title) {
  HWND hwnd = WaitForWindow(title, Clock::now() + 60s);
  if (!hwnd) {
    std::fprintf(stderr, "walk_probe: no window titled \"%ls\"\n", title.c_str());
    return 1;
  }
  PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  return 0;
}

int Gone(const std::wstring& title) {
  const auto deadline = Clock::now() + 60s;
  while (FindWindowByTitle(title, false)) {
    if (Clock::now() >= deadline) {
      std::fprintf(stderr, "walk_probe: \"%ls\" is still open\n", title.c_str());
      return 1;
    }
    std::this_thread::sleep_for(100ms);
  }
  return 0;
}

}  // namespace

int Size(const std::wstring& title, int width, int height) {
  HWND hwnd = WaitForWindow(title, Clock::now() + 60s);
  if (!hwnd) {
    std::fprintf(stderr, "walk_probe: no window titled \"%ls\"\n", title.c_str());
    return 1;
  }
  RECT outer{0, 0, width, height};
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
  return SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                      SWP_NOZORDER)
             ? 0
             : 1;
}

int wmain(int argc, wchar_t** argv) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::wstring command = argc > 1 ? argv[1] : L"";
  int code = 2;
  if (command == L"shot" && argc == 4) {
    code = Shot(argv[2], argv[3]);
  } else if (command == L"settle" && (argc == 4 || argc == 5)) {
    code = Settle(argv[2], argv[3], argc == 5 ? argv[4] : L"");
  } else if (command == L"close" && argc == 3) {
    code = Close(argv[2]);
  } else if (command == L"gone" && argc == 3) {
    code = Gone(argv[2]);
  } else if (command == L"first" && argc == 5) {
    code = First(argv[2], _wtoi(argv[3]), argv[4]);
  } else if (command == L"size" && argc == 5) {
    code = Size(argv[2], _wtoi(argv[3]), _wtoi(argv[4]));
  } else {
    std::fprintf(stderr, "usage: walk_probe shot TITLE FILE.png | settle TITLE FILE.png [BEFORE.png] | gone TITLE | "
                 "first TITLE SECONDS FILE.png | size TITLE W H\n");
  }
  CoUninitialize();
  return code;
}
