#pragma once
// The taskbar button follows the build while the window is out of sight: the
// whole run's progress while it goes, red when it failed, nothing once it
// succeeded or was stopped; and a run that ends behind other windows makes
// the button flash until the window is looked at.

#include <windows.h>

#include <cstdint>

#include "platform/taskbar.h"

namespace builder {
class Builder;
}

struct RunSignals {
  TaskbarState shown = TaskbarState::None;
  double fraction = 0.0;      // as last shown
  bool was_running = false;
  std::uint32_t runs_seen = 0;  // Builder::runs_started when last asked
  double asked_at = -1.0e9;     // seconds, the caller's clock
};

// The frame loop asks this often while a run goes, drawn or not: a minimised
// window is when the taskbar matters.
inline constexpr double kRunSignalsPeriod = 1.0;

// Called by the frame loop on every turn; asks the builder at most every
// kRunSignalsPeriod, and at once when a run starts or ends. `in_front`:
// whether the window is the one the user is working in.
void FollowRun(RunSignals& signals, const builder::Builder& builder, HWND window, bool in_front, double now);
