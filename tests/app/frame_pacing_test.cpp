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

  // Settled and busy: five frames a second, the pad polled in between.
  pacing.last_message = 0.0;
  EXPECT_EQ(WaitBeforeFrame(pacing, 10.56, true, false), 140u);
  EXPECT_EQ(WaitBeforeFrame(pacing, 10.70, true, false), 0u);
  EXPECT_EQ(WaitBeforeFrame(pacing, 10.52, true, true), 50u);
  EXPECT_EQ(WaitBeforeFrame(pacing, 10.67, true, true), 30u);
}

// The folders page asks about its folders every few seconds: idle, it is
// still drawn that often, and no more.
TEST(WaitBeforeFrame, APageThatRefreshesIsDrawnAtItsPeriodEvenIdle) {
  FramePacing pacing;
  pacing.last_message = 0.0;
  pacing.last_frame = 10.0;
  EXPECT_EQ(WaitBeforeFrame(pacing, 11.0, false, false, 3.0), 2000u);
  EXPECT_EQ(WaitBeforeFrame(pacing, 13.0, false, false, 3.0), 0u);
  EXPECT_EQ(WaitBeforeFrame(pacing, 10.1, true, false, 3.0), 100u);  // busy frames come first
  EXPECT_EQ(WaitBeforeFrame(pacing, 11.0, false, true, 3.0), 50u);   // so does the pad's poll
  EXPECT_EQ(WaitBeforeFrame(pacing, 11.0, false, false), kWaitForMessage);
}

}  // namespace
