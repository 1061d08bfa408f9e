// The folders page's warnings: cloud-synced folders, the volume's file system
// and drive, paths the build would push past 260 characters, and Wine's drive
// on the Linux root. The volume's answers are given, not asked.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "ui/folder_warnings.h"

namespace fs = std::filesystem;

namespace {

const VolumeFacts kLocalNtfs{L"NTFS", DriveKind::Fixed, false};

// The warnings' first words, enough to tell them apart.
constexpr const char* kOneDrive = "Ce dossier est synchronisé par OneDrive :";
constexpr const char* kDropbox = "Ce dossier est synchronisé par Dropbox :";
constexpr const char* kGoogleDrive = "Ce dossier est synchronisé par Google Drive :";
constexpr const char* kICloud = "Ce dossier est synchronisé par iCloud Drive :";
constexpr const char* kFat32 = "Ce dossier est sur un volume FAT32 :";
constexpr const char* kFat = "Ce dossier est sur un volume FAT :";
constexpr const char* kExFat = "Ce dossier est sur un volume exFAT :";
constexpr const char* kNetwork = "Ce dossier est sur un lecteur réseau :";
constexpr const char* kRemovable = "Ce dossier est sur un disque amovible :";
constexpr const char* kTooLong = "Ce chemin est trop long :";
constexpr const char* kControlled =
    "Ce dossier est protégé par l'accès contrôlé aux dossiers de Windows (protection contre les rançongiciels) :";
constexpr const char* kLinuxRoot = "Ce dossier est sur le lecteur Z:, qui donne sur tout le système Linux :";

std::vector<std::string> Openings(const std::vector<std::string>& warnings) {
  std::vector<std::string> openings;
  for (const std::string& warning : warnings) openings.push_back(warning.substr(0, warning.find(" : ") + 2));
  return openings;
}

TEST(FolderWarnings, EachProblemHasItsSentence) {
  const std::vector<fs::path> synced = {L"C:\\Users\\Marie\\OneDrive", L"D:\\Travail\\OneDrive - Société\\"};
  const struct {
    const char* name;
    fs::path folder;
    VolumeFacts volume;
    std::vector<const char*> expected;
  } cases[] = {
      {"plain local folder", L"C:\\Jeux\\Kelb2", kLocalNtfs, {}},
      {"OneDrive", L"C:\\Users\\Marie\\OneDrive\\Jeux\\Kelb2", kLocalNtfs, {kOneDrive}},
      {"OneDrive itself", L"C:\\Users\\Marie\\OneDrive", kLocalNtfs, {kOneDrive}},
      {"OneDrive in other letter case", L"c:\\USERS\\marie\\onedrive\\Jeux", kLocalNtfs, {kOneDrive}},
      {"business OneDrive named with a trailing separator", L"D:\\Travail\\OneDrive - Société\\Kelb2", kLocalNtfs,
       {kOneDrive}},
      {"that OneDrive folder itself", L"D:\\Travail\\OneDrive - Société", kLocalNtfs, {kOneDrive}},
      {"a sibling that only starts like OneDrive", L"C:\\Users\\Marie\\OneDriveArchive\\Jeux", kLocalNtfs, {}},
      {"Dropbox", L"D:\\Dropbox\\Jeux", kLocalNtfs, {kDropbox}},
      {"Dropbox in lower case", L"C:\\Users\\Marie\\dropbox\\Kelb2", kLocalNtfs, {kDropbox}},
      {"a folder that only starts like Dropbox", L"D:\\DropboxAncien\\Kelb2", kLocalNtfs, {}},
      {"Google Drive", L"G:\\Google Drive\\Kelb2", kLocalNtfs, {kGoogleDrive}},
      {"iCloud Drive", L"C:\\Users\\Marie\\iCloudDrive\\Kelb2", kLocalNtfs, {kICloud}},
      {"FAT32", L"E:\\Kelb2", {L"FAT32", DriveKind::Fixed, false}, {kFat32}},
      {"exFAT", L"E:\\Kelb2", {L"exFAT", DriveKind::Fixed, false}, {kExFat}},
      {"FAT16, as Windows names it", L"E:\\Kelb2", {L"FAT", DriveKind::Removable, false}, {kFat, kRemovable}},
      {"network drive", L"N:\\Kelb2", {L"NTFS", DriveKind::Network, false}, {kNetwork}},
      {"network share", L"\\\\serveur\\jeux\\Kelb2", {L"NTFS", DriveKind::Network, false}, {kNetwork}},
      {"removable exFAT stick", L"F:\\Kelb2", {L"exFAT", DriveKind::Removable, false}, {kExFat, kRemovable}},
      {"unknown volume", L"Q:\\Kelb2", {}, {}},
      {"Wine's Linux root", L"Z:\\home\\deck\\Jeux\\Kelb2", {L"NTFS", DriveKind::Fixed, true}, {kLinuxRoot}},
      {"everything at once", L"Z:\\home\\deck\\Dropbox\\Kelb2", {L"FAT32", DriveKind::Removable, true},
       {kDropbox, kFat32, kRemovable, kLinuxRoot}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> warnings = FolderWarnings(c.folder, c.volume, synced, {}, 0);
    EXPECT_EQ(Openings(warnings), std::vector<std::string>(c.expected.begin(), c.expected.end()));
  }
}

// Windows' controlled folder access blocks unknown programs' writes in the
// folders it guards, and only there; none are given while it is off.
TEST(FolderWarnings, AGuardedFolderIsSaidToRefuseTheBuild) {
  const std::vector<fs::path> guarded = {L"C:\\Users\\Marie\\Documents", L"D:\\Protégé\\"};
  const struct {
    const char* name;
    fs::path folder;
    std::vector<fs::path> controlled;
    bool warned;
  } cases[] = {
      {"inside Documents", L"C:\\Users\\Marie\\Documents\\Jeux\\Kelb2", guarded, true},
      {"Documents itself, in other letter case", L"c:\\users\\MARIE\\documents", guarded, true},
      {"a folder an administrator added", L"D:\\Protégé\\Kelb2", guarded, true},
      {"beside the guarded folders", L"C:\\Users\\Marie\\Jeux\\Kelb2", guarded, false},
      {"a sibling that only starts like one", L"C:\\Users\\Marie\\Documents2\\Kelb2", guarded, false},
      {"protection off", L"C:\\Users\\Marie\\Documents\\Kelb2", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> warnings = FolderWarnings(c.folder, kLocalNtfs, {}, c.controlled, 0);
    EXPECT_EQ(Openings(warnings), c.warned ? std::vector<std::string>{kControlled} : std::vector<std::string>{});
  }
}

TEST(FolderWarnings, EverySentenceSaysWhatToDo) {
  const std::vector<std::string> warnings =
      FolderWarnings(L"Z:\\home\\deck\\Dropbox\\Kelb2", {L"FAT32", DriveKind::Removable, true}, {},
                     {L"Z:\\home\\deck"}, 300);
  ASSERT_EQ(warnings.size(), 6u);
  for (const std::string& warning : warnings) {
    EXPECT_TRUE(warning.find("Préfère") != std::string::npos || warning.find("Choisis") != std::string::npos)
        << warning;
    EXPECT_EQ(warning.back(), '.') << warning;
  }
}

// The build's paths lie below the game folder: the folder plus the build's
// reach must stay within Windows' 259 characters.
TEST(FolderWarnings, LongPathOnlyWhenTheBuildWouldPassTheLimit) {
  constexpr size_t kReach = 120;
  const auto folder_of_length = [](size_t length) {
    std::wstring path = L"C:\\Jeux\\";
    path.append(length - path.size(), L'k');
    return fs::path(path);
  };
  const struct {
    size_t folder_length;
    size_t reach;
    bool warned;
  } cases[] = {
      {138, kReach, false},  // 138 + "\" + 120 = 259
      {139, kReach, true},
      {250, 0, false},  // the cache: the build writes nothing there
      {12, kReach, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder_length);
    const fs::path folder = folder_of_length(c.folder_length);
    ASSERT_EQ(folder.native().size(), c.folder_length);
    const std::vector<std::string> warnings = FolderWarnings(folder, kLocalNtfs, {}, {}, c.reach);
    EXPECT_EQ(Openings(warnings), c.warned ? std::vector<std::string>{kTooLong} : std::vector<std::string>{});
  }
}

// The deepest file decides: the Microsoft libraries when the project is
// shallow, else the project's deepest file as an object below the objects folder.
TEST(BuildPathReach, FollowsTheKitProjectsDeepestFile) {
  TempDir dir;
  const fs::path project = dir.path() / L"project";
  fs::create_directories(project / L"src");
  std::ofstream(project / L"CMakeLists.txt") << "project(kelb2)\n";
  const size_t shallow = BuildPathReach(project);
  EXPECT_EQ(shallow, BuildPathReach(dir.path() / L"absent"));
  EXPECT_GE(shallow, 100u);

  const std::wstring deep = L"src\\recompiled\\functions\\ppc_recomp_functions_of_the_whole_game.0123.cpp";
  fs::create_directories((project / deep).parent_path());
  std::ofstream(project / deep) << "int f();\n";
  const size_t objects = std::wstring_view(L"construction\\objets\\CMakeFiles\\kelb2.dir\\").size() + deep.size() +
                         std::wstring_view(L".obj").size();
  ASSERT_GT(objects, shallow);
  EXPECT_EQ(BuildPathReach(project), std::max(shallow, objects));
}

}  // namespace
