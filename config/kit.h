#pragma once
// Is the kit whole, which version is it, and what has already been installed.

#include <string>

#include "config/layout.h"

// True when the eight files the launcher cannot work without exist. Otherwise
// `message` names the first one missing, relative to the launcher's folder
// ("kit/tools/ninja/ninja.exe"); on success it is left as it was.
bool CheckKit(const Layout& layout, std::string& message);

// The last "Commit" line of kit/VERSION.txt, or "inconnue".
std::string KitVersion(const Layout& layout);

bool MsLibsPresent(const Layout& layout);
bool GameInstalled(const Layout& layout);
bool KitHasDlss(const Layout& layout);
bool DlssInstalled(const Layout& layout);
