#pragma once
// "JOUER": the game's configuration pointed at the user's folders, then the
// installed kelb2.exe started on its own with those folders as arguments.

struct Ui;

// Leaves the outcome in Ui::status; a disc image that has gone missing also
// sends the user back to the disc page. Returns at once: the game is not
// waited for.
void LaunchGame(Ui& ui);
