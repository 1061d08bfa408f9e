// Taking the user's folders and names out of text: where they are taken out,
// in which spellings, and what is left alone.

#include "config/redact.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Redact, UsersFoldersAndNamesAreTakenOutEverywhere) {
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
TEST(Redact, RedactionLeavesOtherWordsAlone) {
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
      {"variables a tool printed stay as they are", {{L"C:\\Users\\username"}, {"username"}},
       "set HOME=%USERPROFILE% ; echo %USERNAME%", "set HOME=%USERPROFILE% ; echo %USERNAME%"},
      {"paths that only pass near the profile", {{L"C:\\Users\\Ada"}, {}},
       "C:\\Users\\..\\Public ; \\\\srv\\d$\\Users\\Ada2 ; C:\\Users\\Ada2\\..\\Adam",
       "C:\\Users\\..\\Public ; \\\\srv\\d$\\Users\\Ada2 ; C:\\Users\\Ada2\\..\\Adam"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RedactUser(c.text, c.who), c.expected);
  }
}

// A renamed account: the log-on name is "Élodie", the profile folder still
// bears the old name with the computer's added, as Windows does when a folder
// of that name already existed.
const UserTraces kRenamed{{L"C:\\Users\\Zoé.OLD-PC", L"C:\\Users\\ZOE~1.OLD"}, {"Élodie"}};

// The profile is recognised as a folder through each spelling (it becomes
// %USERPROFILE%, what follows it stays), and a name in composed or
// decomposed form is the same name.
TEST(Redact, TheProfileIsRecognisedInEverySpelling) {
  const struct {
    const char* name;
    const char* text;
    const char* expected;
  } cases[] = {
      {"doubled backslashes", "\"C:\\\\Users\\\\Zoé.OLD-PC\\\\Jeux\"", "\"%USERPROFILE%\\\\Jeux\""},
      {"mixed separators", "C:/Users\\Zoé.OLD-PC/Jeux", "%USERPROFILE%/Jeux"},
      {"a detour through ..", "C:\\Users\\Public\\..\\Zoé.OLD-PC\\Jeux", "%USERPROFILE%\\Jeux"},
      {"a . component", "C:\\Users\\.\\Zoé.OLD-PC\\Jeux", "%USERPROFILE%\\Jeux"},
      {"an administrative share", "\\\\localhost\\c$\\Users\\Zoé.OLD-PC\\Jeux", "\\\\localhost\\%USERPROFILE%\\Jeux"},
      {"a long path", "\\\\?\\C:\\Users\\Zoé.OLD-PC\\Jeux", "\\\\?\\%USERPROFILE%\\Jeux"},
      {"a long UNC path", "\\\\?\\UNC\\localhost\\c$\\Users\\Zoé.OLD-PC", "\\\\?\\UNC\\localhost\\%USERPROFILE%"},
      {"a device path", "\\\\.\\C:\\Users\\Zoé.OLD-PC\\Jeux", "\\\\.\\%USERPROFILE%\\Jeux"},
      {"a share with slashes", "//localhost/c$/Users/Zoé.OLD-PC/Jeux", "//localhost/%USERPROFILE%/Jeux"},
      {"percent-encoded", "C:%5CUsers%5CZo%C3%A9.OLD-PC%5CJeux", "%USERPROFILE%%5CJeux"},
      {"percent-encoded in lower case, decomposed", "C:%5cUsers%5cZoe%cc%81.OLD-PC%5cJeux", "%USERPROFILE%%5cJeux"},
      {"a file URL", "file:///C:/Users/Zo%C3%A9.OLD-PC/Jeux", "file:///%USERPROFILE%/Jeux"},
      {"encoded slashes, Latin-1", "C:%2FUsers%2FZo%E9.OLD-PC%2FJeux", "%USERPROFILE%%2FJeux"},
      {"JSON escapes", "\"C:\\\\Users\\\\Zo\\u00e9.OLD-PC\\\\Jeux\"", "\"%USERPROFILE%\\\\Jeux\""},
      {"as MSYS writes it", "/c/Users/Zoé.OLD-PC/Jeux", "%USERPROFILE%/Jeux"},
      {"decomposed", "C:\\Users\\Zoe\xCC\x81.OLD-PC\\Jeux", "%USERPROFILE%\\Jeux"},
      {"the log-on name, composed and decomposed", "compte Élodie, E\xCC\x81LODIE, e\xCC\x81lodie.",
       "compte %USERNAME%, %USERNAME%, %USERNAME%."},
      {"the folder's name and the name before its dot", "dossier Zoé.OLD-PC ; zoe\xCC\x81 ; ZOE~1.OLD",
       "dossier %USERNAME% ; %USERNAME% ; %USERNAME%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string redacted = RedactUser(c.text, kRenamed);
    EXPECT_EQ(redacted, c.expected);
    EXPECT_FALSE(HoldsUserTrace(redacted, kRenamed));
    EXPECT_TRUE(HoldsUserTrace(c.text, kRenamed));
  }
}

// The names the system gives may be decomposed too (a home folder made on a
// system that stores names that way).
TEST(Redact, DecomposedNamesFindComposedText) {
  const UserTraces who{{L"C:\\Users\\Zoe\u0301"}, {"E\xCC\x81lodie"}};
  EXPECT_EQ(RedactUser("C:\\Users\\Zoé\\Jeux ; Élodie", who), "%USERPROFILE%\\Jeux ; %USERNAME%");
}

}  // namespace
