#include "ui/run_signals.h"

#include <cmath>

#include "builder/builder.h"

namespace {

void Show(RunSignals& signals, HWND window, TaskbarState state, double fraction) {
  // Only what changes goes to the shell: a tenth of a percent is invisible.
  if (state == signals.shown && std::fabs(fraction - signals.fraction) < 0.001) return;
  ShowTaskbarProgress(window, state, fraction);
  signals.shown = state;
  signals.fraction = fraction;
}

}  // namespace

void FollowRun(RunSignals& signals, const builder::Builder& builder, HWND window, bool in_front, double now) {
  const bool running = builder.running.load();
  const bool changed = running != signals.was_running;
  if (!changed && !running) return;
  if (!changed && now - signals.asked_at < kRunSignalsPeriod) return;
  signals.asked_at = now;
  signals.was_running = running;

  const builder::BuildState s = builder.Progress();
  if (running) {
    Show(signals, window, TaskbarState::Normal, builder::OverallFraction(s));
    return;
  }
  // Ended: a failure stays red where it stopped until the next run.
  const bool failed = s.finished && !s.succeeded && !s.cancelled;
  Show(signals, window, failed ? TaskbarState::Error : TaskbarState::None, signals.fraction);
  if (s.finished && !in_front) FlashUntilSeen(window);
}
