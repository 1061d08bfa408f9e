// The support report: its text line by line, the user's folders and names
// taken out of it wherever they appear, and the end of a log file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "ui/support_report.h"

namespace fs = std::filesystem;

namespace {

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

TEST(SupportReport, UsersFoldersAndNamesAreTakenOutEverywhere) {
  const UserTraces jean{{L"C:\\Users\\Jean-Marc Élie", L"C:\\Users\\JEAN-M~1"}, {"Jean-Marc Élie", "JEAN-M~1"}};
  const UserTraces deck{{L"C:\\users\\steamuser", L"Z:\\home\\deck", L"\\home\\deck"}, {"steamuser", "deck"}};
  const struct {
    const char* name;
    const UserTraces& who;
    const char* text;
    const char* expected;
  } cases[] = {
      {"profile path", jean, "Dossier du jeu : C:\\Users\\Jean-Marc Élie\\Jeux\\Kelb2PC",
       "Dossier du jeu : %USERPROFILE%\\Jeux\\Kelb2PC"},
      {"profile in other letter cases", jean, "c:\\users\\JEAN-MARC ÉLIE\\Jeux et C:\\USERS\\jean-marc élie",
       "%USERPROFILE%\\Jeux et %USERPROFILE%"},
      {"profile written with slashes, as the log does", jean,
       "-S C:/Users/Jean-Marc Élie/Jeux/construction/project", "-S %USERPROFILE%/Jeux/construction/project"},
      {"the profile's 8.3 form", jean, "C:\\Users\\JEAN-M~1\\AppData\\Local\\Temp\\cc.tmp",
       "%USERPROFILE%\\AppData\\Local\\Temp\\cc.tmp"},
      {"an 8.3 name outside the profile", jean, "-Xmicrosoft-windows-sys-root D:/JEAN-M~1/Jeux/msvc",
       "-Xmicrosoft-windows-sys-root D:/%USERNAME%/Jeux/msvc"},
      {"the name outside the profile", jean, "D:\\Jean-Marc Élie\\Jeux ; compte jean-marc élie ; JEAN-MARC ÉLIE",
       "D:\\%USERNAME%\\Jeux ; compte %USERNAME% ; %USERNAME%"},
      {"nothing of the user", jean, "Lanceur : 0.2.1", "Lanceur : 0.2.1"},
      {"Wine's Linux home, both spellings, and both names", deck,
       "Z:\\home\\deck\\Jeux ; /home/deck/.steam ; C:\\users\\steamuser\\Temp ; deck@steamdeck",
       "%USERPROFILE%\\Jeux ; %USERPROFILE%/.steam ; %USERPROFILE%\\Temp ; %USERNAME%@steamdeck"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RedactUser(c.text, c.who), c.expected);
  }
}

// A name is taken out where it stands as a word; a folder where it ends. Text
// that merely contains the letters stays readable, and what was put in is
// never matched again.
TEST(SupportReport, RedactionLeavesOtherWordsAlone) {
  const struct {
    const char* name;
    UserTraces who;
    const char* text;
    const char* expected;
  } cases[] = {
      {"a name inside longer words", {{}, {"Dan"}}, "Le journal complet est dans D:\\Dan\\x.log ; Danse",
       "Le journal complet est dans D:\\%USERNAME%\\x.log ; Danse"},
      {"a name in the variables it brings", {{L"C:\\Users\\User"}, {"User"}},
       "C:\\Users\\User\\Jeux ; C:\\Users\\Public ; compte User",
       "%USERPROFILE%\\Jeux ; C:\\Users\\Public ; compte %USERNAME%"},
      {"a name inside an identifier", {{}, {"Max"}}, "MAX_PATH ; max", "MAX_PATH ; %USERNAME%"},
      {"a profile that begins a longer name", {{L"C:\\Users\\Jo"}, {"Jo"}},
       "C:\\Users\\Joanna\\x ; C:\\Users\\Jo\\x ; Journal de Jo",
       "C:\\Users\\Joanna\\x ; %USERPROFILE%\\x ; Journal de %USERNAME%"},
      {"a name made of hex digits next to a digest", {{}, {"ada"}}, "SHA-1 5b45ada0c ; ada",
       "SHA-1 5b45ada0c ; %USERNAME%"},
      {"a profile glued to a compiler flag", {{L"C:\\Users\\Jo"}, {}}, "-IC:\\Users\\Jo\\include",
       "-I%USERPROFILE%\\include"},
      {"a bare drive is never a profile", {{L"C:\\"}, {}}, "C:\\Jeux", "C:\\Jeux"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RedactUser(c.text, c.who), c.expected);
  }
}

// cmd.exe and older tools write in the ANSI or the OEM code page: such a line
// is read in the one where the user's name shows, then redacted.
TEST(SupportReport, LogLinesInAWindowsCodePageAreRedactedToo) {
  const UserTraces who{{L"C:\\Users\\Élodie"}, {"Élodie"}};
  const std::vector<unsigned> french_code_pages = {1252, 850};
  EXPECT_EQ(RedactLogLine("C:\\Users\\\xC9lodie\\Jeux", who, french_code_pages), "%USERPROFILE%\\Jeux");  // 1252
  EXPECT_EQ(RedactLogLine("'C:\\Users\\\x90lodie\\x' introuvable", who, french_code_pages),
            "'%USERPROFILE%\\x' introuvable");  // 850
  EXPECT_EQ(RedactLogLine("d\xE9j\xE0 fait", who, french_code_pages), "déjà fait");
  EXPECT_EQ(RedactLogLine("C:/Users/Élodie/Jeux", who, french_code_pages), "%USERPROFILE%/Jeux");
}

TEST(SupportReport, LastLogLinesReadsOnlyTheEnd) {
  TempDir dir;
  const fs::path log = dir.path() / L"builder.log";
  {
    std::ofstream out(log, std::ios::binary);
    for (int i = 1; i <= 5000; ++i) out << "ligne " << i << " " << std::string(40, 'x') << "\r\n";
    out << "dernière ligne sans fin";
  }
  const std::vector<std::string> lines = LastLogLines(log, 40);
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines.front(), "ligne 4962 " + std::string(40, 'x'));
  EXPECT_EQ(lines.back(), "dernière ligne sans fin");

  {
    std::ofstream(log, std::ios::binary) << "un\ndeux\n";
  }
  EXPECT_EQ(LastLogLines(log, 40), (std::vector<std::string>{"un", "deux"}));
  EXPECT_TRUE(LastLogLines(dir.path() / L"absent.log", 40).empty());
}

}  // namespace
