#include "app/frame_pacing.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint32_t Milliseconds(double seconds) {
  return static_cast<std::uint32_t>(std::max(1.0, std::ceil(seconds * 1000.0 - 1.0e-6)));
}

}  // namespace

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
