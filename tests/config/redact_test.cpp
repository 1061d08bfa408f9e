// Taking the user's folders and names out of text: where they are taken out,
// in which spellings, and what is left alone.

#include "config/redact.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Redact, UsersFoldersAndNamesAreTakenOutEverywhere) {
  const UserTraces jean{{u8"C:\\Users\\Jean-Marc Élie", u8"C:\\Users\\JEAN-M~1"}, {"Jean-Marc Élie", "JEAN-M~1"}};
  const UserTraces deck{{u8"C:\\users\\steamuser", u8"Z:\\home\\deck", u8"\\home\\deck"}, {"steamuser", "deck"}};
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
      {"a name in the variables it brings", {{u8"C:\\Users\\User"}, {"User"}},
       "C:\\Users\\User\\Jeux ; C:\\Users\\Public ; compte User",
       "%USERPROFILE%\\Jeux ; C:\\Users\\Public ; compte %USERNAME%"},
      {"a name inside an identifier", {{}, {"Max"}}, "MAX_PATH ; max", "MAX_PATH ; %USERNAME%"},
      {"a profile that begins a longer name", {{u8"C:\\Users\\Jo"}, {"Jo"}},
       "C:\\Users\\Joanna\\x ; C:\\Users\\Jo\\x ; Journal de Jo",
       "C:\\Users\\Joanna\\x ; %USERPROFILE%\\x ; Journal de %USERNAME%"},
      {"a name made of hex digits next to a digest", {{}, {"ada"}}, "SHA-1 5b45ada0c ; ada",
       "SHA-1 5b45ada0c ; %USERNAME%"},
      {"a name inside a command-line option", {{}, {"root"}}, "-Xmicrosoft-windows-sys-root --root-dir x ; root",
       "-Xmicrosoft-windows-sys-root --root-dir x ; %USERNAME%"},
      {"a name joined by a hyphen anywhere else", {{}, {"joanna"}},
       "joanna-ThinkPad-T480 \\\\JOANNA-PC\\Jeux E:\\ISO\\kelb2-joanna.iso /media/joanna-usb",
       "%USERNAME%-ThinkPad-T480 \\\\%USERNAME%-PC\\Jeux E:\\ISO\\kelb2-%USERNAME%.iso /media/%USERNAME%-usb"},
      {"a profile glued to a compiler flag", {{u8"C:\\Users\\Jo"}, {}}, "-IC:\\Users\\Jo\\include",
       "-I%USERPROFILE%\\include"},
      {"a bare drive is never a profile", {{u8"C:\\"}, {}}, "C:\\Jeux", "C:\\Jeux"},
      {"variables a tool printed stay as they are", {{u8"C:\\Users\\username"}, {"username"}},
       "set HOME=%USERPROFILE% ; echo %USERNAME%", "set HOME=%USERPROFILE% ; echo %USERNAME%"},
      {"paths that only pass near the profile", {{u8"C:\\Users\\Ada"}, {}},
       "C:\\Users\\..\\Public ; \\\\srv\\d$\\Users\\Ada2 ; C:\\Users\\Ada2\\..\\Adam",
       "C:\\Users\\..\\Public ; \\\\srv\\d$\\Users\\Ada2 ; C:\\Users\\Ada2\\..\\Adam"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RedactUser(c.text, c.who), c.expected);
  }
}

// A name of several words, in the spellings that separate them otherwise:
// form-encoding's "+", and runs of blanks of any kind.
TEST(Redact, ANameOfSeveralWordsIsFoundWhateverSeparatesThem) {
  const UserTraces who{{u8"C:\\Users\\Jean Dupont"}, {"Jean Dupont"}};
  const struct {
    const char* name;
    const char* text;
    const char* expected;
  } cases[] = {
      {"form-encoded, as a query string has it", "?compte=Jean+Dupont&v=2", "?compte=%USERNAME%&v=2"},
      {"form-encoded, in other letter cases", "jean+DUPONT", "%USERNAME%"},
      {"percent-encoded", "Jean%20Dupont", "%USERNAME%"},
      {"a form-encoded profile", "dir=C%3A%5CUsers%5CJean+Dupont%5CJeux", "dir=%USERPROFILE%%5CJeux"},
      {"two spaces", "compte Jean  Dupont.", "compte %USERNAME%."},
      {"a tab", "Jean\tDupont", "%USERNAME%"},
      {"a line break", "Jean\r\nDupont", "%USERNAME%"},
      {"a no-break space", "Jean\u00A0Dupont", "%USERNAME%"},
      {"a narrow no-break space", "Jean\u202FDupont", "%USERNAME%"},
      {"a run of mixed blanks", "Jean \t\u00A0 Dupont", "%USERNAME%"},
      {"runs of escaped blanks", "Jean++Dupont ; Jean%20%20Dupont ; Jean+%09Dupont ; Jean\\u00a0 Dupont",
       "%USERNAME% ; %USERNAME% ; %USERNAME% ; %USERNAME%"},
      {"blanks in the profile", "C:\\Users\\Jean  Dupont\\Jeux", "%USERPROFILE%\\Jeux"},
      {"blanks before a longer word", "Jean+Dupontel ; Jean  Dupontel", "Jean+Dupontel ; Jean  Dupontel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string redacted = RedactUser(c.text, who);
    EXPECT_EQ(redacted, c.expected);
    EXPECT_FALSE(HoldsUserTrace(redacted, who));
  }
}

// A user named like an ordinary folder keeps the paths of other folders
// intact: the name is taken out of their own folders and out of sentences,
// never out of a path component. The check of the result agrees, so the text
// never gives way for it, and redacting again changes nothing.
TEST(Redact, ANameThatIsAFolderNameLeavesOtherPathsAlone) {
  const UserTraces jeux{{u8"C:\\Users\\Jeux"}, {"Jeux"}};
  const UserTraces users{{u8"C:\\Users\\Users"}, {"Users"}};
  const UserTraces program_files{{u8"C:\\Users\\Program Files", u8"C:\\Users\\PROGRA~1"},
                                 {"Program Files", "PROGRA~1"}};
  const UserTraces videos{{}, {"Vidéos"}};
  const UserTraces renamed{{u8"C:\\Users\\Jeux.OLD-PC"}, {}};
  const UserTraces jean{{}, {"Jean"}};
  const UserTraces jeu{{}, {"Jeu"}};
  const struct {
    const char* name;
    const UserTraces& who;
    const char* text;
    const char* expected;
  } cases[] = {
      {"a component of another path", jeux, "D:\\Jeux\\Kelb2 ; D:/jeux ; Jeux/Kelb2/build",
       "D:\\Jeux\\Kelb2 ; D:/jeux ; Jeux/Kelb2/build"},
      {"separators escaped or resolved", jeux,
       "D:%5CJeux%5CKelb2 ; file:///D:/Jeux/Kelb2 ; Jeux%2FKelb2 ; \"D:\\\\Jeux\" ; D:\\x\\..\\Jeux ; D:\\Jeux\\..\\x",
       "D:%5CJeux%5CKelb2 ; file:///D:/Jeux/Kelb2 ; Jeux%2FKelb2 ; \"D:\\\\Jeux\" ; D:\\x\\..\\Jeux ; D:\\Jeux\\..\\x"},
      {"the profile, and a folder in it named like it", jeux, "C:\\Users\\Jeux\\Jeux\\Kelb2",
       "%USERPROFILE%\\Jeux\\Kelb2"},
      {"a word outside paths", jeux, "le compte Jeux, JEUX.", "le compte %USERNAME%, %USERNAME%."},
      {"other profiles beside the user's", users, "C:\\Users\\Users\\AppData ; C:\\Users\\Public ; compte Users",
       "%USERPROFILE%\\AppData ; C:\\Users\\Public ; compte %USERNAME%"},
      {"a name of two words, and its 8.3 form", program_files,
       "C:\\Program Files (x86)\\Steam ; C:/PROGRA~1/MICROS~1 ; C:\\Users\\PROGRA~1\\AppData ; compte Program Files",
       "C:\\Program Files (x86)\\Steam ; C:/PROGRA~1/MICROS~1 ; %USERPROFILE%\\AppData ; compte %USERNAME%"},
      {"without case or accents", videos, "D:\\VIDEOS\\capture ; D:\\vide\xCC\x81os ; compte Videos",
       "D:\\VIDEOS\\capture ; D:\\vide\xCC\x81os ; compte %USERNAME%"},
      {"a renamed profile: only the part that is a folder name", renamed, "D:\\Jeux.OLD-PC\\x ; D:\\Jeux\\x",
       "D:\\%USERNAME%\\x ; D:\\Jeux\\x"},
      {"a name that is no folder name", jean, "D:\\Jean\\Kelb2 ; Jean/Kelb2 ; D:%5CJean",
       "D:\\%USERNAME%\\Kelb2 ; %USERNAME%/Kelb2 ; D:%5C%USERNAME%"},
      {"a name that only begins a folder name", jeu, "D:\\Jeu\\Kelb2 ; D:\\Jeux", "D:\\%USERNAME%\\Kelb2 ; D:\\Jeux"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string redacted = RedactUser(c.text, c.who);
    EXPECT_EQ(redacted, c.expected);
    EXPECT_FALSE(HoldsUserTrace(redacted, c.who));
    EXPECT_EQ(RedactUser(redacted, c.who), redacted);
  }
}

// A renamed account: the log-on name is "Élodie", the profile folder still
// bears the old name with the computer's added, as Windows does when a folder
// of that name already existed.
const UserTraces kRenamed{{u8"C:\\Users\\Zoé.OLD-PC", u8"C:\\Users\\ZOE~1.OLD"}, {"Élodie"}};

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
  const UserTraces who{{u8"C:\\Users\\Zoe\u0301"}, {"E\xCC\x81lodie"}};
  EXPECT_EQ(RedactUser("C:\\Users\\Zoé\\Jeux ; Élodie", who), "%USERPROFILE%\\Jeux ; %USERNAME%");
}

}  // namespace
