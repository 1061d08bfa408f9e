#include "app/frame_pacing.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint32_t Milliseconds(double seconds) {
  return static_cast<std::uint32_t>(std::max(1.0, std::ceil(seconds * 1000.0 - 1.0e-6)));
}

}  // namespace

bool ChangesWhatIsDrawn(FramePacing& pacing, std::uint32_t message, std::int64_t pointer) {
  constexpr std::uint32_t kNull = 0x0000;       // WM_NULL
  constexpr std::uint32_t kTimer = 0x0113;      // WM_TIMER: the launcher sets none
  constexpr std::uint32_t kSysTimer = 0x0118;   // WM_SYSTIMER
  constexpr std::uint32_t kMouseMove = 0x0200;  // WM_MOUSEMOVE
  constexpr std::uint32_t kMouseLeave = 0x02A3;  // WM_MOUSELEAVE
  if (message == kNull || message == kTimer || message == kSysTimer) return false;
  if (message == kMouseLeave) pacing.last_pointer = -1;  // coming back anywhere is news
  if (message != kMouseMove) return true;
  const bool moved = pointer != pacing.last_pointer;
  pacing.last_pointer = pointer;
  return moved;
}

std::uint32_t WaitBeforeFrame(const FramePacing& pacing, double now, bool busy, bool pad, double refresh_period) {
  if (now - pacing.last_message < kSettleSeconds) return 0;
  double wait = -1.0;  // none
  for (const double period : {busy ? kBusyFramePeriod : 0.0, refresh_period}) {
    if (period <= 0.0) continue;
    const double due = pacing.last_frame + period - now;
    if (due <= 0.0) return 0;
    wait = wait < 0.0 ? due : std::min(wait, due);
  }
  if (pad) wait = wait < 0.0 ? kPadPollPeriod : std::min(wait, kPadPollPeriod);
  return wait < 0.0 ? kWaitForMessage : Milliseconds(wait);
}
