#include "platform/held_folder.h"

#include <aclapi.h>
#include <winternl.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <cwctype>

#include "config/install_marker.h"
#include "config/text.h"
#include "disc/sha1.h"
#include "platform/file_tree.h"

namespace fs = std::filesystem;

namespace {

constexpr NTSTATUS kStatusNameNotFound = static_cast<NTSTATUS>(0xC0000034);
constexpr NTSTATUS kStatusNameCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS kStatusNotADirectory = static_cast<NTSTATUS>(0xC0000103);
constexpr NTSTATUS kStatusFileIsADirectory = static_cast<NTSTATUS>(0xC00000BA);

// Walking through, listing and reading a folder; the last one of the walk is
// also the one whose rights change.
constexpr ACCESS_MASK kWalkAccess = FILE_TRAVERSE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ACCESS_MASK kGrantAccess = READ_CONTROL | WRITE_DAC;
// No delete sharing: while held, nothing can be renamed, removed or replaced.
// Files are not shared for writing either, so what was checked stays so.
constexpr ULONG kFolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG kFileSharing = FILE_SHARE_READ;

constexpr const wchar_t* kBuildFolder = L"construction";

constexpr const char* kNotWhereToCreate =
    "Le lanceur ne crée un dossier protégé que directement dans Program Files, dans ProgramData ou à la racine d'un "
    "disque.";
constexpr const char* kNotLocal =
    "Seul un dossier sur un disque de cet ordinateur (avec une lettre de lecteur) peut être préparé : choisis-en un "
    "autre.";
constexpr const char* kOddName = "Le chemin contient un nom que Windows lirait autrement : choisis un autre dossier.";
constexpr const char* kThroughLink =
    "Le chemin passe par un lien (jonction, lien symbolique ou point de montage) : choisis le dossier réel.";
constexpr const char* kNotAFolder = "Le chemin désigne un fichier, pas un dossier.";
constexpr const char* kChanged =
    "Le dossier a changé pendant sa préparation (un autre programme l'a créé ou modifié) : réessaie, ou choisis un "
    "autre dossier.";
constexpr const char* kCannotOpen = "Le dossier n'a pas pu être ouvert pour sa préparation.";
constexpr const char* kNotTheGame =
    "Ce dossier existe déjà et ne contient pas le jeu installé par le lanceur : choisis un nouveau dossier, que le "
    "lanceur créera.";

// The path's parts as Windows compares them; a trailing separator is no part.
std::vector<std::wstring> Parts(const fs::path& path) {
  std::vector<std::wstring> parts;
  for (const fs::path& part : path) {
    if (!part.empty() && part.native() != L"\\" && part.native() != L"/") parts.push_back(part.wstring());
  }
  return parts;
}

// GetFinalPathNameByHandleW answers in the long form: "\\?\C:\x" or
// "\\?\UNC\server\share\x".
std::wstring WithoutLongPrefix(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

// An 8.3 alias ("PROGRA~1", Wine's "PROG~FBU"): Windows reads it as some
// folder's long name, which the walk would have to trust; Wine does not read
// it at all and makes a literal "PROGRA~1" at the root.
bool IsShortAlias(const std::wstring& name) {
  const size_t tilde = name.find(L'~');
  if (tilde == std::wstring::npos || tilde + 1 == name.size() || name.find(L' ') != std::wstring::npos) return false;
  const size_t dot = name.find(L'.');
  if (dot == std::wstring::npos) return name.size() <= 8;
  return dot <= 8 && name.size() - dot - 1 <= 3 && name.find(L'.', dot + 1) == std::wstring::npos;
}

// A name the file system takes as it is written, as Windows programs would
// read it back: the native call used here does not strip final dots and
// spaces nor refuse device names, which would make folders that Explorer
// cannot open, and a colon would name a stream.
bool IsPlainName(const std::wstring& name) {
  if (name.empty() || name.size() > 255 || name == L"." || name == L".." || name.back() == L'.' ||
      name.back() == L' ') {
    return false;
  }
  for (wchar_t c : name) {
    if (c < 0x20 || std::wcschr(L"<>:\"/\\|?*", c)) return false;
  }
  // Device names stand for the device whatever follows them after a dot,
  // spaces before the dot included.
  std::wstring stem = name.substr(0, name.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  std::transform(stem.begin(), stem.end(), stem.begin(), [](wchar_t c) { return std::towupper(c); });
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"}) {
    if (stem == device) return false;
  }
  const bool numbered = stem.size() == 4 && (stem.rfind(L"COM", 0) == 0 || stem.rfind(L"LPT", 0) == 0);
  if (numbered && (std::iswdigit(stem[3]) || stem[3] == 0xB9 || stem[3] == 0xB2 || stem[3] == 0xB3)) return false;
  return !IsShortAlias(name);
}

NTSTATUS OpenRelative(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG sharing, ULONG disposition,
                      ULONG options, UniqueHandle& opened) {
  UNICODE_STRING text;
  text.Buffer = const_cast<PWSTR>(name.c_str());
  text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, parent, nullptr);
  IO_STATUS_BLOCK status_block{};
  HANDLE handle = nullptr;
  // The link itself is opened, never what it leads to.
  const NTSTATUS status =
      NtCreateFile(&handle, access, &attributes, &status_block, nullptr, FILE_ATTRIBUTE_NORMAL, sharing, disposition,
                   options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT,
                   nullptr, 0);
  if (NT_SUCCESS(status)) opened.reset(handle);
  return status;
}

bool ReadInformation(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information) {
  return GetFileInformationByHandle(handle, &information) != 0;
}

bool IsLink(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  return !ReadInformation(handle, information) || (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A component opened relative to `parent_final` is really inside it and is
// the one asked for. Under Wine a link made on the Linux side opens as what
// it leads to without saying it is a link: where the handle leads tells.
bool LeadsWhereAsked(HANDLE handle, const fs::path& parent_final, const std::wstring& name, fs::path& final_path) {
  const std::optional<fs::path> final = FinalPathOf(handle);
  if (!final || !IsAt(final->parent_path(), parent_final)) return false;
  if (!SameName(final->filename().wstring(), name)) return false;
  final_path = *final;
  return true;
}

// Wine answers GetFinalPathNameByHandleW from a buffer of MAX_PATH characters
// and gives up on a longer path ("More data available."); the object's own
// name has no such limit. Under Wine it is "\\??\\C:\\…"; Windows never
// takes this road.
std::optional<fs::path> LongObjectPath(HANDLE handle) {
  std::vector<unsigned char> buffer(sizeof(OBJECT_NAME_INFORMATION) + 32768 * sizeof(wchar_t));
  ULONG returned = 0;
  if (!NT_SUCCESS(NtQueryObject(handle, ObjectNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                                &returned))) {
    return std::nullopt;
  }
  const auto* name = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data());
  const std::wstring text(name->Name.Buffer, name->Name.Length / sizeof(wchar_t));
  if (text.size() < 7 || text.rfind(L"\\??\\", 0) != 0 || !std::iswalpha(text[4]) || text[5] != L':' ||
      text[6] != L'\\') {
    return std::nullopt;
  }
  return fs::path(text.substr(4));
}

struct ListedEntry {
  std::wstring name;
  DWORD attributes = 0;
};

// The folder's entries, read through its handle.
bool ListFolder(HANDLE folder, std::vector<ListedEntry>& entries) {
  std::vector<unsigned char> buffer(64 * 1024);
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(folder, kind, buffer.data(), static_cast<DWORD>(buffer.size()))) {
      return GetLastError() == ERROR_NO_MORE_FILES;
    }
    kind = FileIdBothDirectoryInfo;
    for (size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
      const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") entries.push_back({name, entry->FileAttributes});
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
}

// The system, services and the administrators own what Windows and other
// programs installed; a file of the game belongs to the user who built it.
bool OwnedBySystem(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return true;
  }
  bool system = !owner || !IsValidSid(owner);
  if (!system) {
    for (WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinLocalServiceSid, WinNetworkServiceSid,
                                     WinBuiltinAdministratorsSid}) {
      system = system || IsWellKnownSid(owner, type);
    }
    const SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    const SID_IDENTIFIER_AUTHORITY* authority = GetSidIdentifierAuthority(owner);
    system = system || (std::equal(std::begin(nt.Value), std::end(nt.Value), std::begin(authority->Value)) &&
                        *GetSidSubAuthorityCount(owner) > 0 &&
                        *GetSidSubAuthority(owner, 0) == SECURITY_SERVICE_ID_BASE_RID);
  }
  LocalFree(descriptor);
  return system;
}

// A file of its own: not a link, no other name, not the system's.
bool IsPlainFile(HANDLE file, std::uint64_t& size) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!ReadInformation(file, information)) return false;
  if (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (information.nNumberOfLinks != 1) return false;
  size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  return !OwnedBySystem(file);
}

bool ReadWhole(HANDLE file, std::uint64_t size, std::string& text) {
  constexpr std::uint64_t kLargestMarker = 1 << 20;
  if (size > kLargestMarker) return false;
  text.assign(static_cast<size_t>(size), '\0');
  DWORD read = 0;
  return size == 0 || (ReadFile(file, text.data(), static_cast<DWORD>(size), &read, nullptr) && read == size);
}

std::string Sha1Of(HANDLE file) {
  Sha1 sha1;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return "";
    if (read == 0) return HexDigest(sha1.Final());
    sha1.Update(buffer.data(), read);
  }
}

std::string Foreign(const std::wstring& name) {
  return "Ce dossier contient « " + WideToUtf8(name) +
         " », que le jeu n'a pas installé : choisis un nouveau dossier, que le lanceur créera.";
}

// Under Wine a Linux link opens as what it leads to, with one name and no
// reparse attribute: only where the handle leads tells it from a game file.
bool OpenGameFile(HANDLE folder, const fs::path& folder_final, const std::wstring& name, UniqueHandle& file,
                  std::uint64_t& size) {
  const NTSTATUS status = OpenRelative(folder, name, GENERIC_READ | kGrantAccess, kFileSharing, FILE_OPEN,
                                       FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY, file);
  if (!NT_SUCCESS(status) || !IsPlainFile(file.get(), size)) return false;
  const std::optional<fs::path> final = FinalPathOf(file.get());
  return final && IsAt(final->parent_path(), folder_final) && SameName(final->filename().wstring(), name);
}

}  // namespace

bool IsAtOrInside(const fs::path& path, const fs::path& folder) {
  const std::vector<std::wstring> p = Parts(path);
  const std::vector<std::wstring> f = Parts(folder);
  if (f.empty() || p.size() < f.size()) return false;
  for (size_t i = 0; i < f.size(); ++i) {
    if (!SameName(p[i], f[i])) return false;
  }
  return true;
}

bool IsAt(const fs::path& path, const fs::path& folder) {
  return Parts(path).size() == Parts(folder).size() && IsAtOrInside(path, folder);
}

std::optional<fs::path> FinalPathOf(HANDLE handle) {
  constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  // Most paths fit the first buffer; when one does not, the call gives the
  // size it needs (its final null included). Walks ask once per folder.
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), kFlags);
  if (length >= buffer.size()) {
    buffer.resize(length);
    length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), kFlags);
    if (length >= buffer.size()) return std::nullopt;
  }
  if (length == 0) return GetLastError() == ERROR_MORE_DATA ? LongObjectPath(handle) : std::nullopt;
  buffer.resize(length);
  return fs::path(WithoutLongPrefix(buffer));
}

void RemoveCreatedFolders(HeldFolder& held) {
  for (size_t i = held.chain.size(); i-- > 0;) {
    if (i < held.made.size() && held.made[i]) {
      FILE_DISPOSITION_INFO remove{TRUE};
      SetFileInformationByHandle(held.chain[i].get(), FileDispositionInfo, &remove, sizeof remove);
    }
    held.chain[i].reset();  // the removal happens as the handle closes
  }
  held = {};
}

bool HoldFolder(const std::wstring& absolute, MayCreateIn may_create_in, HeldFolder& held, std::string& message) {
  held = {};
  const auto refuse = [&](const char* reason) {
    message = reason;
    RemoveCreatedFolders(held);
    held.unopened = reason == kCannotOpen;
    return false;
  };
  if (absolute.size() < 3 || !std::iswalpha(absolute[0]) || absolute[1] != L':' || absolute[2] != L'\\') {
    return refuse(kNotLocal);
  }
  std::vector<std::wstring> names;
  for (size_t at = 3; at < absolute.size();) {
    const size_t end = std::min(absolute.find(L'\\', at), absolute.size());
    if (end > at) names.push_back(absolute.substr(at, end - at));
    at = end + 1;
  }
  // All of them before anything is made: a refusal leaves nothing behind.
  if (!std::all_of(names.begin(), names.end(), IsPlainName)) return refuse(kOddName);

  const std::wstring root = absolute.substr(0, 3);
  const UINT drive = GetDriveTypeW(root.c_str());
  if (drive != DRIVE_FIXED && drive != DRIVE_REMOVABLE && drive != DRIVE_RAMDISK) return refuse(kNotLocal);
  UniqueHandle root_handle(CreateFileW(root.c_str(), kWalkAccess, kFolderSharing, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (root_handle.get() == INVALID_HANDLE_VALUE) {
    root_handle.release();
    return refuse(kCannotOpen);
  }
  // A letter given by subst leads into another drive's folder.
  std::optional<fs::path> parent_final = FinalPathOf(root_handle.get());
  if (!parent_final || !IsAt(*parent_final, root)) return refuse(kNotLocal);
  held.chain.push_back(std::move(root_handle));
  held.made.push_back(false);

  bool creating = false;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::wstring& name = names[i];
    const bool last = i + 1 == names.size();
    ACCESS_MASK access = kWalkAccess | (last && may_create_in ? kGrantAccess : 0);
    UniqueHandle child;
    NTSTATUS status = kStatusNameNotFound;
    if (!creating) {
      status = OpenRelative(held.folder(), name, access, kFolderSharing, FILE_OPEN, FILE_DIRECTORY_FILE, child);
    }
    if (status == kStatusNameNotFound) {
      if (!may_create_in) return true;
      if (!creating && !may_create_in(*parent_final)) return refuse(kNotWhereToCreate);
      creating = true;
      // Made here, relative to the held parent, and opened in the same call:
      // there is no moment in which it could be swapped before it is held.
      // Opened for removal too, should the preparation fail later.
      access |= DELETE;
      status = OpenRelative(held.folder(), name, access, kFolderSharing, FILE_CREATE, FILE_DIRECTORY_FILE, child);
    }
    if (status == kStatusNameCollision) return refuse(kChanged);
    if (status == kStatusNotADirectory || status == kStatusFileIsADirectory) return refuse(kNotAFolder);
    if (!NT_SUCCESS(status)) return refuse(kCannotOpen);
    held.chain.push_back(std::move(child));
    held.made.push_back(creating);
    fs::path final_path;
    if ((!creating && IsLink(held.folder())) || !LeadsWhereAsked(held.folder(), *parent_final, name, final_path)) {
      return refuse(kThroughLink);
    }
    parent_final = final_path;
  }
  held.created = creating;
  held.whole = true;
  return true;
}

std::string NotWhereToCreateText(const Game& game) {
  return "Le lanceur ne crée un dossier protégé que directement dans Program Files, dans ProgramData ou à la racine "
         "d'un disque (le dossier qui le contiendrait appartient à un autre programme) : choisis par exemple " +
         WideToUtf8(std::wstring(game.install_folder)) + " sous Program Files.";
}

bool HoldInstallFiles(HANDLE folder, const Game& game, std::vector<HeldFile>& files, std::string& message) {
  files.clear();
  message = kNotTheGame;
  std::vector<ListedEntry> entries;
  if (!ListFolder(folder, entries)) {
    message = kCannotOpen;
    return false;
  }

  const std::optional<fs::path> folder_final = FinalPathOf(folder);
  if (!folder_final) {
    message = kCannotOpen;
    return false;
  }
  UniqueHandle marker;
  std::uint64_t marker_size = 0;
  std::string marker_text;
  std::vector<InstalledFile> listed;
  if (!OpenGameFile(folder, *folder_final, kInstallMarkerName, marker, marker_size) ||
      !ReadWhole(marker.get(), marker_size, marker_text) || !ParseInstallMarker(marker_text, listed)) {
    return false;
  }
  const bool names_game = std::any_of(listed.begin(), listed.end(),
                                      [&](const auto& f) { return Utf8ToWide(f.name) == game.executable; });
  if (!names_game) return false;
  files.push_back({std::move(marker), kInstallMarkerName});

  std::vector<bool> seen(listed.size(), false);
  for (const ListedEntry& entry : entries) {
    if (SameName(entry.name, kInstallMarkerName)) continue;
    if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      // The build folder holds what the build made and downloaded; the
      // preparation neither opens it nor changes its rights.
      if (SameName(entry.name, kBuildFolder) && !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
      message = Foreign(entry.name);
      return false;
    }
    const auto match = std::find_if(listed.begin(), listed.end(), [&](const InstalledFile& file) {
      return SameName(Utf8ToWide(file.name), entry.name);
    });
    // Written beside the listed files by the launcher itself, rewritten at
    // every start of the game, and so never listed.
    const bool unlisted_game_file = SameName(game.config_file, entry.name);
    if (match == listed.end() && !unlisted_game_file) {
      message = Foreign(entry.name);
      return false;
    }
    UniqueHandle file;
    std::uint64_t size = 0;
    if (!OpenGameFile(folder, *folder_final, entry.name, file, size)) {
      message = Foreign(entry.name);
      return false;
    }
    if (match != listed.end()) {
      if (size != match->size || Sha1Of(file.get()) != match->sha1) {
        message = "« " + WideToUtf8(entry.name) +
              " » a changé depuis l'installation du jeu : choisis un nouveau dossier, que le lanceur créera.";
        return false;
      }
      seen[static_cast<size_t>(match - listed.begin())] = true;
    }
    files.push_back({std::move(file), entry.name});
  }
  if (std::find(seen.begin(), seen.end(), false) != seen.end()) return false;
  message.clear();
  return true;
}
