#include "builder/tool_output.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace builder {

void SplitLines(LineSplitter& splitter, std::string_view bytes, const LineCallback& on_line) {
  std::string& pending = splitter.pending;
  pending.append(bytes);
  // Consumed lines are dropped once per chunk rather than one by one: a
  // chunk holds many short lines when a compiler is chatty.
  size_t start = 0;
  for (;;) {
    const size_t end = pending.find_first_of("\r\n", start);
    if (end == std::string::npos) break;
    if (end > start) on_line(std::string_view(pending).substr(start, end - start));
    start = end + 1;
  }
  pending.erase(0, start);
}

void FlushLines(LineSplitter& splitter, const LineCallback& on_line) {
  if (!splitter.pending.empty()) on_line(splitter.pending);
  splitter.pending.clear();
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one or more digits at `at`, advancing past them.
bool ReadNumber(std::string_view line, size_t& at, double& number) {
  const size_t start = at;
  number = 0;
  while (at < line.size() && IsDigit(line[at])) number = number * 10 + (line[at++] - '0');
  return at > start;
}

}  // namespace

void NoteNinjaLine(NinjaFailure& failure, std::string_view line) {
  constexpr std::string_view kFailed = "FAILED: ";
  if (failure.done) return;
  if (failure.target.empty()) {
    if (!line.starts_with(kFailed)) return;
    line.remove_prefix(kFailed.size());
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    failure.target = line.empty() ? "?" : std::string(line);
    return;
  }
  // The next line is the command Ninja ran; what follows is its output, up
  // to Ninja's own next word.
  if (line.starts_with("ninja: ") || line.starts_with(kFailed) || (line.starts_with('[') && line.find("] ") != line.npos)) {
    failure.done = true;
    return;
  }
  failure.output.emplace_back(line);
  if (failure.output.size() > kQuotedFailureLines) failure.done = true;
}

std::string QuoteNinjaFailure(const NinjaFailure& failure) {
  if (failure.target.empty()) return "";
  // One line, as every log entry is: each quoted line between French quotes.
  std::string text = "Échec de " + failure.target + " :";
  // The first line after FAILED: is the command itself.
  for (size_t i = 1; i < failure.output.size(); ++i) text += " « " + failure.output[i] + " »";
  return text;
}

std::string ExitCodeExplanation(std::uint32_t exit_code) {
  // Severity "error" or "warning" in the top bits: what the system reports
  // when it ends a program itself, not a code the program chose.
  const std::uint32_t severity = exit_code >> 28;
  if (severity != 0xC && severity != 0x8) return "";
  struct Known {
    std::uint32_t code;
    const char* words;
  };
  static constexpr Known kKnown[] = {
      {0xC0000005, "le programme a planté (accès mémoire invalide)."},
      {0xC0000135, "une DLL nécessaire au programme est introuvable."},
      {0xC0000139, "une fonction manque dans une DLL (version de DLL inadaptée)."},
      {0xC000007B, "programme ou DLL invalide, ou d'une autre architecture (32 bits mêlé à 64 bits)."},
      {0xC0000142, "l'initialisation d'une DLL a échoué."},
      {0xC000001D, "instruction inconnue : le processeur n'a pas une instruction que le programme utilise (AVX, par exemple)."},
      {0xC00000FD, "dépassement de pile."},
      {0xC0000017, "mémoire insuffisante."},
      {0xC0000409, "le programme s'est arrêté lui-même en urgence (dépassement de tampon ou erreur fatale)."},
      {0xC000013A, "le programme a été interrompu (Ctrl+C ou fermeture)."},
  };
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(exit_code));
  std::string text = std::string("Code Windows ") + hex;
  for (const Known& known : kKnown) {
    if (known.code == exit_code) return text + " : " + known.words;
  }
  return text + ".";
}

bool ParseProgress(std::string_view line, std::string& detail, float& fraction) {
  // Every line of a build goes through here: a few character tests, no
  // pattern matching.
  size_t at = 0;
  double done = 0;
  double total = 0;
  if (line.empty() || line[at++] != '[') return false;
  if (!ReadNumber(line, at, done) || at >= line.size() || line[at++] != '/') return false;
  if (!ReadNumber(line, at, total) || at >= line.size() || line[at++] != ']') return false;
  // Ninja's own housekeeping before the build ("[0/1] Re-checking globbed
  // directories...") is no progress of the game's: the step keeps its line.
  const std::string_view text = line.substr(at);
  for (std::string_view own : {" Re-checking globbed directories", " Re-running CMake"}) {
    if (text.starts_with(own)) return false;
  }
  detail.assign(text);
  fraction = total > 0 ? static_cast<float>(done / total) : -1.0f;
  return true;
}

}  // namespace builder
