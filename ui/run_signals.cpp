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
  // Read before `running`: a run that starts meanwhile is then seen twice,
  // never missed.
  const std::uint32_t runs = builder.runs_started.load();
  const bool running = builder.running.load();
  const bool new_run = runs != signals.runs_seen;
  const bool changed = running != signals.was_running || new_run;
  if (!changed && !running) return;
  if (!changed && now - signals.asked_at < kRunSignalsPeriod) return;
  signals.asked_at = now;
  signals.was_running = running;
  signals.runs_seen = runs;

  const builder::BuildState s = builder.Progress();
  if (running) {
    Show(signals, window, TaskbarState::Normal, builder::OverallFraction(s));
    return;
  }
  // Ended: a failure stays red where it stopped until the next run.
  const bool failed = s.finished && !s.succeeded && !s.cancelled;
  Show(signals, window, failed ? TaskbarState::Error : TaskbarState::None,
       new_run ? builder::OverallFraction(s) : signals.fraction);
  if (s.finished && !in_front) FlashUntilSeen(window);
}
