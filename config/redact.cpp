#include "config/redact.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "config/text.h"

namespace fs = std::filesystem;

namespace {

constexpr auto npos = std::wstring::npos;

// A unit already taken out, in a reading: it matches no letter and ends words.
constexpr wchar_t kTaken = 0xE000;
constexpr wchar_t kReplacement = 0xFFFD;

// Taking a trace out can make another one a word of its own; a few rounds
// settle it, and the check of the result catches what would not.
constexpr int kRounds = 4;

// What a text that still names the user after redaction (it never should)
// becomes: no letter outside the stand-in, so that nothing in it spells a
// name and redacting it again changes nothing.
constexpr std::string_view kWithheld = "[... %USERNAME% ...]";

// The base letter, in upper case, of each Latin letter from U+00C0 to
// U+017F; '.' where it has no accent to drop (Æ, Ð, Ø, ß, Ł…). Comparing base
// letters makes a composed "é" and a decomposed "e" + U+0301 the same, and
// also catches the tools and code pages that drop accents ("Zoe" for "Zoé").
constexpr std::wstring_view kBaseLetters =
    L"AAAAAA.CEEEEIIII" L".NOOOOO..UUUUY.." L"AAAAAA.CEEEEIIII" L".NOOOOO..UUUUY.Y"
    L"AAAAAACCCCCCCCDD" L"..EEEEEEEEEEGGGG" L"GGGGHH..IIIIIIII" L"I...JJKK.LLLLLL."
    L"...NNNNNN...OOOO" L"OO..RRRRRRSSSSSS" L"SSTTTT..UUUUUUUU" L"UUUUWWYYYZZZZZZ.";
static_assert(kBaseLetters.size() == 0x180 - 0xC0);

bool IsWordUnit(wchar_t unit) {
  return (unit >= L'0' && unit <= L'9') || (unit >= L'A' && unit <= L'Z') || (unit >= L'a' && unit <= L'z') ||
         unit == L'_' || (unit >= 0xC0 && unit < 0xE000) || unit > 0xF8FF;
}

bool IsCombiningMark(wchar_t unit) { return unit >= 0x300 && unit <= 0x36F; }

bool IsLetter(wchar_t unit) { return (unit >= L'A' && unit <= L'Z') || (unit >= 0xC0 && unit < 0x250); }

// What a decomposed accent becomes when a tool writes it in a code page
// that lacks it (Windows' best fit: "e´" in 1252, "e'" for a grave in 850,
// "e?" for a caron), and the other spacing accents.
bool IsSpacingAccent(wchar_t unit) {
  switch (unit) {
    case L'`': case L'^': case L'~': case L'\'': case L'?': case 0xA8: case 0xAF: case 0xB0: case 0xB4: case 0xB8:
    case 0x2C6: case 0x2C7: case 0x2D8: case 0x2D9: case 0x2DA: case 0x2DB: case 0x2DC: case 0x2DD:
      return true;
    default:
      return false;
  }
}

// Spaces, tabs, line breaks and the no-break and typographic spaces (French
// text puts U+00A0 and U+202F before ":" and ";"): any run of them between the
// words of a name is the one space of the name.
bool IsBlank(wchar_t unit) {
  return unit == L' ' || (unit >= L'\t' && unit <= L'\r') || unit == 0xA0 || unit == 0x1680 ||
         (unit >= 0x2000 && unit <= 0x200A) || unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

bool HasWordUnit(std::wstring_view text) { return std::any_of(text.begin(), text.end(), IsWordUnit); }

int HexDigit(wchar_t unit) {
  if (unit >= L'0' && unit <= L'9') return unit - L'0';
  if (unit >= L'A' && unit <= L'F') return unit - L'A' + 10;
  if (unit >= L'a' && unit <= L'f') return unit - L'a' + 10;
  return -1;
}

// One way of reading a text, folded for comparison: each unit knows the
// units [begin, end) of the text it was read from.
struct Reading {
  std::wstring units;
  std::vector<std::size_t> begin;
  std::vector<std::size_t> end;
};

void Push(Reading& reading, wchar_t unit, std::size_t begin, std::size_t end) {
  reading.units += unit;
  reading.begin.push_back(begin);
  reading.end.push_back(end);
}

void Truncate(Reading& reading, std::size_t size) {
  reading.units.resize(size);
  reading.begin.resize(size);
  reading.end.resize(size);
}

// A code point read from an escape, as one unit; none can pass for a unit
// already taken out.
wchar_t EscapedUnit(char32_t code) {
  if (code == kTaken || (sizeof(wchar_t) == 2 && code > 0xFFFF)) return kReplacement;
  return static_cast<wchar_t>(code);
}

// A run of percent escapes (the bytes and where each escape starts): UTF-8
// where the bytes form it, else each byte as Latin-1, as older tools escape.
void PushPercentRun(Reading& reading, const std::vector<std::uint8_t>& bytes, const std::vector<std::size_t>& at) {
  for (std::size_t k = 0; k < bytes.size();) {
    const std::uint8_t lead = bytes[k];
    std::size_t length = lead < 0x80                ? 1
                         : (lead & 0xE0) == 0xC0 ? 2
                         : (lead & 0xF0) == 0xE0 ? 3
                         : (lead & 0xF8) == 0xF0 ? 4
                                                 : 0;
    char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    bool valid = length != 0 && k + length <= bytes.size();
    for (std::size_t c = 1; valid && c < length; ++c) {
      valid = (bytes[k + c] & 0xC0) == 0x80;
      code = (code << 6) | (bytes[k + c] & 0x3F);
    }
    if (!valid) length = 1, code = lead;
    Push(reading, EscapedUnit(code), at[k], at[k + length - 1] + 3);
    k += length;
  }
}

// The units of `text` as written or, with `decode`, with its percent escapes
// ("%5C", "%C3%A9") and JSON's "\u00e9" read, and "+" read as the space that
// form-encoding makes it ("Jean+Dupont" in a query string); units already
// taken out read as kTaken and are never part of an escape. An escaped plus
// ("%2B") stays a plus, as form-decoding leaves it.
Reading Units(std::wstring_view text, const std::vector<TraceUnit>& traces, bool decode) {
  const auto free = [&](std::size_t at) { return at < text.size() && traces[at] == TraceUnit::Text; };
  const auto hex = [&](std::size_t at) { return free(at) ? HexDigit(text[at]) : -1; };
  const auto percent_at = [&](std::size_t at) {
    return free(at) && text[at] == L'%' && hex(at + 1) >= 0 && hex(at + 2) >= 0;
  };
  Reading reading;
  for (std::size_t i = 0; i < text.size();) {
    if (!free(i)) {
      Push(reading, kTaken, i, i + 1);
      ++i;
    } else if (decode && percent_at(i)) {
      std::vector<std::uint8_t> bytes;
      std::vector<std::size_t> at;
      for (; percent_at(i); i += 3) {
        bytes.push_back(static_cast<std::uint8_t>(hex(i + 1) * 16 + hex(i + 2)));
        at.push_back(i);
      }
      PushPercentRun(reading, bytes, at);
    } else if (decode && text[i] == L'\\' && free(i + 1) && text[i + 1] == L'u' && hex(i + 2) >= 0 &&
               hex(i + 3) >= 0 && hex(i + 4) >= 0 && hex(i + 5) >= 0) {
      const int code = ((hex(i + 2) * 16 + hex(i + 3)) * 16 + hex(i + 4)) * 16 + hex(i + 5);
      Push(reading, EscapedUnit(static_cast<char32_t>(code)), i, i + 6);
      i += 6;
    } else if (decode && text[i] == L'+') {
      Push(reading, L' ', i, i + 1);
      ++i;
    } else {
      Push(reading, text[i] == kTaken ? kReplacement : text[i], i, i + 1);
      ++i;
    }
  }
  return reading;
}

// "." and ".." components resolved, and an administrative share
// ("\\host\c$\…") read as its drive, as Windows resolves them, so that a
// folder shows through them ("C:\Users\x\..\zoe" is "C:\Users\zoe").
Reading WithPathsResolved(const Reading& in) {
  const std::wstring& units = in.units;
  const auto ends_component = [&](std::size_t at) { return at >= units.size() || units[at] == L'\\'; };
  Reading out;
  for (std::size_t k = 0; k < units.size(); ++k) {
    const bool component_start = !out.units.empty() && out.units.back() == L'\\';
    if (component_start && units[k] == L'.' && ends_component(k + 1)) {
      ++k;  // the separator after it too
      continue;
    }
    if (component_start && units[k] == L'.' && k + 1 < units.size() && units[k + 1] == L'.' && ends_component(k + 2)) {
      const std::size_t separator = out.units.size() - 1;
      const std::size_t previous = separator == 0 ? npos : out.units.rfind(L'\\', separator - 1);
      const std::wstring_view parent =
          previous == npos ? std::wstring_view()
                           : std::wstring_view(out.units).substr(previous + 1, separator - previous - 1);
      // Never above a drive or another "..".
      if (!parent.empty() && parent != L".." && parent.find(L':') == npos) {
        Truncate(out, previous + 1);
        k += 2;
        continue;
      }
    }
    wchar_t unit = units[k];
    if (unit == L'$' && k >= 2 && units[k - 2] == L'\\' && units[k - 1] >= L'A' && units[k - 1] <= L'Z' &&
        ends_component(k + 1)) {
      unit = L':';
    }
    Push(out, unit, in.begin[k], in.end[k]);
  }
  return out;
}

// The text read for comparison: upper case, base letters (a combining mark
// joins the letter before it), "\" and "/" alike and a run of them as one
// ("C:\\Users" as JSON writes it), every blank a space and a run of them as
// one (aligned columns, a doubled space typed by hand). With `decode`,
// escapes are read, paths resolved, and a spacing accent after a letter joins
// it too unless a digit follows ("E´lodie", but not "JEAN-M~1"): punctuation
// may then vanish, which the reading as written makes up for.
Reading Fold(std::wstring_view text, const std::vector<TraceUnit>& traces, bool decode) {
  const Reading units = Units(text, traces, decode);
  const std::wstring upper = UpperForCompare(units.units);
  Reading reading;
  for (std::size_t k = 0; k < upper.size(); ++k) {
    wchar_t unit = upper[k];
    const bool separator = unit == L'\\' || unit == L'/';
    const bool blank = IsBlank(unit);
    const bool after_letter = !reading.units.empty() && IsLetter(reading.units.back());
    const bool digit_next =
        k + 1 < upper.size() && ((upper[k + 1] >= L'0' && upper[k + 1] <= L'9') || upper[k + 1] == L'_');
    const bool accent = IsCombiningMark(unit) || (decode && after_letter && IsSpacingAccent(unit) && !digit_next);
    const bool joins_previous = !reading.units.empty() && (accent || (separator && reading.units.back() == L'\\') ||
                                                           (blank && reading.units.back() == L' '));
    if (joins_previous) {
      reading.end.back() = units.end[k];
      continue;
    }
    if (separator) {
      unit = L'\\';
    } else if (blank) {
      unit = L' ';
    } else if (unit >= 0xC0 && unit < 0x180 && kBaseLetters[unit - 0xC0] != L'.') {
      unit = kBaseLetters[unit - 0xC0];
    }
    Push(reading, unit, units.begin[k], units.end[k]);
  }
  return decode ? WithPathsResolved(reading) : reading;
}

std::wstring Folded(std::wstring_view text) {
  return Fold(text, std::vector<TraceUnit>(text.size(), TraceUnit::Text), false).units;
}

// A user may be named like an ordinary folder ("Jeux", "Users", "Program
// Files"). Taking such a name out of every path would break the paths of
// other folders ("D:\Jeux\Kelb2" becoming "D:\%USERNAME%\Kelb2"), which makes
// the report wrong, while keeping it there says nothing about the user that
// a folder of that name does not. So such a name is left where it begins or
// ends a path component (a separator right before or after it); the user's
// own folders are still found as folders, and the name is still taken out
// as a word anywhere else. Any other name is taken out of paths too: a
// folder named after a person says who they are. The names are those every
// system has, as Windows shows them in English and in French, and Steam's.
constexpr std::wstring_view kOrdinaryFolderNames[] = {
    L"Users", L"Utilisateurs", L"All Users", L"Default", L"Public", L"home",
    L"Desktop", L"Bureau", L"Documents", L"Downloads", L"Téléchargements", L"Music", L"Musique", L"Pictures",
    L"Images", L"Videos", L"Vidéos", L"Games", L"Jeux", L"Saved Games", L"Jeux enregistrés", L"Favorites",
    L"Favoris", L"Contacts", L"Links", L"Liens", L"Searches", L"Recherches",
    L"AppData", L"Local", L"LocalLow", L"Roaming", L"Temp",
    L"Program Files", L"ProgramData", L"Programs", L"Programmes", L"Windows", L"Steam"};

// Whether a folded name is an ordinary folder name, or the 8.3 form Windows
// gives one ("PROGRA~1"): its first letters without blanks, "~" and a number,
// as compilers and CMake write paths in logs.
bool IsOrdinaryFolderName(std::wstring_view name) {
  const std::size_t tilde = name.find(L'~');
  const std::wstring_view prefix = name.substr(0, tilde);
  const bool short_form =
      tilde != npos && tilde >= 1 && tilde <= 6 && tilde + 1 < name.size() && name.size() <= 8 &&
      std::all_of(name.begin() + tilde + 1, name.end(), [](wchar_t unit) { return unit >= L'0' && unit <= L'9'; });
  for (const std::wstring_view ordinary : kOrdinaryFolderNames) {
    std::wstring folded = Folded(ordinary);
    if (folded == name) return true;
    std::erase(folded, L' ');
    if (short_form && folded.size() > prefix.size() && folded.starts_with(prefix)) return true;
  }
  return false;
}

// What to look for, folded, the longest first so that a short form never
// cuts into a longer one.
struct Needles {
  std::vector<std::wstring> folders;
  std::vector<std::wstring> names;
  std::vector<std::wstring> ordinary_names;  // the names left in the paths of other folders
};

// A needle without a letter or a digit would match punctuation everywhere.
void AddNeedle(std::vector<std::wstring>& needles, std::wstring needle) {
  if (HasWordUnit(needle) && std::find(needles.begin(), needles.end(), needle) == needles.end()) {
    needles.push_back(std::move(needle));
  }
}

Needles NeedlesOf(const UserTraces& who) {
  Needles needles;
  for (const fs::path& folder : who.folders) {
    std::wstring folded = Folded(Utf8ToWide(PathUtf8(folder)));
    while (!folded.empty() && folded.back() == L'\\') folded.pop_back();
    if (folded.size() < 3) continue;  // never a bare drive or "/"
    AddNeedle(needles.folders, folded);
    // "/c/Users/…" as MSYS writes it; Cygwin's "/cygdrive/c" and WSL's
    // "/mnt/c" end the same way.
    if (folded[0] >= L'A' && folded[0] <= L'Z' && folded[1] == L':' && folded[2] == L'\\') {
      AddNeedle(needles.folders, std::wstring(L"\\") + folded[0] + folded.substr(2));
    }
    // The folder's own name: a renamed account keeps the folder of its old
    // name, and Windows adds the computer's name to a profile whose folder
    // already existed ("zoé.OLD-PC"), so the part before the dot too.
    const std::wstring last = folded.substr(folded.rfind(L'\\') + 1);
    if (last.size() >= 2 && last.find(L':') == npos) {
      AddNeedle(needles.names, last);
      const std::size_t dot = last.find(L'.');
      if (dot != npos && dot >= 2) AddNeedle(needles.names, last.substr(0, dot));
    }
  }
  for (const std::string& name : who.names) AddNeedle(needles.names, Folded(Utf8ToWide(name)));
  for (const std::wstring& name : needles.names) {
    if (IsOrdinaryFolderName(name)) needles.ordinary_names.push_back(name);
  }
  const auto longer = [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); };
  std::stable_sort(needles.folders.begin(), needles.folders.end(), longer);
  std::stable_sort(needles.names.begin(), needles.names.end(), longer);
  return needles;
}

void MarkSpan(std::vector<TraceUnit>& traces, std::size_t begin, std::size_t end, TraceUnit start) {
  for (std::size_t i = begin; i < end; ++i) traces[i] = i == begin ? start : TraceUnit::Inside;
}

// The units of a text that begin or end a path component in some reading:
// right after a separator, or right before one. Both readings count, so that
// a name beside an escaped separator ("Jeux%2FKelb2") is seen beside it
// whichever reading finds it.
struct ComponentEdges {
  std::vector<bool> after_separator;   // at the index of a component's first unit
  std::vector<bool> before_separator;  // at the index just past a component's last unit
};

void AddComponentEdges(const Reading& reading, ComponentEdges& edges) {
  for (std::size_t k = 0; k + 1 < reading.units.size(); ++k) {
    if (reading.units[k] == L'\\') edges.after_separator[reading.begin[k + 1]] = true;
    if (reading.units[k + 1] == L'\\') edges.before_separator[reading.end[k]] = true;
  }
}

// A command-line option is one word, hyphens and all
// ("-Xmicrosoft-windows-sys-root"): a name met inside one is part of it, not
// the user's. Anywhere else ("joanna-PC", "kelb2-joanna.iso") it still is.
bool InOption(std::wstring_view units, std::size_t at, std::size_t after) {
  const bool before = at >= 2 && units[at - 1] == L'-' && IsWordUnit(units[at - 2]);
  const bool behind = after + 1 < units.size() && units[after] == L'-' && IsWordUnit(units[after + 1]);
  if (!before && !behind) return false;
  std::size_t start = at;
  while (start > 0 && (IsWordUnit(units[start - 1]) || units[start - 1] == L'-')) --start;
  // The option's own dashes are where the walk stopped, at a blank or the start.
  return start < at && units[start] == L'-' && (start == 0 || units[start - 1] == L' ');
}

// Marks every occurrence of `needle` in the reading that ends there (and,
// for a name, begins there too), except, with `component_edges`, one that
// begins or ends a path component, and takes it out of the reading; whether
// anything was marked.
bool MarkMatches(Reading& reading, std::wstring_view needle, TraceUnit start, const ComponentEdges* component_edges,
                 std::vector<TraceUnit>& traces) {
  const bool whole_word = start == TraceUnit::NameStart;
  bool changed = false;
  std::size_t at = 0;
  while ((at = reading.units.find(needle, at)) != npos) {
    const std::size_t after = at + needle.size();
    const bool glued = (after < reading.units.size() && IsWordUnit(reading.units[after])) ||
                       (whole_word && at > 0 && IsWordUnit(reading.units[at - 1])) ||
                       (whole_word && InOption(reading.units, at, after));
    const std::size_t begin = reading.begin[at];
    const std::size_t end = reading.end[after - 1];
    const bool in_path = component_edges != nullptr &&
                         (component_edges->after_separator[begin] || component_edges->before_separator[end]);
    if (glued || in_path) {
      ++at;
      continue;
    }
    changed = changed || traces[begin] != start ||
              std::any_of(traces.begin() + static_cast<std::ptrdiff_t>(begin) + 1,
                          traces.begin() + static_cast<std::ptrdiff_t>(end),
                          [](TraceUnit unit) { return unit != TraceUnit::Inside; });
    MarkSpan(traces, begin, end, start);
    std::fill(reading.units.begin() + static_cast<std::ptrdiff_t>(at),
              reading.units.begin() + static_cast<std::ptrdiff_t>(after), kTaken);
    at = after;
  }
  return changed;
}

// The stand-ins a text already holds (put in by an earlier redaction, or a
// tool that printed the variables) are never searched.
std::vector<TraceUnit> StandInsOf(std::wstring_view text) {
  std::vector<TraceUnit> traces(text.size(), TraceUnit::Text);
  for (const auto& [stand_in, start] :
       {std::pair{kProfileStandIn, TraceUnit::FolderStart}, std::pair{kNameStandIn, TraceUnit::NameStart}}) {
    const std::wstring wide(stand_in.begin(), stand_in.end());
    for (std::size_t at = text.find(wide); at != npos; at = text.find(wide, at + wide.size())) {
      MarkSpan(traces, at, at + wide.size(), start);
    }
  }
  return traces;
}

// One search of every needle in every reading, folders first, each needle
// in all readings before a shorter one (so that "Zoe" seen as written never
// cuts into "Zoe´.OLD-PC", read only with its accent joined); whether it
// marked anything new.
bool MarkRound(std::wstring_view text, const Needles& needles, std::vector<TraceUnit>& traces) {
  bool changed = false;
  std::optional<Reading> readings[2];  // as written, decoded; built again once the other one marked something
  // Taken from the readings once the folders are out, at the first ordinary
  // name: a separator that a folder took no longer makes a component.
  std::optional<ComponentEdges> edges;
  for (const auto& [list, start] : {std::pair{&needles.folders, TraceUnit::FolderStart},
                                    std::pair{&needles.names, TraceUnit::NameStart}}) {
    for (const std::wstring& needle : *list) {
      const bool ordinary = start == TraceUnit::NameStart &&
                            std::find(needles.ordinary_names.begin(), needles.ordinary_names.end(), needle) !=
                                needles.ordinary_names.end();
      if (ordinary && !edges) {
        edges = ComponentEdges{std::vector<bool>(text.size() + 1), std::vector<bool>(text.size() + 1)};
        for (const int decode : {0, 1}) {
          if (!readings[decode]) readings[decode] = Fold(text, traces, decode == 1);
          AddComponentEdges(*readings[decode], *edges);
        }
      }
      for (const int decode : {0, 1}) {
        if (!readings[decode]) readings[decode] = Fold(text, traces, decode == 1);
        if (MarkMatches(*readings[decode], needle, start, ordinary ? &*edges : nullptr, traces)) {
          changed = true;
          readings[1 - decode].reset();
        }
      }
    }
  }
  return changed;
}

std::vector<TraceUnit> TracesOf(std::wstring_view text, const Needles& needles) {
  std::vector<TraceUnit> traces = StandInsOf(text);
  for (int round = 0; round < kRounds && MarkRound(text, needles, traces); ++round) {
  }
  return traces;
}

bool Holds(std::wstring_view text, const Needles& needles) {
  std::vector<TraceUnit> traces = StandInsOf(text);
  return MarkRound(text, needles, traces);
}

std::string WithStandIns(std::wstring_view text, const std::vector<TraceUnit>& traces) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const TraceUnit unit = traces[i];
    if (unit == TraceUnit::Text) {
      out += text[i];
    } else if (unit == TraceUnit::FolderStart) {
      out.append(kProfileStandIn.begin(), kProfileStandIn.end());
    } else if (unit == TraceUnit::NameStart || i == 0 || traces[i - 1] == TraceUnit::Text) {
      out.append(kNameStandIn.begin(), kNameStandIn.end());
    }
  }
  return WideToUtf8(out);
}

}  // namespace

std::vector<TraceUnit> FindUserTraces(std::wstring_view text, const UserTraces& who) {
  return TracesOf(text, NeedlesOf(who));
}

std::string RedactUser(std::string_view text, const UserTraces& who) {
  const Needles needles = NeedlesOf(who);
  const std::wstring wide = Utf8ToWide(text);
  const std::string redacted = WithStandIns(wide, TracesOf(wide, needles));
  // The result itself, read afresh in every reading: what it shows is what
  // leaves the machine.
  if (Holds(Utf8ToWide(redacted), needles)) return std::string(kWithheld);
  return redacted;
}

bool HoldsUserTrace(std::string_view text, const UserTraces& who) { return Holds(Utf8ToWide(text), NeedlesOf(who)); }
