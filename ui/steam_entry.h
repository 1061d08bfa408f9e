#pragma once
// "Ajouter à Steam": the launcher, started with --play, as a non-Steam game
// of each Steam account of this machine. Steam rewrites its list from memory
// when it closes, so nothing is written while it runs: it is asked to close
// first, then offered to start again.

#include <string>

#include "config/steam_shortcuts.h"
#include "platform/steam.h"

struct Ui;

// The entry the launcher gives Steam for itself.
SteamShortcut LauncherSteamShortcut();

// Writes the entry into every account's config/shortcuts.vdf, the file as it
// was before the launcher first added itself kept beside it
// ("shortcuts.vdf.avant-kelb2", left alone by later adds) and the new one
// put in place in one step. An account whose file cannot be read is left
// alone and named in `message`.
enum class SteamEntriesWritten {
  None,     // no account has the entry
  Partly,   // some have it, or its pictures are missing somewhere
  Wholly,   // every account has the entry and its pictures
};
SteamEntriesWritten WriteSteamEntries(const SteamInstall& steam, const SteamShortcut& shortcut, std::string& message);

// While "Fermer Steam et ajouter" waits for Steam to end.
bool SteamClosing(const Ui& ui);

// The button: adds at once while Steam is closed, else asks first
// (Ui::steam_question). Does nothing while Steam is being closed.
void AddToSteam(Ui& ui);
// "Fermer Steam et ajouter": closes Steam in the background; the page
// finishes the job once it is closed (FinishAddingToSteam). Does nothing
// while an earlier closing is still under way.
void CloseSteamThenAdd(Ui& ui);
// Called every frame of the ready page while Steam is being closed.
void FinishAddingToSteam(Ui& ui);
