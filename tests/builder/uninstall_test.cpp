// Uninstalling takes exactly what the launcher wrote: an installed game laid
// out by hand (marker, configuration, build folder) beside a save, a mod and
// a screenshot of the user's.

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "builder/builder_fixture.h"
#include "builder/uninstall.h"
#include "config/install_marker.h"
#include "config/kit.h"
#include "config/shortcut_record.h"
#include "config/text.h"
#include "disc/sha1.h"
#include "platform/shortcuts.h"
#include "builder/staged_install.h"
#include "support/installed_game.h"
#include "support/linux_side.h"

namespace fs = std::filesystem;

namespace {

using builder::UninstallChoices;
using builder::UninstallGame;
using builder_fixture::BuilderTest;
using ::testing::HasSubstr;

class UninstallTest : public BuilderTest {
 protected:
  void SetUp() override {
    BuilderTest::SetUp();
    // The launcher's own cache folder, the only one it may empty.
    settings_.cache_dir.clear();
    layout_ = MakeTestLayout();
    std::vector<InstalledFile> files;
    for (const char* name : {"kelb2.exe", "kelb2_runtime.dll", "gamecontrollerdb.txt"}) {
      const std::string content = std::string("contenu de ") + name;
      WriteFile(layout_.game / name, content);
      files.push_back({name, content.size(), Sha1Hex(std::vector<std::uint8_t>(content.begin(), content.end()))});
    }
    WriteFile(layout_.game / L"kelb2.toml", "[title]\n");
    WriteFile(layout_.game / kInstallMarkerName, InstallMarkerText(files));
    WriteFile(layout_.msvc / L"VC" / L"Tools" / L"lib.lib", "bibliothèque");
    WriteFile(layout_.objects / L"build.ninja", "# objets\n");
    WriteFile(layout_.cache / L"shaders.bin", "cache");
    // The user's: a save, a mod, a screenshot.
    WriteFile(layout_.user / L"partie1.sav", "sauvegarde");
    WriteFile(layout_.game / L"mods" / L"voitures.pak", "mod");
    WriteFile(layout_.game / L"capture.png", "image");
  }

  // Every file left below the test's folder, relative to it.
  std::set<std::wstring> FilesLeft() const {
    std::set<std::wstring> left;
    for (auto it = fs::recursive_directory_iterator(dir_.path()); it != fs::recursive_directory_iterator(); ++it) {
      if (!it->is_regular_file()) continue;
      const fs::path relative = it->path().lexically_relative(dir_.path());
      const bool users = Inside(it->path(), layout_.user) || Inside(it->path(), layout_.cache);
      if (*relative.begin() == L"Lanceur" || (*relative.begin() == L"Profil" && !users)) {
        continue;  // the launcher's kit and the test's own known folders
      }
      left.insert(relative.generic_wstring());
    }
    return left;
  }
  static bool Inside(const fs::path& file, const fs::path& folder) {
    const fs::path relative = file.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != L"..";
  }
  std::wstring Rel(const fs::path& path) const { return path.lexically_relative(dir_.path()).generic_wstring(); }

  Layout layout_;
};

struct ChoicesCase {
  const char* name;
  UninstallChoices choices;
  bool msvc_left;
  bool cache_left;
};

class UninstallChoicesTest : public UninstallTest, public ::testing::WithParamInterface<ChoicesCase> {};

TEST_P(UninstallChoicesTest, TakesTheGameAndTheBuildAndLeavesTheUsersFiles) {
  const ChoicesCase& c = GetParam();
  std::string message;
  ASSERT_TRUE(UninstallGame(layout_, message, c.choices)) << message;
  EXPECT_EQ(message, "Le jeu a été désinstallé.");
  std::set<std::wstring> expected = {Rel(layout_.user / L"partie1.sav"), Rel(layout_.game / L"mods/voitures.pak"),
                                     Rel(layout_.game / L"capture.png")};
  if (c.msvc_left) expected.insert(Rel(layout_.msvc / L"VC/Tools/lib.lib"));
  if (c.cache_left) expected.insert(Rel(layout_.cache / L"shaders.bin"));
  EXPECT_EQ(FilesLeft(), expected);
  EXPECT_TRUE(fs::is_directory(layout_.game));  // the user's files keep it
  EXPECT_FALSE(GameInstalled(layout_));
}

INSTANTIATE_TEST_SUITE_P(Choices, UninstallChoicesTest,
                         ::testing::Values(ChoicesCase{"ByDefault", {}, false, true},
                                           ChoicesCase{"KeepingTheMicrosoftLibraries", {true, false}, true, true},
                                           ChoicesCase{"WithTheCache", {false, true}, false, false}),
                         [](const ::testing::TestParamInfo<ChoicesCase>& info) { return std::string(info.param.name); });

TEST_F(UninstallTest, TheGameFolderGoesWhenNothingIsLeftInIt) {
  fs::remove_all(layout_.game / L"mods");
  fs::remove(layout_.game / L"capture.png");
  std::string message;
  ASSERT_TRUE(UninstallGame(layout_, message)) << message;
  EXPECT_FALSE(fs::exists(layout_.game));
}

TEST_F(UninstallTest, RefusesWithoutAnInstallOrWhileTheGameRuns) {
  // A folder without the marker holds nothing proven to be the game's.
  fs::rename(layout_.game / kInstallMarkerName, layout_.game / L"ancien-marqueur.txt");
  std::string message;
  EXPECT_FALSE(UninstallGame(layout_, message));
  EXPECT_THAT(message, HasSubstr("Aucune installation du jeu n'a été trouvée"));
  EXPECT_TRUE(fs::exists(layout_.game / L"kelb2.exe"));
  fs::rename(layout_.game / L"ancien-marqueur.txt", layout_.game / kInstallMarkerName);

  // The game running: a program that waits, copied in its place.
  fs::copy_file(RefkitTool(), layout_.game / L"kelb2.exe", fs::copy_options::overwrite_existing);
  std::vector<InstalledFile> files;
  ASSERT_TRUE(ReadInstallMarker(layout_.game, files));
  files[0].size = fs::file_size(layout_.game / L"kelb2.exe");
  WriteFile(layout_.game / kInstallMarkerName, InstallMarkerText(files));
  std::wstring command = L"\"" + (layout_.game / L"kelb2.exe").wstring() + L"\" --refkit-sleep 30000";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  EXPECT_FALSE(UninstallGame(layout_, message));
  EXPECT_EQ(message, "Le jeu est ouvert : ferme-le, puis recommence. Rien n'a été supprimé.");
  EXPECT_TRUE(fs::exists(layout_.game / kInstallMarkerName));
  EXPECT_TRUE(fs::exists(layout_.game / L"kelb2.toml"));
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_TRUE(UninstallGame(layout_, message)) << message;
}

// A marker edited by hand to list the user's mod folder: the folder stays,
// and the uninstall still goes through.
TEST_F(UninstallTest, AFolderListedInTheMarkerStays) {
  std::vector<InstalledFile> files;
  ASSERT_TRUE(ReadInstallMarker(layout_.game, files));
  files.push_back({"mods", 0, std::string(40, '0')});
  WriteFile(layout_.game / kInstallMarkerName, InstallMarkerText(files));
  std::string message;
  ASSERT_TRUE(UninstallGame(layout_, message)) << message;
  EXPECT_EQ(ReadFile(layout_.game / L"mods" / L"voitures.pak"), "mod");
  EXPECT_FALSE(GameInstalled(layout_));
}

// A file another program holds stops the uninstall with its name; the marker
// stays, so that the next try, once it is closed, finishes the job.
TEST_F(UninstallTest, ALockedFileStopsItAndASecondTryFinishes) {
  const fs::path locked = layout_.game / L"kelb2_runtime.dll";
  HANDLE held = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::string message;
  EXPECT_FALSE(UninstallGame(layout_, message));
  EXPECT_THAT(message, HasSubstr("Impossible de supprimer " + PathText(locked)));
  EXPECT_TRUE(fs::exists(layout_.game / kInstallMarkerName));
  CloseHandle(held);
  EXPECT_TRUE(UninstallGame(layout_, message)) << message;
  EXPECT_FALSE(fs::exists(locked));
  EXPECT_FALSE(fs::exists(layout_.game / kInstallMarkerName));
}

// A cache folder the user chose may be their desktop, or hold the launcher:
// the game's files in it cannot be told from theirs, so it is never emptied,
// and the uninstall says so.
struct ChosenCache {
  const char* name;
  const wchar_t* folder;  // inside the test's folder; "" for the test's folder itself, which holds the launcher
};

class ChosenCacheTest : public UninstallTest, public ::testing::WithParamInterface<ChosenCache> {};

TEST_P(ChosenCacheTest, IsKeptAndSaidSo) {
  const fs::path chosen = dir_.path() / GetParam().folder;
  WriteFile(dir_.path() / L"Bureau" / L"photo.jpg", "souvenir");
  settings_.cache_dir = chosen;
  layout_ = MakeTestLayout();
  WriteFile(layout_.cache / L"shaders.bin", "cache");
  EXPECT_FALSE(builder::PlanUninstall(layout_, {false, true}).cache_removable);

  const builder::UninstallResult result = builder::Uninstall(layout_, {false, true});
  ASSERT_TRUE(result.done) << result.message;
  EXPECT_FALSE(result.complete);
  EXPECT_THAT(result.message, HasSubstr("Le dossier du cache " + PathText(layout_.cache) + " est gardé"));
  EXPECT_EQ(ReadFile(dir_.path() / L"Bureau" / L"photo.jpg"), "souvenir");
  EXPECT_TRUE(fs::exists(layout_.cache / L"shaders.bin"));
  EXPECT_TRUE(fs::exists(dir_.path() / L"Lanceur"));
}

INSTANTIATE_TEST_SUITE_P(Caches, ChosenCacheTest,
                         ::testing::Values(ChosenCache{"TheDesktop", L"Bureau"},
                                           ChosenCache{"AFolderHoldingTheLauncher", L""}),
                         [](const ::testing::TestParamInfo<ChosenCache>& info) { return std::string(info.param.name); });

// A link in the build folder or in the cache (a shared library folder, a
// cache moved elsewhere) goes itself; what it leads to stays whole.
TEST_F(UninstallTest, WhatALinkLeadsToIsNeitherCountedNorRemoved) {
  LinuxSide linux_side;
  if (!linux_side.available()) GTEST_SKIP() << "links are made on the Linux side of Wine";
  const fs::path shared = dir_.path() / L"Partagé";
  WriteFile(shared / L"précieux.bin", std::string(4096, 'p'));
  ASSERT_TRUE(linux_side.Link(layout_.objects / L"partagé", shared));
  ASSERT_TRUE(linux_side.Link(layout_.cache / L"déplacé", shared));

  const builder::UninstallPlan plan = builder::PlanUninstall(layout_, {false, true});
  for (const builder::UninstallItem& item : plan.removed) EXPECT_LT(item.bytes, 4096u) << item.path.string();
  const builder::UninstallResult result = builder::Uninstall(layout_, {false, true});
  ASSERT_TRUE(result.done) << result.message;
  EXPECT_EQ(ReadFile(shared / L"précieux.bin"), std::string(4096, 'p'));
  EXPECT_FALSE(fs::exists(layout_.objects / L"build.ninja"));
  EXPECT_FALSE(fs::exists(layout_.cache / L"shaders.bin"));
  // Wine cannot remove a Linux link to a folder: then the folder holding it is named.
  if (fs::exists(layout_.objects)) {
    EXPECT_FALSE(result.complete);
    EXPECT_THAT(result.message, HasSubstr("n'ont pas pu être supprimés entièrement"));
  }
}

// A shortcut the launcher made that cannot be removed now is named, and stays
// in the record for the next time.
TEST_F(UninstallTest, AShortcutThatCannotBeRemovedIsNamedAndRemembered) {
  const fs::path link = dir_.path() / L"Bureau" / L"Kelb 2 Vorovi.lnk";
  fs::create_directories(link.parent_path());
  ShellShortcut shortcut;
  shortcut.target = root_ / L"Kelb2Recomp.exe";
  shortcut.arguments = L"--play";
  std::string error;
  ASSERT_TRUE(SaveShortcut(link, shortcut, error)) << error;
  const fs::path record = layout_.settings_file.parent_path() / kShortcutRecordName;
  WriteFile(record, ShortcutRecordText({{link, shortcut.target, shortcut.arguments}}));
  HANDLE held = CreateFileW(link.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  const builder::UninstallResult result = builder::Uninstall(layout_);
  CloseHandle(held);
  ASSERT_TRUE(result.done) << result.message;
  EXPECT_FALSE(result.complete);
  EXPECT_THAT(result.message, HasSubstr("Ces raccourcis n'ont pas pu être supprimés, supprime-les à la main : " +
                                        PathText(link)));
  const std::vector<MadeShortcut> remembered = ParseShortcutRecord(ReadFile(record));
  ASSERT_EQ(remembered.size(), 1u);
  EXPECT_EQ(remembered[0].link, link);
}

// Mod managers leave links in the game folder: a hard link to their staging
// folder, and under Wine Linux links to a mod and to the user's dotfiles.
// The names go (a Linux link stays under Wine, and is named); what they lead
// to or share, outside the game folder, keeps its place and its bytes.
TEST_F(UninstallTest, LinksInTheGameFolderGoByNameAndNothingOutsideChanges) {
  LinuxSide linux_side;
  const fs::path mods = dir_.path() / L"mods";
  WriteFile(mods / L"manettes.txt", "la table du mod");
  fs::remove(layout_.game / L"gamecontrollerdb.txt");
  ASSERT_TRUE(CreateHardLinkW((layout_.game / L"gamecontrollerdb.txt").c_str(), (mods / L"manettes.txt").c_str(),
                              nullptr));
  std::vector<fs::path> linked;
  if (linux_side.available()) {
    WriteFile(mods / L"audio_mod.dll", "MZ le mod");
    WriteFile(dir_.path() / L"dotfiles" / L"kelb2.toml", "[title]\n# à moi\n");
    fs::remove(layout_.game / L"kelb2_runtime.dll");
    fs::remove(layout_.game / L"kelb2.toml");
    ASSERT_TRUE(linux_side.Link(layout_.game / L"kelb2_runtime.dll", mods / L"audio_mod.dll"));
    ASSERT_TRUE(linux_side.Link(layout_.game / L"kelb2.toml", dir_.path() / L"dotfiles" / L"kelb2.toml"));
    linked = {layout_.game / L"kelb2_runtime.dll", layout_.game / L"kelb2.toml"};
  }

  const builder::UninstallResult result = builder::Uninstall(layout_);
  ASSERT_TRUE(result.done) << result.message;
  EXPECT_EQ(ReadFile(mods / L"manettes.txt"), "la table du mod");
  EXPECT_FALSE(fs::exists(layout_.game / L"gamecontrollerdb.txt"));
  EXPECT_FALSE(fs::exists(layout_.game / L"kelb2.exe"));
  EXPECT_FALSE(builder::UninstallUnfinished(layout_)) << "a link left is no reason to try again";
  if (linux_side.available()) {
    EXPECT_EQ(ReadFile(mods / L"audio_mod.dll"), "MZ le mod");
    EXPECT_EQ(ReadFile(dir_.path() / L"dotfiles" / L"kelb2.toml"), "[title]\n# à moi\n");
    EXPECT_FALSE(result.complete);
    for (const fs::path& link : linked) EXPECT_THAT(result.message, HasSubstr(PathText(link)));
  } else {
    EXPECT_TRUE(result.complete) << result.message;
  }
}

// Stopped by a file another program holds, or killed at a later moment: the
// next start finds the uninstall unfinished, says so, and finishes it with
// the choices it began with; the user's files stay.
struct Interruption {
  const char* name;
  bool marker_gone;        // killed after the game's files and the marker went
  bool build_folder_gone;  // ... and after the build folder went, before the end
};

class InterruptedUninstallTest : public UninstallTest, public ::testing::WithParamInterface<Interruption> {};

TEST_P(InterruptedUninstallTest, IsAnnouncedAtTheNextStartAndFinishedFromThere) {
  const Interruption& c = GetParam();
  const fs::path held_file = layout_.game / L"kelb2_runtime.dll";
  HANDLE held = CreateFileW(held_file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const builder::UninstallResult stopped = builder::Uninstall(layout_, {true, false});
  CloseHandle(held);
  ASSERT_FALSE(stopped.done);
  EXPECT_THAT(stopped.message, HasSubstr("Impossible de supprimer " + PathText(held_file)));
  EXPECT_THAT(stopped.message, HasSubstr("« Terminer la désinstallation »"));
  EXPECT_FALSE(fs::exists(layout_.game / L"kelb2.exe"));
  if (c.marker_gone) {
    for (const wchar_t* name : {L"kelb2_runtime.dll", L"gamecontrollerdb.txt", L"kelb2.toml", kInstallMarkerName}) {
      fs::remove(layout_.game / name);
    }
  }
  if (c.build_folder_gone) fs::remove_all(layout_.objects);

  EXPECT_FALSE(GameInstalled(layout_));
  UninstallChoices choices;
  EXPECT_TRUE(builder::UninstallUnfinished(layout_, &choices));
  EXPECT_TRUE(choices.keep_ms_libraries);
  EXPECT_THAT(builder::InstallNoticeAtStart(layout_), HasSubstr("La désinstallation du jeu s'est arrêtée"));
  EXPECT_TRUE(builder::PlanUninstall(layout_, choices).unfinished);

  const builder::UninstallResult finished = builder::Uninstall(layout_, choices);
  ASSERT_TRUE(finished.done) << finished.message;
  EXPECT_EQ(finished.message, "Le jeu a été désinstallé.");
  EXPECT_FALSE(builder::UninstallUnfinished(layout_));
  EXPECT_EQ(builder::InstallNoticeAtStart(layout_), "");
  EXPECT_EQ(FilesLeft(), (std::set<std::wstring>{Rel(layout_.user / L"partie1.sav"),
                                                 Rel(layout_.game / L"mods/voitures.pak"),
                                                 Rel(layout_.game / L"capture.png"),
                                                 Rel(layout_.msvc / L"VC/Tools/lib.lib"),
                                                 Rel(layout_.cache / L"shaders.bin")}));
}

INSTANTIATE_TEST_SUITE_P(Moments, InterruptedUninstallTest,
                         ::testing::Values(Interruption{"StoppedByAHeldFile", false, false},
                                           Interruption{"KilledAfterTheMarker", true, false},
                                           Interruption{"KilledAfterTheBuildFolder", true, true}),
                         [](const ::testing::TestParamInfo<Interruption>& info) { return std::string(info.param.name); });

// The game folder may be a folder the user already kept things in, with a
// "construction" folder of their own: only what a build put there goes.
// A folder the launcher made, or found empty, goes whole.
TEST_F(UninstallTest, AConstructionFolderTheUserHadKeepsTheirFiles) {
  WriteFile(layout_.construction / L"plans-maison.pdf", "plans");
  builder::ClaimBuildFolder(layout_);  // not empty: not the launcher's
  const builder::UninstallPlan plan = builder::PlanUninstall(layout_, {});
  std::set<std::wstring> kept;
  for (const builder::UninstallItem& item : plan.kept) kept.insert(Rel(item.path));
  EXPECT_TRUE(kept.contains(Rel(layout_.construction / L"plans-maison.pdf")));
  for (const builder::UninstallItem& item : plan.removed) EXPECT_NE(item.path, layout_.construction);

  const builder::UninstallResult result = builder::Uninstall(layout_);
  ASSERT_TRUE(result.done) << result.message;
  EXPECT_EQ(ReadFile(layout_.construction / L"plans-maison.pdf"), "plans");
  EXPECT_FALSE(fs::exists(layout_.objects));
  EXPECT_FALSE(fs::exists(layout_.msvc));

  // Made by the launcher: whatever a build left there goes with it.
  fs::remove_all(layout_.construction);
  builder::ClaimBuildFolder(layout_);
  WriteFile(layout_.construction / L"téléchargement.tmp", "reste d'un outil");
  WriteInstalledGame(layout_.game);
  ASSERT_TRUE(builder::Uninstall(layout_).done);
  EXPECT_FALSE(fs::exists(layout_.construction));
}

TEST_F(UninstallTest, ThePlanListsWhatGoesAndWhatStaysWithSizes) {
  const builder::UninstallPlan plan = builder::PlanUninstall(layout_, {true, false});
  ASSERT_TRUE(plan.installed);
  std::vector<std::wstring> removed;
  for (const builder::UninstallItem& item : plan.removed) removed.push_back(Rel(item.path));
  EXPECT_EQ(removed.front(), Rel(layout_.game));
  EXPECT_NE(std::find(removed.begin(), removed.end(), Rel(layout_.objects)), removed.end());
  EXPECT_EQ(std::find(removed.begin(), removed.end(), Rel(layout_.msvc)), removed.end());
  EXPECT_EQ(plan.removed.front().bytes, std::string("contenu de kelb2.exe").size() +
                                            std::string("contenu de kelb2_runtime.dll").size() +
                                            std::string("contenu de gamecontrollerdb.txt").size() +
                                            std::string("[title]\n").size() +
                                            fs::file_size(layout_.game / kInstallMarkerName));
  std::set<std::wstring> kept;
  for (const builder::UninstallItem& item : plan.kept) kept.insert(Rel(item.path));
  EXPECT_EQ(kept, (std::set<std::wstring>{Rel(layout_.user), Rel(layout_.cache), Rel(layout_.msvc),
                                          Rel(layout_.game / L"mods"), Rel(layout_.game / L"capture.png")}));
}

}  // namespace
