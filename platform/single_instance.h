#pragma once
// One launcher per session: two would build into the same folders and write
// the same settings file.

// Called once at start (never by the preparation mode). True when no other
// launcher runs in this session; this process then holds the claim until it
// ends. False when one does: its window, of class `window_class`, has been
// brought to the front and, when `message` is not 0, sent that message (what
// this start came to do); this process should simply exit. `claim` names the
// session-wide object that marks a launcher as running.
bool ClaimSingleInstance(const wchar_t* claim, const wchar_t* window_class, unsigned message = 0);

// Gives the claim up before the process ends: "--play" waits for the game
// without a window, and a launcher opened meanwhile must still show itself.
void ReleaseSingleInstance();
