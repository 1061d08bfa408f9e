// The taskbar button follows the build, and a run that ends out of sight
// asks to be looked at.

#include "ui/run_signals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "builder/builder.h"
#include "fakes/taskbar_fake.h"
#include "support/temp_dir.h"

namespace {

using builder::BuildStep;
using builder::StepState;

const HWND kWindow = reinterpret_cast<HWND>(std::uintptr_t{0x4b33});

class RunSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override { taskbar_fake::Reset(); }

  // A run under way, compiling `fraction` of the game; the libraries were
  // there already and DLSS is not wanted.
  void Compiling(float fraction) {
    ++builder_->runs_started;
    builder_->running = true;
    for (BuildStep step : {BuildStep::ReadGame, BuildStep::Configure}) builder_->SetStep(step, StepState::Done);
    for (BuildStep step : {BuildStep::MsLibraries, BuildStep::Dlss}) builder_->SetStep(step, StepState::Skipped);
    builder_->SetStep(BuildStep::Compile, StepState::Running);
    builder_->SetDetail("[1/4] kelb2_recompiled.cpp", fraction);
  }
  void Follow(double now, bool in_front = true) { FollowRun(signals_, *builder_, kWindow, in_front, now); }
  static TaskbarState LastState() { return taskbar_fake::Get().progress.back().state; }

  TempDir dir_;
  std::unique_ptr<builder::Builder> builder_ = std::make_unique<builder::Builder>(Layout{});
  RunSignals signals_;
};

TEST_F(RunSignalsTest, NothingBeforeARun) {
  Follow(1.0);
  Follow(5.0);
  EXPECT_TRUE(taskbar_fake::Get().progress.empty());
}

// The whole run's progress, asked at most once a second, sent when it moved.
TEST_F(RunSignalsTest, ARunningBuildShowsItsOverallProgress) {
  Compiling(0.25f);
  Follow(10.0);
  ASSERT_EQ(taskbar_fake::Get().progress.size(), 1u);
  const taskbar_fake::Progress first = taskbar_fake::Get().progress[0];
  EXPECT_EQ(first.window, kWindow);
  EXPECT_EQ(first.state, TaskbarState::Normal);
  EXPECT_NEAR(first.fraction, builder::OverallFraction(builder_->Progress()), 1e-9);
  EXPECT_GT(first.fraction, 0.0);

  builder_->SetDetail("[2/4] kelb2_recompiled.cpp", 0.5f);
  Follow(10.5);
  EXPECT_EQ(taskbar_fake::Get().progress.size(), 1u) << "asked again within the second";
  Follow(11.1);
  ASSERT_EQ(taskbar_fake::Get().progress.size(), 2u);
  EXPECT_GT(taskbar_fake::Get().progress[1].fraction, first.fraction);
  Follow(12.2);
  EXPECT_EQ(taskbar_fake::Get().progress.size(), 2u) << "nothing moved: nothing sent";
}

// How the run ended decides the button: red after a failure, nothing after a
// success or a stop; out of sight, it flashes.
TEST_F(RunSignalsTest, TheEndOfARunShowsHowItEnded) {
  const struct {
    const char* name;
    bool succeeded, cancel;
    bool in_front;
    TaskbarState state;
  } cases[] = {
      {"failed, behind other windows", false, false, false, TaskbarState::Error},
      {"failed, in front", false, false, true, TaskbarState::Error},
      {"succeeded, behind", true, false, false, TaskbarState::None},
      {"stopped, in front", false, true, true, TaskbarState::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    taskbar_fake::Reset();
    signals_ = RunSignals{};
    builder_ = std::make_unique<builder::Builder>(Layout{});
    Compiling(0.5f);
    Follow(1.0);
    builder_->cancel_requested = c.cancel;
    if (!c.succeeded && !c.cancel) builder_->Fail("La commande a échoué (code 1).");
    builder_->Finish(c.succeeded);
    Follow(1.1, c.in_front);  // an end is told at once
    EXPECT_EQ(LastState(), c.state);
    EXPECT_EQ(taskbar_fake::Get().flashed.size(), c.in_front ? 0u : 1u);
    Follow(5.0, c.in_front);
    EXPECT_EQ(taskbar_fake::Get().progress.size(), 2u) << "said once";
    EXPECT_EQ(taskbar_fake::Get().flashed.size(), c.in_front ? 0u : 1u);
  }
}

// A run that starts and ends between two turns of the loop (removing DLSS
// takes a moment) is seen all the same; the next run clears a red button.
TEST_F(RunSignalsTest, AShortRunIsSeenAndTheNextOneClearsTheFailure) {
  Follow(1.0);
  ++builder_->runs_started;
  builder_->Fail("Le retrait de NVIDIA DLSS a échoué.");
  builder_->Finish(false);
  Follow(1.2, false);
  ASSERT_EQ(taskbar_fake::Get().progress.size(), 1u);
  EXPECT_EQ(LastState(), TaskbarState::Error);
  EXPECT_EQ(taskbar_fake::Get().flashed.size(), 1u);

  builder_->cancel_requested = false;
  Compiling(0.1f);
  Follow(1.3);
  EXPECT_EQ(LastState(), TaskbarState::Normal);
}

}  // namespace
