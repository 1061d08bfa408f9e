// When the frame loop draws and how long it may wait for a message.

#include "app/frame_pacing.h"

#include <gtest/gtest.h>

namespace {

TEST(WaitBeforeFrame, DrawsAfterInputTicksWhileBusyAndOtherwiseWaits) {
  FramePacing pacing;
  pacing.last_message = 10.0;
  pacing.last_frame = 10.5;
  const struct {
    const char* name;
    double now;
    bool busy, pad;
    std::uint32_t wait;
  } cases[] = {
      {"just after a message", 10.01, false, false, 0},
      {"still settling", 10.59, false, false, 0},
      {"idle", 10.61, false, false, kWaitForMessage},
      {"idle with a pad: polled", 11.0, false, true, 50},
      {"busy while settling", 10.55, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WaitBeforeFrame(pacing, c.now, c.busy, c.pad), c.wait);
  }

  // Settled and busy: three frames a second, the pad polled in between.
  pacing.last_message = 0.0;
  EXPECT_EQ(WaitBeforeFrame(pacing, 10.56, true, false), 240u);
  EXPECT_EQ(WaitBeforeFrame(pacing, 10.80, true, false), 0u);
  EXPECT_EQ(WaitBeforeFrame(pacing, 10.52, true, true), 50u);
  EXPECT_EQ(WaitBeforeFrame(pacing, 10.77, true, true), 30u);
}

// A resting pointer sends nothing new: the system's own timers and a move to
// the same place must not start the drawing period; input of every other
// kind (a real move, a key, a size, focus) does.
TEST(ChangesWhatIsDrawn, OnlyMessagesThatCanChangeThePicture) {
  constexpr std::uint32_t kSysTimer = 0x0118, kTimer = 0x0113, kMouseMove = 0x0200, kKeyDown = 0x0100,
                          kSize = 0x0005, kSetFocus = 0x0007, kMouseLeave = 0x02A3;
  FramePacing pacing;
  const struct {
    const char* name;
    std::uint32_t message;
    std::int64_t pointer;
    bool changes;
  } sequence[] = {
      {"first move", kMouseMove, 0x00500040, true},
      {"system timer", kSysTimer, 0, false},
      {"timer", kTimer, 0, false},
      {"move to the same place", kMouseMove, 0x00500040, false},
      {"key", kKeyDown, 0, true},
      {"move elsewhere", kMouseMove, 0x00510040, true},
      {"size", kSize, 0, true},
      {"focus", kSetFocus, 0, true},
      {"pointer left", kMouseLeave, 0, true},
      {"back to where it was", kMouseMove, 0x00500040, true},
  };
  for (const auto& m : sequence) EXPECT_EQ(ChangesWhatIsDrawn(pacing, m.message, m.pointer), m.changes) << m.name;
}

// The folders page asks about its folders every few seconds: idle, it is
// still drawn that often, and no more.
TEST(WaitBeforeFrame, APageThatRefreshesIsDrawnAtItsPeriodEvenIdle) {
  FramePacing pacing;
  pacing.last_message = 0.0;
  pacing.last_frame = 10.0;
  EXPECT_EQ(WaitBeforeFrame(pacing, 11.0, false, false, 3.0), 2000u);
  EXPECT_EQ(WaitBeforeFrame(pacing, 13.0, false, false, 3.0), 0u);
  EXPECT_EQ(WaitBeforeFrame(pacing, 10.1, true, false, 3.0), 200u);  // busy frames come first
  EXPECT_EQ(WaitBeforeFrame(pacing, 11.0, false, true, 3.0), 50u);   // so does the pad's poll
  EXPECT_EQ(WaitBeforeFrame(pacing, 11.0, false, false), kWaitForMessage);
}

}  // namespace
