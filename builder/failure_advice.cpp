#include "builder/failure_advice.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "builder/tool_output.h"

namespace builder {

namespace {

// Windows' error codes, as a program that could not start or a file
// operation reports them.
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kPathNotFound = 3;
constexpr std::uint32_t kHandleDiskFull = 39;
constexpr std::uint32_t kDiskFull = 112;
constexpr std::uint32_t kVirusInfected = 225;
constexpr std::uint32_t kVirusDeleted = 226;

// Below this, a tool that fails while writing has most likely run out of room,
// whatever words it found for it.
constexpr std::uint64_t kNearlyFull = 100ull << 20;

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

// The tool's last lines, lower-cased, as one text to look for words in.
std::string OutputText(const FailureFacts& facts) {
  std::string text;
  for (const std::string& line : facts.output) text += Lower(line) + '\n';
  return text;
}

bool HasAny(const std::string& text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text.find(w) != std::string::npos; });
}

bool IsCurl(const FailureFacts& facts) { return Lower(facts.program) == "curl.exe"; }

// curl says what went wrong in its exit code; the downloader of the Microsoft
// libraries only in words, with the system's socket error numbers
// ("os error 11001" for a name not found, 10060 for a time-out…).
FailureKind NetworkKind(const FailureFacts& facts, const std::string& output) {
  if (IsCurl(facts)) {
    switch (facts.exit_code) {
      case 6: return FailureKind::NameNotResolved;
      case 5: case 7: case 52: case 55: case 56: return FailureKind::NoNetwork;
      case 28: return FailureKind::TimedOut;
      case 35: case 51: case 53: case 54: case 58: case 59: case 60: case 77: case 80: case 83: case 90: case 91:
        return FailureKind::SecureConnection;
      default: break;
    }
  }
  if (HasAny(output, {"could not resolve", "dns", "failed to lookup address", "no such host", "name or service not known",
                      "os error 11001", "os error 11004"})) {
    return FailureKind::NameNotResolved;
  }
  if (HasAny(output, {"certificate", "tls", "ssl", "handshake", "schannel"})) return FailureKind::SecureConnection;
  if (HasAny(output, {"timed out", "timeout", "os error 10060"})) return FailureKind::TimedOut;
  if (HasAny(output, {"connection refused", "connection reset", "connection failed", "connection aborted",
                      "network is unreachable", "host is unreachable", "network error", "os error 10051",
                      "os error 10054", "os error 10061", "os error 10065"})) {
    return FailureKind::NoNetwork;
  }
  return FailureKind::Unknown;
}

bool DiskFull(const FailureFacts& facts, const FailureContext& context, const std::string& output) {
  if (facts.system_error == kDiskFull || facts.system_error == kHandleDiskFull) return true;
  if (HasAny(output, {"no space left on device", "enospc", "not enough space on the disk", "disk full",
                      "os error 112", "os error 39", "espace insuffisant sur le disque"})) {
    return true;
  }
  return !facts.program.empty() && context.free_bytes < kNearlyFull;
}

bool RefusedByAntivirus(const FailureFacts& facts, const std::string& output) {
  for (std::uint32_t code : {facts.start_error, facts.system_error}) {
    if (code == kVirusInfected || code == kVirusDeleted) return true;
  }
  return HasAny(output, {"os error 225", "os error 226", "contains a virus", "potentially unwanted software",
                         "contient un virus"});
}

FailureKind Classify(const FailureFacts& facts, const FailureContext& context) {
  if (!facts.started) {
    if (facts.start_error == kVirusInfected || facts.start_error == kVirusDeleted) return FailureKind::Antivirus;
    // The kit was whole when the run began: a program of it gone since then
    // was taken away, most often by an antivirus.
    const bool vanished = facts.start_error == kFileNotFound || facts.start_error == kPathNotFound;
    return vanished && facts.program_in_kit ? FailureKind::Antivirus : FailureKind::Unknown;
  }
  const std::string output = OutputText(facts);
  // The run's error quotes the system's own message for a failed file
  // operation; it names folders too, so it is only searched for these.
  const std::string output_and_error = output + Lower(context.error);
  if (DiskFull(facts, context, output_and_error)) return FailureKind::DiskFull;
  if (RefusedByAntivirus(facts, output_and_error)) return FailureKind::Antivirus;
  if (context.compiling && context.out_of_memory) return FailureKind::OutOfMemory;
  if (!facts.program.empty() && !ExitCodeExplanation(facts.exit_code).empty()) return FailureKind::EndedByWindows;
  if (context.downloading && !facts.program.empty()) {
    const FailureKind kind = NetworkKind(facts, output);
    if (kind != FailureKind::Unknown) return kind;
  }
  if (context.compiling && context.untested_disc && !facts.program.empty()) return FailureKind::UntestedDisc;
  return FailureKind::Unknown;
}

// The line of a tool's output that says what went wrong: for a failed target
// its first line naming an error, else its first; otherwise the tool's last
// line that says anything.
std::string TellingLine(const FailureFacts& facts) {
  for (const std::string& line : facts.target_lines) {
    // "error:", "error C2065", "erreur" — not a path that names system_error.
    const std::string lower = Lower(line);
    if (HasAny(lower, {"error:", "error c", " error ", "erreur"})) return line;
  }
  if (!facts.target_lines.empty()) return facts.target_lines.front();
  for (auto it = facts.output.rbegin(); it != facts.output.rend(); ++it) {
    // Ninja's own closing words say nothing of the cause.
    if (it->find_first_not_of(" \t") != std::string::npos && !it->starts_with("ninja: ")) return *it;
  }
  return "";
}

// Ninja names every output of the failed edge, the relative one first and
// absolute ones after it: the first is the file.
std::string FirstOutput(const std::string& target) {
  for (std::size_t at = 1; at + 3 < target.size(); ++at) {
    const char letter = static_cast<char>(target[at + 1] | 0x20);
    if (target[at] == ' ' && letter >= 'a' && letter <= 'z' && target[at + 2] == ':' &&
        (target[at + 3] == '/' || target[at + 3] == '\\')) {
      return target.substr(0, at);
    }
  }
  return target;
}

// A failure of no known kind: which tool or file, its own words, and the way on.
void AdviseUnknown(const FailureFacts& facts, FailureAdvice& advice) {
  if (facts.program.empty() || !facts.started) return;
  // Cut only at a blank: half a word or half a character would be neither
  // read nor recognised by the report's redaction.
  constexpr std::size_t kLongest = 300;
  std::string line = TellingLine(facts);
  const std::size_t blank = line.size() > kLongest ? line.rfind(' ', kLongest) : std::string::npos;
  if (blank != std::string::npos && blank > 0) line = line.substr(0, blank) + " …";
  advice.happened = (facts.target.empty() ? facts.program + " s'est arrêté" : "L'échec porte sur " + FirstOutput(facts.target)) +
                    (line.empty() ? "." : ", qui dit : « " + line + " ».");
  advice.to_do = "Le journal (« Ouvrir le journal ») montre ce qui précède. Clique sur « Réessayer » ; si cela "
                 "recommence, envoie le rapport (« Copier le rapport ») sur le forum.";
}

constexpr const char* kCheckConnection = "Vérifie ta connexion à Internet, puis clique sur « Réessayer ».";

}  // namespace

FailureFacts VanishedFromKit(std::string name) {
  FailureFacts facts;
  facts.program = std::move(name);
  facts.program_in_kit = true;
  facts.started = false;
  facts.start_error = kFileNotFound;
  return facts;
}

std::string SpaceText(std::uint64_t bytes) {
  char text[32];
  if (bytes < (1ull << 30)) {
    std::snprintf(text, sizeof text, "%llu Mo", static_cast<unsigned long long>(bytes >> 20));
  } else {
    const std::uint64_t tenths = bytes * 10 / (1ull << 30);
    std::snprintf(text, sizeof text, "%llu,%llu Go", static_cast<unsigned long long>(tenths / 10),
                  static_cast<unsigned long long>(tenths % 10));
  }
  return text;
}

FailureAdvice AdviseFailure(const FailureFacts& facts, const FailureContext& context) {
  FailureAdvice advice;
  advice.kind = Classify(facts, context);
  const std::string& program = facts.program;
  switch (advice.kind) {
    case FailureKind::Unknown:
      AdviseUnknown(facts, advice);
      break;
    case FailureKind::NoNetwork:
      advice.happened = program + " n'a pas pu joindre le serveur : la connexion à Internet semble coupée, "
                                  "ou bloquée par un pare-feu ou un proxy.";
      advice.to_do = kCheckConnection;
      break;
    case FailureKind::NameNotResolved:
      advice.happened = program + " n'a pas trouvé l'adresse du serveur (nom introuvable) : "
                                  "la connexion à Internet semble coupée.";
      advice.to_do = kCheckConnection;
      break;
    case FailureKind::TimedOut:
      advice.happened = "Le serveur n'a pas répondu à temps à " + program + " : la connexion est lente ou coupée.";
      advice.to_do = kCheckConnection;
      break;
    case FailureKind::SecureConnection:
      advice.happened = "La connexion sécurisée au serveur a échoué : son certificat a été refusé, ou la connexion est "
                        "interceptée (antivirus qui analyse le web, proxy, Wi-Fi qui demande de se connecter).";
      advice.to_do = "Vérifie la date et l'heure de l'ordinateur, connecte-toi au Wi-Fi dans un navigateur s'il le "
                     "demande, puis clique sur « Réessayer ».";
      break;
    case FailureKind::DiskFull:
      // The figure only while it is short of the need: room freed since
      // (or a tool that filled another disk) would make it read as nonsense.
      advice.happened = "Le disque est plein" +
                        (context.free_bytes < context.space_needed_bytes
                             ? " : il ne reste que " + SpaceText(context.free_bytes) + " libres"
                             : std::string()) +
                        " pour " + context.folder + ".";
      advice.to_do = "Libère de la place sur ce disque (il faut au moins " + context.space_needed +
                     " libres), puis clique sur « Réessayer ».";
      break;
    case FailureKind::EndedByWindows: {
      // The step's sentence may already give the code's explanation.
      const std::string explanation = ExitCodeExplanation(facts.exit_code);
      advice.happened = "Windows a arrêté " + program + " avant la fin." +
                        (context.error.find(explanation) == std::string::npos ? " " + explanation : std::string());
      advice.to_do = "Clique sur « Réessayer » ; si cela recommence, redémarre l'ordinateur, puis envoie le rapport "
                     "(« Copier le rapport ») sur le forum.";
      break;
    }
    case FailureKind::Antivirus:
      advice.happened = !facts.started && facts.start_error != kVirusInfected && facts.start_error != kVirusDeleted
                            ? program + " a disparu du kit depuis le démarrage du lanceur : un antivirus l'a sans "
                                        "doute mis en quarantaine."
                            : "L'antivirus a bloqué " + (program.empty() ? std::string("un fichier") : program) +
                                  ", qu'il prend à tort pour une menace.";
      advice.to_do = "Restaure le fichier depuis la quarantaine de l'antivirus et ajoute une exclusion pour le dossier "
                     "du jeu (" + context.folder + ") et celui du lanceur, puis clique sur « Réessayer ».";
      break;
    case FailureKind::OutOfMemory: {
      const int jobs = std::max(1, context.jobs);
      advice.happened = jobs == 1 ? std::string("La compilation a manqué de mémoire, même avec une seule tâche à la "
                                                "fois.")
                                  : "La compilation a manqué de mémoire avec " + std::to_string(jobs) +
                                        " tâches en parallèle.";
      const std::uint64_t needed = static_cast<std::uint64_t>(jobs) * context.memory_per_job_bytes + (1536ull << 20);
      advice.to_do = "Elle demande environ " + SpaceText(needed) + " de mémoire libre : ferme les autres programmes "
                     "(navigateur, jeux, logiciels de discussion) ; sur un Steam Deck, quitte aussi les autres "
                     "applications du mode Jeu. Puis clique sur « Réessayer ».";
      break;
    }
    case FailureKind::UntestedDisc:
      advice.happened = "Ton ISO n'est pas une version testée du jeu : c'est la cause probable de l'échec de la "
                        "recompilation.";
      advice.to_do = "Choisis l'ISO de la version testée avec « Changer d'ISO ».";
      break;
  }
  return advice;
}

}  // namespace builder
