#pragma once
// What the built-in chooser offers: the places it opens on (the last image's
// folder, the user's folders, under Wine the Linux home and the cards and
// drives mounted there, every drive letter) and the entries of one folder,
// read once as it is entered. Nothing here ever walks a folder recursively:
// under Wine Z: is "/", and the prefix's dosdevices leads back to it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// One drive letter as Windows describes it when the chooser opens.
struct DriveFacts {
  std::filesystem::path root;  // "D:\"
  std::wstring label;          // the volume's name; empty when it has none
  std::uint64_t free_bytes = 0;
  bool ready = false;  // the volume answered: a card reader without its card does not
};

// What the places are made of: the chooser fills the first four from the
// settings and the known folders, FindPlaceSources the rest; a test gives its
// own, pointed at temporary folders.
struct PlaceSources {
  std::filesystem::path last_image_folder;
  std::filesystem::path downloads, desktop, documents;  // empty when Windows does not give one
  // Under Wine: the Linux home as Windows sees it (Z:\home\alice) and the
  // drive that is "/" (Z:\); both empty on Windows.
  std::filesystem::path linux_home;
  std::filesystem::path linux_root;
  std::wstring linux_user;  // whose /run/media/<user> and /media/<user> hold the cards
  std::vector<DriveFacts> drives;
};

enum class PlaceKind { LastImage, Downloads, LinuxDownloads, Mount, LinuxHome, Desktop, Documents, Drive };

struct Place {
  PlaceKind kind = PlaceKind::Drive;
  std::string name;            // UTF-8, as the list shows it
  std::filesystem::path path;  // what opening it lists
  std::string where;           // the path as the user knows it: its Linux form under Wine
  std::uint64_t free_bytes = 0;
  bool ready = true;  // false: a drive that did not answer
};

// The places in the order they are offered, each only when it exists (a
// drive is always offered, ready or not: opening one that vanished says so).
// Reads one level of the Linux mount folders and the home's user-dirs file;
// nothing deeper.
std::vector<Place> MakePlaces(const PlaceSources& sources);

// The Linux home's download folder: XDG_DOWNLOAD_DIR from the text of
// ~/.config/user-dirs.dirs when it names one under $HOME, else "Downloads".
std::filesystem::path LinuxDownloads(const std::filesystem::path& linux_home, std::string_view user_dirs_text);

// `path` as a Linux user knows it ("/home/alice/Downloads") when it lies on
// the drive that is "/"; else its Windows form. UTF-8.
std::string ShownPath(const std::filesystem::path& path, const std::filesystem::path& linux_root);

// The Linux side and the drives as Wine and Windows give them now (the
// first four fields are left empty). Asks every drive letter, without the
// "insert a disk" prompt of an empty reader, and never a network drive's
// volume (it can hang for the network's time-out).
PlaceSources AskPlaceSources();

// What the chooser asks in place of AskPlaceSources, unless a test put a
// stand-in there (nullptr puts the real one back).
using PlaceSourcesLookup = PlaceSources (*)();
void SetPlaceSourcesLookup(PlaceSourcesLookup lookup);
PlaceSources FindPlaceSources();

// A local date and time, as the folder listing gives it.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

struct FolderEntry {
  std::wstring name;
  std::string label;  // the name in UTF-8, converted once for drawing
  bool folder = false;
  std::uint64_t size = 0;
  LocalTime modified;
};

struct FolderListing {
  std::vector<FolderEntry> entries;  // folders first, then files, by name whatever the case
  std::string error;                 // French, for the list's place; empty when the folder was read
};

// The entries of `folder`, one level, hidden and system entries left out.
// A folder that cannot be read gives its error and no entries.
FolderListing ListFolder(const std::filesystem::path& folder);

// What the listing says when Windows refuses a folder with `code`.
std::string ListingError(unsigned long code);

// Folders first, then by name ignoring case (the Windows way), then exactly.
void SortEntries(std::vector<FolderEntry>& entries);

// A disc image by its name: ".iso", whatever the case.
bool IsDiscImageName(std::wstring_view name);

// Whether `name` starts with `letter` ignoring case and the accents of
// French names ("é" answers "e").
bool StartsWithLetter(std::wstring_view name, wchar_t letter);
