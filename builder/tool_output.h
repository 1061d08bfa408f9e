#pragma once
// What is made of a build tool's output: raw bytes cut into lines, and
// Ninja-style "[done/total]" counters read as progress. Standard library only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace builder {

// One line of a tool's output, bytes as the tool wrote them, without its
// terminator.
using LineCallback = std::function<void(std::string_view line)>;

// Output arrives in chunks that cut lines anywhere; the splitter keeps the
// unfinished tail between chunks. A CR or an LF ends a line, so CR LF gives
// one line and a tool that redraws a line with lone CRs gives one line per
// state; empty lines are dropped.
struct LineSplitter {
  std::string pending;
};
void SplitLines(LineSplitter& splitter, std::string_view bytes, const LineCallback& on_line);
// The end of the output: an unfinished last line is still a line.
void FlushLines(LineSplitter& splitter, const LineCallback& on_line);

// A line that starts with "[done/total]" gives the rest of the line as the
// detail text and done/total as the fraction (-1 when total is 0); Ninja's
// own housekeeping lines give nothing.
bool ParseProgress(std::string_view line, std::string& detail, float& fraction);

// Ninja's report of the first step that failed, picked out as the lines
// stream by: the targets of its "FAILED: " line, then the first lines the
// failing command printed (the command line Ninja echoes is left out).
struct NinjaFailure {
  std::string target;
  std::vector<std::string> output;
  bool done = false;  // the report is complete: later failures are not quoted
};
inline constexpr size_t kQuotedFailureLines = 5;
void NoteNinjaLine(NinjaFailure& failure, std::string_view line);
// "Échec de <target> : « line » « line »", on one line; "" when Ninja
// reported no failure.
std::string QuoteNinjaFailure(const NinjaFailure& failure);

// A tool's exit code that is a Windows status code (a crash, a missing DLL,
// an interruption...) in words: "Code Windows 0xC0000135 : une DLL nécessaire
// au programme est introuvable." — the hexadecimal form alone for a status
// code we have no words for, "" for an ordinary exit code.
std::string ExitCodeExplanation(std::uint32_t exit_code);

}  // namespace builder
