// The support report: its text line by line, the user's name and profile
// folder taken out of it wherever they appear, and the end of a log file.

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
  facts.folders = {{"Dossier du jeu", L"D:\\Jeux\\Kelb2PC", 78492073984},
                   {"Dossier du cache", L"C:\\Cache", 0}};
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

TEST(SupportReport, ProfileAndUserNameAreTakenOutEverywhere) {
  const std::vector<fs::path> profile = {L"C:\\Users\\Jean-Marc Élie", L"C:\\Users\\JEAN-M~1"};
  const struct {
    const char* name;
    const char* text;
    const char* user;
    const char* expected;
  } cases[] = {
      {"profile path", "Dossier du jeu : C:\\Users\\Jean-Marc Élie\\Jeux\\Kelb2PC", "Jean-Marc Élie",
       "Dossier du jeu : %USERPROFILE%\\Jeux\\Kelb2PC"},
      {"profile in other letter cases", "c:\\users\\JEAN-MARC ÉLIE\\Jeux et C:\\USERS\\jean-marc élie",
       "Jean-Marc Élie", "%USERPROFILE%\\Jeux et %USERPROFILE%"},
      {"profile written with slashes, as the log does", "-S C:/Users/Jean-Marc Élie/Jeux/construction/project",
       "Jean-Marc Élie", "-S %USERPROFILE%/Jeux/construction/project"},
      {"the profile's short name", "C:\\Users\\JEAN-M~1\\AppData\\Local\\Temp\\cc.tmp", "Jean-Marc Élie",
       "%USERPROFILE%\\AppData\\Local\\Temp\\cc.tmp"},
      {"user name outside the profile", "D:\\Jean-Marc Élie\\Jeux ; compte jean-marc élie ; JEAN-MARC ÉLIE",
       "Jean-Marc Élie", "D:\\%USERNAME%\\Jeux ; compte %USERNAME% ; %USERNAME%"},
      {"user name glued to other words", "Z:\\home\\marie\\marie-jeux\\Mariette", "marie",
       "Z:\\home\\%USERNAME%\\%USERNAME%-jeux\\%USERNAME%tte"},
      {"a short name only as a word", "Journal de Jo : C:\\Jo\\jeu, JO-PC", "Jo",
       "Journal de %USERNAME% : C:\\%USERNAME%\\jeu, %USERNAME%-PC"},
      {"no user name known", "C:\\Users\\Jean-Marc Élie\\x et Élie", "", "%USERPROFILE%\\x et Élie"},
      {"nothing to take out", "Lanceur : 0.2.1", "Jean-Marc Élie", "Lanceur : 0.2.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RedactUser(c.text, profile, c.user), c.expected);
  }
}

TEST(SupportReport, NoProfileKnownStillTakesOutTheName) {
  EXPECT_EQ(RedactUser("C:\\Users\\deck\\Jeux", {}, "deck"), "C:\\Users\\%USERNAME%\\Jeux");
  // A bare drive is never a profile: it would take out every path.
  EXPECT_EQ(RedactUser("C:\\Jeux", {L"C:\\"}, ""), "C:\\Jeux");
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
