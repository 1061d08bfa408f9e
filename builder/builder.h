#pragma once
// The build: the one object that turns the disc's default.xex, the kit and
// the user's folders into an installed game. A worker thread runs the steps
// in order; the UI thread follows them through copies of the progress.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "builder/failure_advice.h"
#include "builder/log_file.h"
#include "builder/staged_install.h"
#include "builder/steps.h"
#include "config/install_marker.h"
#include "config/layout.h"
#include "config/settings.h"
#include "disc/iso_check.h"

namespace builder {

enum class StepState : std::int32_t { Pending = 0, Running = 1, Done = 2, Skipped = 3, Failed = 4 };

// Whether a tool's output says how far it is: Ninja's "[n/N]" counters.
enum class ToolProgress { None, Counters };

// The progress of a run. Inside the Builder `log` stays empty; a snapshot
// fills it with the kept tail of the log.
struct BuildState {
  std::array<StepState, kStepCount> steps{};  // all Pending
  std::int32_t current_step = 0;              // the step last set Running
  double step_started = 0.0;                  // `elapsed` when it was set Running
  float fraction = 0.0f;                      // 0 to 1; negative: cannot be measured
  std::string detail;
  std::vector<std::string> log;
  bool finished = false;
  bool succeeded = false;
  bool cancelled = false;
  std::string error;     // the last Fail's message
  std::string error_summary;  // ... without the failed target's quoted lines, which the advice says apart
  FailureAdvice advice;  // of a failed run that was not stopped: what happened, what to do
  std::string notice;    // what went wrong in a run that still succeeded, said once on its page
  std::string log_failure;  // why builder.log is missing lines, said once; "" while it is written
  double elapsed = 0.0;  // seconds; live while running
};

// The whole run's progress, 0 to 1, for one bar across the steps: each step
// weighs what it usually takes (the recompilation and compilation most of
// it), steps passed by weigh nothing, ended ones count whole and the running
// one by its own fraction (nothing while it has none).
double OverallFraction(const BuildState& s);

// Seconds the run still needs, judged from the compilation's own rate once it
// has one (a few percent done, half a minute in), the installation after it
// included; negative before that, or when another step runs.
double RemainingSeconds(const BuildState& s);

class Builder {
 public:
  static constexpr size_t kLogTailLines = 2000;

  explicit Builder(Layout layout);
  // Asks a running build to stop and waits for it.
  ~Builder();
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  // UI thread. Both return at once and are ignored while a run is going.
  void Start(const disc::IsoCheck& check, const Settings& settings);
  // Applies the settings' DLSS choice to the installed game, without rebuilding.
  void StartDlssOnly(const Settings& settings);
  // A consistent copy of the progress, with the log tail and the live time.
  BuildState Snapshot() const;
  // The same without the log tail, cheap enough to ask while nothing is drawn.
  BuildState Progress() const;

  // Worker thread (and the tool output reader): how the steps report.
  void Log(std::string_view line);
  void SetDetail(std::string_view text, float fraction);
  void SetStep(BuildStep step, StepState state);
  // Logs "ERREUR : " + message, marks the current step Failed and keeps the
  // message as the run's error. The run ends with Finish(false) after it.
  void Fail(std::string_view message, std::string_view quote = {});
  // Ends the run; called exactly once per run, as its last action. A failure
  // gets its advice first; a stop is logged.
  void Finish(bool succeeded);
  // A file operation's failure, for the advice (a full disk, an antivirus).
  void NoteSystemError(const std::error_code& ec);
  // Saves the settings at the end of a run; a failure does not undo the run
  // but is logged and becomes the run's notice.
  void SaveSettingsOrSay(const Settings& settings);
  // A failure that does not end the run (a retried attempt, an optional
  // download) stops being the run's error.
  void ForgetError();
  bool HasError() const;

  // Read by the UI without the lock; cancel_requested is raised by the UI
  // ("Annuler", closing the window) and lowered only by a start.
  std::atomic<bool> running{false};
  std::atomic<bool> cancel_requested{false};
  // Raised by every start: a run that begins and ends between two looks at
  // `running` is still seen.
  std::atomic<std::uint32_t> runs_started{0};

 private:
  friend struct BuilderAccess;  // tests and benchmarks drive the worker side directly
  friend std::span<const Step, kStepCount> Steps();  // the table names the step functions

  enum class LogTail { Left, Included };
  BuildState Copy(LogTail log) const;
  void StartRun(std::vector<std::uint8_t> xex, const Settings& settings, bool dlss_only);
  void Work(std::vector<std::uint8_t> xex, Settings settings, bool dlss_only) noexcept;
  void Run(const std::vector<std::uint8_t>& xex, Settings& settings, bool dlss_only);
  // Takes the table's steps in order; false as soon as one fails for good or
  // a stop is asked for.
  bool RunSteps(RunInput& input, bool dlss_only);
  // Fail, then Finish(false): for a run that ends outside the steps.
  void FailRun(std::string_view message);
  bool CheckBeforeFirstStep();
  // The settings say what the game folder really holds after a DLSS-only run,
  // whatever happened in it: recorded by a failing step before it says why,
  // else at the run's end.
  void RecordDlssInstalled(Settings& settings);
  void EndRunAfterException(std::exception_ptr error) noexcept;
  // Judges what the failure's facts say, logs it and keeps it in the state.
  void AdviseOnFailure() noexcept;

  // The steps, in builder/steps.cpp's table.
  StepOutcome ReadGame(RunInput& input);
  StepOutcome DownloadMsLibraries(RunInput& input);
  StepOutcome DlssForBuild(RunInput& input);
  StepOutcome DlssAlone(RunInput& input);
  StepOutcome ConfigureProject(RunInput& input);
  StepOutcome CompileProject(RunInput& input);
  // Installs the game, writes its configuration, cleans up and records the
  // build in the settings.
  StepOutcome InstallGame(RunInput& input);
  StepOutcome InstallDlssAlone(RunInput& input);
  // One "cmake --build" of the compile step with this many jobs; true when it
  // succeeded.
  bool RunCompile(int jobs);
  // True when both DLSS files are in the download folder and verified; does
  // not end the run.
  bool DownloadDlss();
  // Copies the verified DLSS files next to the game, or removes them when
  // DLSS is not chosen; returns how many were copied.
  // `message` says which file could not be taken away, if one could not.
  int InstallDlssFiles(const Settings& settings, std::string& message);
  // Fills the staging folder with everything the swap moves, in the swap's
  // order; "" once all is there, or the run's error.
  std::string StageInstall(const Settings& settings, const std::filesystem::path& output,
                           const InstallFolders& folders, const std::string& unchanged, std::vector<SwapEntry>& swap);
  // With DLSS chosen, each verified download copied into `folder` (the game
  // folder or the staging folder), a failed copy logged and left out; without
  // it, each DLSS file the game folder holds, to be taken away. Optional entries.
  // Each file copied is added to `listed`, as the install marker lists it.
  std::vector<SwapEntry> PlaceDlssFiles(const Settings& settings, const std::filesystem::path& folder,
                                        std::vector<InstalledFile>& listed);
  // The installed game's marker lists, of NVIDIA's files, those in `placed`
  // and those named in `kept` as it listed them before.
  void ListDlssFilesInPlace(const std::vector<InstalledFile>& placed, const std::vector<std::string>& kept = {});
  // After a swap that left some files as they were: the marker stops listing
  // a DLSS file it did not put in place.
  void UnlistSkippedDlssFiles(const std::vector<SwapEntry>& swap, const SwapResult& result);
  // Logs what a finished swap left as it was and the files it took away;
  // returns how many of the game's files it put in place (its configuration
  // and the marker not counted).
  int LogSwapOutcome(const std::vector<SwapEntry>& swap, const SwapResult& result);

  // Runs one tool (see platform/process.h) with the tool environment,
  // logging its command line and output; with ToolProgress::Counters its
  // "[n/N]" counters are the step's progress. False when it could not start,
  // failed (both reported with Fail) or was cancelled (not reported).
  bool RunTool(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir,
               ToolProgress progress);
  // Writes what is pending in builder.log; a first failure to do so in the
  // run becomes the state's log_failure.
  void FlushLogFile();
  // With log_mutex held, after a flush: the line that says why builder.log
  // misses lines, the first time in a run there is one; "" otherwise.
  std::string NewLogFailure() noexcept;

  Layout layout;
  bool untested_disc = false;   // the run's disc is of a version nobody tested
  FailureFacts failure_facts;   // worker thread only; reset by every tool run
  // Worker thread only: the compile's last job count and the kit's budget
  // per job, and whether its failure was for memory (for the advice).
  int compile_jobs = 0;
  std::uint64_t memory_per_job_mib = 0;
  bool compile_out_of_memory = false;
  InstallFileOps install_ops;  // the real copy and rename, except in tests
  std::thread worker;

  mutable std::mutex mutex;  // guards state and log_tail, never held across file writes or tool runs
  BuildState state;
  std::deque<std::string> log_tail;
  double started_at = 0.0;

  static constexpr double kLogFlushSeconds = 0.1;
  std::mutex log_mutex;  // guards log_file and is held across its writes; the UI never takes it
  LogFile log_file;
  double log_flushed_at = 0.0;
  bool log_failure_said = false;  // guarded by log_mutex
};

}  // namespace builder
