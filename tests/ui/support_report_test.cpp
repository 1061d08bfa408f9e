// The support report: its text line by line, log lines redacted in whatever
// encoding a tool wrote them, no spelling of the user left, and the end of a
// log file.

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "config/text.h"
#include "support/temp_dir.h"
#include "ui/support_report.h"

namespace fs = std::filesystem;

namespace {

// `text` as a tool writing in `code_page` puts it in its log (with Windows'
// best fit for what the code page lacks).
std::string InCodePage(const std::wstring& text, unsigned code_page) {
  const int size =
      WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

TEST(SupportReport, TextHasEachFactOnItsLine) {
  ReportFacts facts;
  facts.launcher_version = "0.2.1";
  facts.kit_version = "1a2b3c4d5e6f7a8b";
  facts.windows_version = "Windows 10.0.19045";
  facts.wine_version = "9.0";
  facts.fingerprint = "Empreinte : default.xex SHA-1 5b45 · image 2048 octets";
  facts.folders = {{"Dossier du jeu", "D:\\Jeux\\Kelb2PC", 78492073984}, {"Dossier du cache", "C:\\Cache", 0}};
  facts.last_run = "échec à l'étape « Compilation »";
  facts.failure = "La commande a échoué (code 1).";
  facts.log_tail = {"[1/2] un", "FAILED: deux.obj"};
  EXPECT_EQ(ReportText(facts),
            "Rapport Kelb 2 Vorovi\r\n"
            "Lanceur : 0.2.1\r\n"
            "Kit : 1a2b3c4d5e6f7a8b\r\n"
            "Système : Windows 10.0.19045 sous Wine 9.0\r\n"
            "Empreinte : default.xex SHA-1 5b45 · image 2048 octets\r\n"
            "Dossier du jeu : D:\\Jeux\\Kelb2PC (espace libre : 73,1 Go)\r\n"
            "Dossier du cache : C:\\Cache (espace libre : 0,0 Go)\r\n"
            "Dernière construction : échec à l'étape « Compilation »\r\n"
            "Message : La commande a échoué (code 1).\r\n"
            "Fin du journal (2 lignes) :\r\n"
            "[1/2] un\r\n"
            "FAILED: deux.obj\r\n");

  facts.wine_version.clear();
  facts.kit_version.clear();
  facts.failure.clear();
  facts.log_tail.clear();
  const std::string windows = ReportText(facts);
  EXPECT_NE(windows.find("Système : Windows 10.0.19045 (pas sous Wine)\r\n"), std::string::npos) << windows;
  EXPECT_NE(windows.find("Kit : inconnu\r\n"), std::string::npos) << windows;
  EXPECT_EQ(windows.find("Message"), std::string::npos) << windows;
  EXPECT_EQ(windows.find("Fin du journal"), std::string::npos) << windows;
}

// cmd.exe and older tools write in the ANSI or the OEM code page: such a line
// is read in each, what any reading names is taken out, and it shows in the
// one where the user was found.
TEST(SupportReport, LogLinesInAWindowsCodePageAreRedactedToo) {
  const UserTraces who{{L"C:\\Users\\Élodie"}, {"Élodie"}};
  const std::vector<unsigned> french_code_pages = {1252, 850};
  EXPECT_EQ(RedactLogLine("C:\\Users\\\xC9lodie\\Jeux", who, french_code_pages), "%USERPROFILE%\\Jeux");  // 1252
  EXPECT_EQ(RedactLogLine("'C:\\Users\\\x90lodie\\x' introuvable", who, french_code_pages),
            "'%USERPROFILE%\\x' introuvable");  // 850
  EXPECT_EQ(RedactLogLine("d\xE9j\xE0 fait", who, french_code_pages), "déjà fait");
  EXPECT_EQ(RedactLogLine("C:/Users/Élodie/Jeux", who, french_code_pages), "%USERPROFILE%/Jeux");
  // The 8.3 name reads the same in both code pages, the long path only in
  // 850: both go, and the line shows in 850.
  const UserTraces with_short{{L"C:\\Users\\Élodie", L"C:\\Users\\ELODIE~1"}, {"Élodie"}};
  EXPECT_EQ(RedactLogLine("cd C:\\Users\\ELODIE~1 && dir C:\\Users\\\x90lodie\\d\x82j\x85", with_short,
                          french_code_pages),
            "cd %USERPROFILE% && dir %USERPROFILE%\\déjà");
}

// Every spelling of a user's folder and names that logs, JSON, URLs and
// command lines give, composed and decomposed, as UTF-8 and as lines written
// in the code pages of a French system: what comes out names the user
// nowhere, whatever the case or the encoding of its accents, and keeps the
// rest of the line.
class LeakSpellings : public ::testing::Test {
 protected:
  struct User {
    const char* name;
    UserTraces who;
    std::wstring logon;        // as the spellings write it
    std::wstring folder;       // the profile folder's own name
    std::wstring short_folder; // its 8.3 form
    // What must never show again, upper case and without accents: pieces of
    // each name, so that an accent in any encoding does not hide them.
    std::vector<std::wstring> pieces;
  };

  // A renamed account: the log-on name is "Élodie", the profile folder
  // still bears the old name with the computer's added; and an account whose
  // folder took a number.
  const std::vector<User> users_ = {
      {"renamed, folder of another name", {{L"C:\\Users\\Zoé.OLD-PC", L"C:\\Users\\ZOE~1.OLD"}, {"Élodie"}},
       L"Élodie", L"Zoé.OLD-PC", L"ZOE~1.OLD", {L"LODIE", L"ZO", L"OLD"}},
      {"renamed, folder with a number", {{L"C:\\Users\\Zoe2"}, {"zoé"}}, L"zoé", L"Zoe2", L"Zoe2", {L"ZO"}},
  };

  // {F} the folder's name, {F%} and {f%} percent-encoded in upper and lower
  // case, {Fu} with JSON's \u escapes, {S} its 8.3 form, {N} the log-on name.
  const std::vector<std::pair<const char*, std::wstring>> spellings_ = {
      {"the profile", L"C:\\Users\\{F}\\Jeux"},
      {"doubled backslashes (JSON, CMake)", L"\"C:\\\\Users\\\\{F}\\\\Jeux\""},
      {"slashes", L"-S C:/Users/{F}/Jeux"},
      {"mixed separators", L"C:/Users\\{F}/Jeux"},
      {"a detour through ..", L"C:\\Users\\Public\\..\\{F}\\Jeux"},
      {"through another user's folder", L"C:\\Users\\x\\..\\{F}\\Jeux"},
      {"a . component", L"C:\\Users\\.\\{F}\\Jeux"},
      {"an administrative share", L"\\\\localhost\\c$\\Users\\{F}\\Jeux"},
      {"a long path", L"\\\\?\\C:\\Users\\{F}\\Jeux"},
      {"a long UNC path", L"\\\\?\\UNC\\localhost\\c$\\Users\\{F}\\Jeux"},
      {"a device path", L"\\\\.\\C:\\Users\\{F}\\Jeux"},
      {"a share with slashes", L"//localhost/c$/Users/{F}/Jeux"},
      {"percent-encoded", L"C:%5CUsers%5C{F%}%5CJeux"},
      {"percent-encoded in lower case", L"C:%5cUsers%5c{f%}%5cJeux"},
      {"a file URL", L"file:///C:/Users/{F%}/Jeux"},
      {"encoded slashes", L"C:%2FUsers%2F{F%}%2FJeux"},
      {"JSON escapes", L"\"C:\\\\Users\\\\{Fu}\\\\Jeux\""},
      {"as MSYS writes it", L"/c/Users/{F}/Jeux"},
      {"glued to a compiler flag", L"-IC:\\Users\\{F}\\Jeux"},
      {"the 8.3 form", L"C:\\Users\\{S}\\Jeux"},
      {"the 8.3 form and the long one", L"cd C:\\Users\\{S} && dir C:\\Users\\{F}\\Jeux"},
      {"the log-on name", L"compte {N} ; Jeux"},
      {"the log-on name in quotes", L"'{N}' Jeux"},
      {"the folder's name alone", L"dossier {F} ; Jeux"},
      {"the folder's name in an e-mail address", L"{F}@example.org Jeux"},
  };

  static std::wstring Decomposed(const std::wstring& text) {
    std::wstring out;
    for (wchar_t unit : text) {
      if (unit == L'é') out += L"e\u0301";
      else if (unit == L'É') out += L"E\u0301";
      else out += unit;
    }
    return out;
  }

  static std::wstring PercentEncoded(const std::wstring& text, const char* hex_digits) {
    std::wstring out;
    for (unsigned char byte : WideToUtf8(text)) {
      if (byte < 0x80) {
        out += static_cast<wchar_t>(byte);
      } else {
        out += L'%';
        out += static_cast<wchar_t>(hex_digits[byte >> 4]);
        out += static_cast<wchar_t>(hex_digits[byte & 15]);
      }
    }
    return out;
  }

  static std::wstring JsonEscaped(const std::wstring& text) {
    std::wstring out;
    for (wchar_t unit : text) {
      if (unit < 0x80) {
        out += unit;
      } else {
        wchar_t escape[8];
        swprintf(escape, 8, L"\\u%04x", static_cast<unsigned>(unit));
        out += escape;
      }
    }
    return out;
  }

  static std::wstring Spelled(std::wstring text, const User& user, bool decomposed) {
    const auto form = [&](const std::wstring& s) { return decomposed ? Decomposed(s) : s; };
    const std::pair<std::wstring, std::wstring> tokens[] = {
        {L"{F%}", PercentEncoded(form(user.folder), "0123456789ABCDEF")},
        {L"{f%}", PercentEncoded(form(user.folder), "0123456789abcdef")},
        {L"{Fu}", JsonEscaped(form(user.folder))},
        {L"{F}", form(user.folder)},
        {L"{S}", user.short_folder},
        {L"{N}", form(user.logon)},
    };
    for (const auto& [token, value] : tokens) {
      for (size_t at = text.find(token); at != std::wstring::npos; at = text.find(token, at + value.size())) {
        text.replace(at, token.size(), value);
      }
    }
    return text;
  }

  // Upper case, percent escapes read (as UTF-8 where they form it), accents
  // dropped: a piece of a name shows through any of its encodings.
  static std::wstring Plain(const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        bytes += text[i];
      }
    }
    std::wstring plain;
    for (wchar_t unit : UpperForCompare(Utf8ToWide(bytes))) {
      if (unit == L'É') plain += L'E';
      else if (unit >= 0x300 && unit <= 0x36F) continue;
      else plain += unit;
    }
    return plain;
  }

  static void ExpectNoTrace(const std::string& redacted, const User& user) {
    for (const std::wstring& shown : {UpperForCompare(Utf8ToWide(redacted)), Plain(redacted)}) {
      for (const std::wstring& piece : user.pieces) {
        EXPECT_EQ(shown.find(piece), std::wstring::npos) << WideToUtf8(piece) << " in " << redacted;
      }
    }
    EXPECT_NE(redacted.find("Jeux"), std::string::npos) << "more than the user was taken out: " << redacted;
  }
};

TEST_F(LeakSpellings, NoSpellingOfTheUserSurvives) {
  const std::vector<unsigned> code_pages = {1252, 850};
  for (const User& user : users_) {
    for (const auto& [spelling, text] : spellings_) {
      for (const bool decomposed : {false, true}) {
        const std::wstring line = Spelled(text, user, decomposed);
        SCOPED_TRACE(std::string(user.name) + ", " + spelling + (decomposed ? ", decomposed" : ", composed") +
                     ": " + WideToUtf8(line));
        {
          SCOPED_TRACE("UTF-8");
          ExpectNoTrace(RedactUser(WideToUtf8(line), user.who), user);
        }
        for (unsigned code_page : code_pages) {
          SCOPED_TRACE("code page " + std::to_string(code_page));
          ExpectNoTrace(RedactLogLine(InCodePage(line, code_page), user.who, code_pages), user);
        }
      }
    }
  }
}

// A decomposed accent is the same letter as the composed one, also after a
// tool wrote it in a code page that lacks the combining mark: Windows' best
// fit then puts a spacing accent ("e´", "e'" for a grave in 850) or "?" (a
// caron) after the letter.
TEST(SupportReport, DecomposedAccentsAreTheSameLetters) {
  const wchar_t* names[] = {L"Hélène", L"Jérôme", L"Noël", L"François", L"Núñez", L"Dušan", L"Åsa"};
  const std::vector<unsigned> code_pages = {1252, 850};
  for (const wchar_t* name : names) {
    const UserTraces who{{fs::path(L"C:\\Users\\") / name}, {WideToUtf8(name)}};
    std::wstring decomposed;
    for (wchar_t unit : std::wstring(name)) {
      const wchar_t* letters = L"éèôëçúñšÅ";
      const wchar_t* parts[] = {L"e\u0301", L"e\u0300", L"o\u0302", L"e\u0308", L"c\u0327",
                                L"u\u0301", L"n\u0303", L"s\u030C", L"A\u030A"};
      const wchar_t* found = std::wcschr(letters, unit);
      decomposed += found ? parts[found - letters] : std::wstring(1, unit);
    }
    for (const std::wstring& spelled : {std::wstring(name), decomposed}) {
      const std::wstring line = L"C:\\Users\\" + spelled + L"\\Jeux ; compte " + spelled;
      SCOPED_TRACE(WideToUtf8(line));
      EXPECT_EQ(RedactLogLine(WideToUtf8(line), who, code_pages), "%USERPROFILE%\\Jeux ; compte %USERNAME%");
      for (unsigned code_page : code_pages) {
        SCOPED_TRACE(code_page);
        EXPECT_EQ(RedactLogLine(InCodePage(line, code_page), who, code_pages),
                  "%USERPROFILE%\\Jeux ; compte %USERNAME%");
      }
    }
  }
}

}  // namespace
