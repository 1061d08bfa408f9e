#include "app/frame_pacing.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint32_t Milliseconds(double seconds) {
  return static_cast<std::uint32_t>(std::max(1.0, std::ceil(seconds * 1000.0 - 1.0e-6)));
}

}  // namespace

std::uint32_t WaitBeforeFrame(const FramePacing& pacing, double now, bool busy, bool pad) {
  if (now - pacing.last_message < kSettleSeconds) return 0;
  double wait = -1.0;  // none
  if (busy) {
    const double due = pacing.last_frame + kBusyFramePeriod - now;
    if (due <= 0.0) return 0;
    wait = due;
  }
  if (pad) wait = wait < 0.0 ? kPadPollPeriod : std::min(wait, kPadPollPeriod);
  return wait < 0.0 ? kWaitForMessage : Milliseconds(wait);
}
