#pragma once
// Is the kit whole, which version is it, and what has already been installed.

#include <cstdint>
#include <string>
#include <string_view>

#include "config/layout.h"

// True when the eight files the launcher cannot work without exist. Otherwise
// `message` names the first one missing, relative to the launcher's folder
// ("kit/tools/ninja/ninja.exe"); on success it is left as it was.
bool CheckKit(const Layout& layout, std::string& message);

// The last "Commit" line of kit/VERSION.txt, or "inconnue".
std::string KitVersion(const Layout& layout);

bool MsLibsPresent(const Layout& layout);
// True when an install went to its end: the install marker lists kelb2.exe
// and every file it lists has its size.
bool GameInstalled(const Layout& layout);
// True when kelb2.exe is there, whole or not: with GameInstalled false, an
// install that did not finish.
bool GameFilesPresent(const Layout& layout);
// The bytes of the files the install marker lists; 0 without a marker.
std::uint64_t InstalledGameSize(const Layout& layout);
// False when the launcher has no kit folder at all: it was downloaded alone.
bool KitFolderPresent(const Layout& layout);
bool KitHasDlss(const Layout& layout);
// True when the install marker lists NVIDIA's library and it is there.
bool DlssInstalled(const Layout& layout);

// NVIDIA's two files beside the game: listed by the install with the game's
// own, but the game runs without them.
bool IsDlssFile(std::string_view name);
