#include "builder/builder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <system_error>
#include <utility>

#include "builder/log_file.h"
#include "builder/uninstall.h"
#include "config/kit.h"
#include "config/space_needed.h"
#include "config/text.h"
#include "disc/sha1.h"
#include "platform/files.h"
#include "platform/taskbar.h"

namespace fs = std::filesystem;

namespace builder {

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

double OverallFraction(const BuildState& s) {
  double total = 0.0;
  double done = 0.0;
  for (const Step& step : Steps()) {
    const auto i = static_cast<size_t>(step.id);
    const StepState state = s.steps[i];
    if (state == StepState::Skipped) continue;
    total += step.weight;
    if (state == StepState::Done || state == StepState::Failed) done += step.weight;
    if (state == StepState::Running && static_cast<int>(i) == s.current_step && s.fraction > 0.0f) {
      done += step.weight * std::min(1.0, static_cast<double>(s.fraction));
    }
  }
  return total > 0.0 ? done / total : 0.0;
}

double RemainingSeconds(const BuildState& s) {
  // Before this, Ninja's counter says more about the order of its jobs than
  // about their length.
  constexpr double kMinFraction = 0.03;
  constexpr double kMinSeconds = 30.0;
  if (s.finished || s.current_step < 0 || s.current_step >= kStepCount) return -1.0;
  const auto current = static_cast<size_t>(s.current_step);
  const bool compiling = Steps()[current].kind == StepKind::Compile && s.steps[current] == StepState::Running;
  const double spent = s.elapsed - s.step_started;
  if (!compiling || s.fraction < kMinFraction || spent < kMinSeconds) return -1.0;
  const double fraction = std::min(1.0, static_cast<double>(s.fraction));
  double after = 0.0;
  for (size_t i = current + 1; i < kStepCount; ++i) {
    if (s.steps[i] != StepState::Skipped) after += Steps()[i].usual_seconds;
  }
  return spent / fraction * (1.0 - fraction) + after;
}

Builder::Builder(Layout layout) : layout(std::move(layout)) { log_file.path = this->layout.builder_log; }

Builder::~Builder() {
  cancel_requested = true;
  if (worker.joinable()) worker.join();
  CloseLog(log_file);
}

void Builder::Start(const disc::IsoCheck& check, const Settings& settings) {
  if (running) return;
  untested_disc = FindTestedDisc(*layout.facts, check.sha1) == nullptr;
  StartRun(check.xex, settings, false);
}

void Builder::StartDlssOnly(const Settings& settings) {
  if (running) return;
  untested_disc = false;
  StartRun({}, settings, true);
}

void Builder::StartRun(std::vector<std::uint8_t> xex, const Settings& settings, bool dlss_only) {
  if (running) return;
  if (worker.joinable()) worker.join();
  ++runs_started;
  layout = MakeLayout(layout.root, settings, *layout.facts);
  {
    std::lock_guard lock(log_mutex);
    CloseLog(log_file);
    log_file.path = layout.builder_log;
    log_file.failure.clear();
    log_failure_said = false;
  }
  {
    std::lock_guard lock(mutex);
    state = BuildState{};
    log_tail.clear();
    failure_facts = FailureFacts{};
    started_at = Now();
  }
  cancel_requested = false;
  running = true;
  try {
    worker = std::thread(&Builder::Work, this, std::move(xex), settings, dlss_only);
  } catch (...) {
    // The build page shows this like any other failed run.
    FailRun("Impossible de démarrer la construction : " + ExceptionText(std::current_exception()));
  }
}

BuildState Builder::Snapshot() const { return Copy(LogTail::Included); }

BuildState Builder::Progress() const { return Copy(LogTail::Left); }

BuildState Builder::Copy(LogTail log) const {
  std::lock_guard lock(mutex);
  BuildState copy = state;
  if (log == LogTail::Included) copy.log.assign(log_tail.begin(), log_tail.end());
  if (!copy.finished) copy.elapsed = Now() - started_at;
  return copy;
}

void Builder::Log(std::string_view line) {
  {
    std::lock_guard lock(mutex);
    log_tail.emplace_back(line);
    while (log_tail.size() > kLogTailLines) log_tail.pop_front();
  }
  bool flush = false;
  {
    std::lock_guard lock(log_mutex);
    AddLogLine(log_file, line);
    // A chatty tool's lines go out in batches; a quiet moment never keeps one
    // back for long.
    flush = Now() - log_flushed_at >= kLogFlushSeconds;
  }
  if (flush) FlushLogFile();
}

void Builder::FlushLogFile() {
  std::string log_failure;
  {
    std::lock_guard lock(log_mutex);
    FlushLog(log_file);
    log_flushed_at = Now();
    log_failure = NewLogFailure();
  }
  if (log_failure.empty()) return;
  std::lock_guard lock(mutex);
  state.log_failure = std::move(log_failure);
}

std::string Builder::NewLogFailure() noexcept {
  if (log_file.failure.empty() || log_failure_said) return {};
  try {
    // The system's words end with a full stop; here they sit in brackets.
    std::string reason = log_file.failure;
    if (reason.ends_with('.')) reason.pop_back();
    std::string text = "Le journal n'a pas pu être écrit dans " + PathText(log_file.path) + " (" + reason + ").";
    log_failure_said = true;
    return text;
  } catch (...) {
    return {};
  }
}

void Builder::SetDetail(std::string_view text, float fraction) {
  std::lock_guard lock(mutex);
  state.detail = text;
  state.fraction = fraction;
}

void Builder::SetStep(BuildStep step, StepState step_state) {
  FlushLogFile();
  std::lock_guard lock(mutex);
  state.steps[static_cast<size_t>(step)] = step_state;
  if (step_state == StepState::Running) {
    state.current_step = static_cast<std::int32_t>(step);
    state.step_started = Now() - started_at;
    state.fraction = -1.0f;
  }
}

void Builder::Fail(std::string_view message, std::string_view quote) {
  const std::string whole = quote.empty() ? std::string(message) : std::string(message) + " " + std::string(quote);
  Log("ERREUR : " + whole);
  FlushLogFile();
  std::lock_guard lock(mutex);
  state.steps[static_cast<size_t>(state.current_step)] = StepState::Failed;
  state.error = whole;
  state.error_summary = message;
  // The message may send the user to the log: it says when lines are missing there.
  if (!state.log_failure.empty()) {
    state.error += " " + state.log_failure;
    state.error_summary += " " + state.log_failure;
  }
}

void Builder::NoteSystemError(const std::error_code& ec) {
  failure_facts.system_error = static_cast<std::uint32_t>(ec.value());
}

void Builder::AdviseOnFailure() noexcept {
  try {
    FailureContext context;
    {
      std::lock_guard lock(mutex);
      const StepKind kind = Steps()[static_cast<size_t>(state.current_step)].kind;
      context.downloading = kind == StepKind::Download;
      context.compiling = kind == StepKind::Compile;
      context.error = state.error;
    }
    context.untested_disc = untested_disc;
    context.out_of_memory = compile_out_of_memory;
    context.jobs = compile_jobs;
    context.memory_per_job_bytes = memory_per_job_mib << 20;
    context.folder = PathText(layout.game);
    context.space_needed = kGameSpaceNeededText;
    context.space_needed_bytes = kGameSpaceNeeded;
    try {
      context.free_bytes = FreeSpace(layout.game);
    } catch (...) {
      // Unknown: the advice then does without the figure.
    }
    FailureAdvice advice = AdviseFailure(failure_facts, context);
    if (advice.happened.empty()) return;
    Log("CONSEIL : " + advice.happened + " " + advice.to_do);
    std::lock_guard lock(mutex);
    state.advice = std::move(advice);
  } catch (...) {
    // Out of memory: the step's own sentence has to do.
  }
}

void Builder::Finish(bool succeeded) {
  // A run that stopped for the stop, not for an error of its own.
  if (!succeeded && cancel_requested && !HasError()) Log("Construction annulée.");
  if (!succeeded && !cancel_requested) AdviseOnFailure();
  // The whole log is on disk before anyone learns that the run is over.
  std::string log_failure;
  {
    std::lock_guard lock(log_mutex);
    CloseLog(log_file);
    log_failure = NewLogFailure();
  }
  std::lock_guard lock(mutex);
  if (!log_failure.empty()) state.log_failure = std::move(log_failure);
  state.finished = true;
  state.succeeded = succeeded;
  state.cancelled = cancel_requested && !succeeded;
  state.elapsed = Now() - started_at;
  running = false;
}

void Builder::FailRun(std::string_view message) {
  Fail(message);
  Finish(false);
}

void Builder::SaveSettingsOrSay(const Settings& settings) {
  std::error_code ec;
  if (SaveSettings(settings, layout.settings_file, ec)) return;
  const std::string text = "Les réglages n'ont pas pu être enregistrés dans " + PathText(layout.settings_file) +
                           " : " + ErrorText(ec) + " Au prochain démarrage, le lanceur ne saura pas ce qui est installé.";
  Log("ATTENTION : " + text);
  std::lock_guard lock(mutex);
  state.notice = text;
}

void Builder::ForgetError() {
  std::lock_guard lock(mutex);
  state.error.clear();
  state.error_summary.clear();
}

bool Builder::HasError() const {
  std::lock_guard lock(mutex);
  return !state.error.empty();
}

void Builder::Work(std::vector<std::uint8_t> xex, Settings settings, bool dlss_only) noexcept {
  // A laptop left to build must not fall asleep halfway; whatever way the run
  // ends, it may again.
  KeepSystemAwake(true);
  try {
    Run(xex, settings, dlss_only);
  } catch (...) {
    EndRunAfterException(std::current_exception());
  }
  KeepSystemAwake(false);
}

void Builder::EndRunAfterException(std::exception_ptr error) noexcept {
  try {
    bool finished = false;
    {
      std::lock_guard lock(mutex);
      finished = state.finished;
    }
    if (finished) return;
    FailRun("Erreur inattendue : " + ExceptionText(error));
  } catch (...) {
    // Even the report failed (out of memory): the run still has to end, or
    // the page would wait for it forever. Finish lets nothing escape.
    Finish(false);
  }
}

void Builder::Run(const std::vector<std::uint8_t>& xex, Settings& settings, bool dlss_only) {
  RunInput input{xex, dlss_only ? std::string() : Sha1Hex(xex), settings};

  ClaimBuildFolder(layout);
  Log("=== Kelb 2 Vorovi — construction (kit " + KitVersion(layout) + ") ===");
  Log("Jeu : " + PathText(layout.game) + " ; cache : " + PathText(layout.cache));

  const bool succeeded = (dlss_only || CheckBeforeFirstStep()) && RunSteps(input, dlss_only);
  // A failed step recorded it before saying why.
  if (dlss_only && !HasError()) RecordDlssInstalled(settings);
  if (succeeded) Log(dlss_only ? "Terminé." : "Construction terminée.");
  Finish(succeeded);
}

bool Builder::RunSteps(RunInput& input, bool dlss_only) {
  const auto run_of = [dlss_only](const Step& step) { return dlss_only ? step.run_dlss_only : step.run; };
  // The steps this run passes by say so from the start.
  for (const Step& step : Steps()) {
    if (run_of(step) == nullptr) SetStep(step.id, StepState::Skipped);
  }
  for (const Step& step : Steps()) {
    const StepFunction run = run_of(step);
    if (run == nullptr) continue;
    SetStep(step.id, StepState::Running);
    const StepOutcome outcome = (this->*run)(input);
    if (outcome == StepOutcome::Failed) {
      if (!step.optional || dlss_only || cancel_requested) return false;
      // The game is built without it: its failure must not become the
      // build's error, nor its advice.
      ForgetError();
      failure_facts = FailureFacts{};
    }
    SetStep(step.id, outcome == StepOutcome::Done      ? StepState::Done
                     : outcome == StepOutcome::Skipped ? StepState::Skipped
                                                       : StepState::Failed);
    // A build stops between steps; once begun, the installation goes to its
    // end, and so does a DLSS-only run, which is short.
    if (!dlss_only && cancel_requested && step.id != Steps().back().id) return false;
  }
  return true;
}

void Builder::RecordDlssInstalled(Settings& settings) {
  settings.dlss = DlssInstalled(layout) ? DlssChoice::Yes : DlssChoice::No;
  SaveSettingsOrSay(settings);
}

bool Builder::CheckBeforeFirstStep() {
  std::string missing;
  if (!CheckKit(layout, missing)) {
    // An unreadable file (its reason in parentheses) is not a vanished one.
    if (missing.find(" (") == std::string::npos) {
      failure_facts = VanishedFromKit(missing.substr(missing.find_last_of('/') + 1));
    }
    Fail("Fichier du kit manquant : " + missing + ". Décompresse à nouveau tout le .zip.");
    return false;
  }

  const std::pair<const fs::path*, const char*> folders[] = {{&layout.game, "du jeu"}, {&layout.cache, "du cache"}};
  for (const auto& [folder, description] : folders) {
    std::error_code ec;
    fs::create_directories(*folder, ec);
    if (!IsFolderWritable(*folder)) {
      Fail("Impossible d'écrire dans le dossier " + std::string(description) + " : " + PathText(*folder) +
           ". Retourne à la page des dossiers pour l'autoriser ou en choisir un autre.");
      return false;
    }
  }

  // A rebuild over an installed game reuses the build's room, but the new
  // version is copied beside the old one before it replaces it.
  if (GameInstalled(layout)) {
    const std::uint64_t staged = InstalledGameSize(layout);
    if (FreeSpace(layout.game) < staged) {
      Fail("Il faut au moins " + std::to_string((staged + kMiB - 1) / kMiB) +
           " Mo d'espace libre dans le dossier du jeu pour y préparer la nouvelle version.");
      return false;
    }
  } else if (FreeSpace(layout.game) < kGameSpaceNeeded) {
    Fail("Il faut au moins " + std::string(kGameSpaceNeededText) +
         " d'espace libre pour le dossier du jeu (construction comprise).");
    return false;
  }
  if (FreeSpace(layout.cache) < kCacheSpaceNeeded) {
    Fail("Il faut au moins " + std::string(kCacheSpaceNeededText) + " d'espace libre pour le dossier du cache.");
    return false;
  }
  return true;
}

}  // namespace builder
