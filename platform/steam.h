#pragma once
// The Steam client on this machine, as far as adding a non-Steam game needs
// it: where it is, its accounts, whether it runs, and asking it to close.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "config/steam_shortcuts.h"

struct SteamInstall {
  std::filesystem::path folder;                  // empty when Steam is not installed
  std::vector<std::filesystem::path> accounts;   // userdata/<account id>, each an account that has logged in here
};

// From the registry (HKCU\Software\Valve\Steam, SteamPath); the accounts are
// userdata's folders named by a number.
SteamInstall FindSteam();

// The client's process id while it runs (the registry's ActiveProcess, and
// that process alive); 0 when it does not.
std::uint32_t RunningSteam();

// Asks the client to close ("steam.exe -shutdown") and waits up to
// `seconds` for its process to end; true once it has.
bool CloseSteam(const SteamInstall& steam, std::uint32_t process_id, double seconds);

// Starts the client again, on its own.
bool StartSteam(const SteamInstall& steam);

// Where Steam looks for `art` of the non-Steam game `id` in an account's
// folder: config/grid/<id><suffix>.png.
std::filesystem::path SteamArtworkFile(const std::filesystem::path& account, std::uint32_t id, const SteamArtwork& art);
