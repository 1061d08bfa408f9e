#include "ui/folder_warnings.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "config/layout.h"
#include "config/text.h"
#include "platform/file_tree.h"

namespace fs = std::filesystem;

namespace {

// The deepest files xwin writes are the SDK's C++/WinRT headers; this is the
// longest of them below the game folder.
constexpr std::wstring_view kDeepestLibraryFile =
    L"construction\\msvc\\sdk\\include\\cppwinrt\\winrt\\impl\\"
    L"Windows.ApplicationModel.Appointments.AppointmentsProvider.2.h";
// Where CMake puts an object compiled from a project file, and what it adds.
constexpr std::wstring_view kObjectFolder = L"construction\\objets\\CMakeFiles\\kelb2.dir\\";
constexpr std::wstring_view kObjectSuffix = L".obj";
constexpr std::wstring_view kProjectCopy = L"construction\\project\\";

// Windows' classic limit: 260 units with the terminating null.
constexpr std::size_t kLongestPath = 259;

// The sync service whose folder holds `folder`, or empty.
std::string SyncService(const fs::path& folder, const std::vector<fs::path>& synced_folders) {
  for (const fs::path& synced : synced_folders) {
    if (!synced.empty() && InsideFolder(folder, synced)) return "OneDrive";
  }
  const std::pair<std::wstring_view, const char*> named[] = {
      {L"Dropbox", "Dropbox"}, {L"Google Drive", "Google Drive"}, {L"iCloudDrive", "iCloud Drive"}};
  for (const fs::path& part : folder) {
    for (const auto& [name, service] : named) {
      if (SameName(part.native(), name)) return service;
    }
  }
  return "";
}

}  // namespace

std::size_t BuildPathReach(const fs::path& kit_project) {
  std::size_t longest_file = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(kit_project, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    longest_file = std::max(longest_file, it->path().lexically_relative(kit_project).native().size());
  }
  const std::size_t object = kObjectFolder.size() + longest_file + kObjectSuffix.size();
  return std::max({kDeepestLibraryFile.size(), object, kProjectCopy.size() + longest_file});
}

std::vector<std::string> FolderWarnings(const fs::path& folder, const VolumeFacts& volume,
                                        const std::vector<fs::path>& synced_folders,
                                        const std::vector<fs::path>& controlled_folders, std::size_t build_reach) {
  std::vector<std::string> warnings;
  // Writes there fail as "access denied" for every program Windows does not
  // know, the kit's tools and the game itself included, with only a
  // notification to say why.
  const bool controlled = std::any_of(controlled_folders.begin(), controlled_folders.end(),
                                      [&](const fs::path& guarded) { return !guarded.empty() && InsideFolder(folder, guarded); });
  if (controlled) {
    warnings.push_back("Ce dossier est protégé par l'accès contrôlé aux dossiers de Windows (protection contre les "
                       "rançongiciels) : la construction et le jeu n'y pourront pas écrire. Choisis un dossier hors "
                       "de Documents, Images, Vidéos, Musique et du Bureau, comme C:\\Jeux\\Kelb2, ou autorise "
                       "Kelb2Recomp.exe et le jeu dans Sécurité Windows.");
  }
  const std::string service = SyncService(folder, synced_folders);
  if (!service.empty()) {
    warnings.push_back("Ce dossier est synchronisé par " + service +
                       " : la synchronisation peut verrouiller ou retirer des fichiers pendant que le jeu se "
                       "construit ou tourne. Choisis un dossier qui n'est pas synchronisé, comme C:\\Jeux\\Kelb2.");
  }

  const std::wstring file_system = UpperForCompare(volume.file_system);
  if (file_system == L"FAT32" || file_system == L"FAT") {
    warnings.push_back("Ce dossier est sur un volume " + WideToUtf8(volume.file_system) +
                       " : pas de liens, pas de fichier de plus de 4 Go, et une construction lente. Préfère un "
                       "disque au format NTFS.");
  } else if (file_system == L"EXFAT") {
    warnings.push_back("Ce dossier est sur un volume exFAT : pas de liens ni de droits d'accès, et une construction "
                       "lente. Préfère un disque au format NTFS.");
  }
  if (volume.drive == DriveKind::Network) {
    warnings.push_back("Ce dossier est sur un lecteur réseau : la construction y sera lente, et une coupure du "
                       "réseau peut la faire échouer. Préfère un disque de cet ordinateur.");
  } else if (volume.drive == DriveKind::Removable) {
    warnings.push_back("Ce dossier est sur un disque amovible : le jeu ne marchera plus quand ce disque sera "
                       "débranché. Préfère un disque interne.");
  }

  if (build_reach > 0 && folder.native().size() + 1 + build_reach > kLongestPath) {
    warnings.push_back("Ce chemin est trop long : des fichiers de la construction dépasseraient 260 caractères, "
                       "la limite de nombreux outils Windows. Choisis un dossier plus court, comme C:\\Jeux\\Kelb2.");
  }

  if (volume.linux_root) {
    const std::string drive = WideToUtf8(folder.root_name().wstring());
    warnings.push_back("Ce dossier est sur le lecteur " + (drive.empty() ? std::string("Z:") : drive) +
                       ", qui donne sur tout le système Linux : ça marche, mais c'est plus lent et hors du "
                       "préfixe Wine. Préfère un dossier du lecteur C:.");
  }
  return warnings;
}
