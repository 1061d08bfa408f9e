#pragma once
// The build's steps, in the order a run takes them: what the page calls each
// one, what it says while it runs, how much of the whole bar it weighs, and
// the function that does it. Adding a step is one row here and one function.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct Settings;

namespace builder {

class Builder;

// The keys of the table below, in its order.
enum class BuildStep : std::int32_t { ReadGame, MsLibraries, Dlss, Configure, Compile, Install };
inline constexpr int kStepCount = 6;

// What a step reports to the run loop, the only place that ends a run. A
// failed step has said why with Builder::Fail; a stop asked for meanwhile
// is the loop's to notice.
enum class StepOutcome { Done, Skipped, Failed };

// What the advice and the estimate need to know of a step.
enum class StepKind { Local, Download, Compile };

// What a run works on, handed to every step.
struct RunInput {
  const std::vector<std::uint8_t>& xex;  // the disc's default.xex; empty in a DLSS-only run
  std::string sha1;                      // of xex
  Settings& settings;                    // the run's own copy, recorded at its end
};

using StepFunction = StepOutcome (Builder::*)(RunInput&);

struct Step {
  BuildStep id;
  const char* name;          // on the build page and in the support report
  const char* activity;      // what the running step does, in the user's words
  const char* skipped;       // said after the name of a step passed by
  const char* failed_alone;  // said after the name of an optional step that failed; "" otherwise
  double weight;             // its share of a first build on a common PC
  double usual_seconds;      // what it takes when nothing measures it (the estimate adds it)
  StepKind kind;
  bool optional;             // in a build, its failure leaves the run going
  StepFunction run;          // in a build
  StepFunction run_dlss_only;  // in a run that only adds or removes DLSS; null: passed by
};

std::span<const Step, kStepCount> Steps();
const Step& StepOf(BuildStep id);

// The step's French name on the build page; "" for an index outside the table.
const char* StepName(int index);

}  // namespace builder
