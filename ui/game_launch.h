#pragma once
// "JOUER": the game's configuration pointed at the user's folders, then the
// installed kelb2.exe started on its own with those folders as arguments.

#include <string>
#include <vector>

struct Ui;

// Leaves the outcome in Ui::status; a disc image that has gone missing also
// sends the user back to the disc page. Returns at once: the game is not
// waited for. True when the game was started.
bool LaunchGame(Ui& ui);

// "--play" while this launcher is open (a shortcut, Steam): the game as
// "JOUER" starts it when the ready page shows and nothing is under way;
// otherwise the page says what to do first. `busy`: work under way.
void PlayFromAnotherStart(Ui& ui, bool busy);

// While the game started by LaunchGame runs: true. Once it has ended, the
// launcher may show itself again; a game that crashed leaves a line saying
// how. Waits at most `milliseconds`.
bool FollowGame(Ui& ui, unsigned milliseconds);

// "Kelb2Recomp.exe --play", what every shortcut and the Steam entry start:
// with the settings, the layout and the first page already settled, the game
// as "JOUER" starts it, and true: the launcher then has nothing to show, and
// only waits for the game (FollowGame) before it ends.
// False when it cannot, with Ui::page on the page that fixes it and the
// reason in Ui::status. `extra`: whatever followed "--play" on the command
// line; none of it ever reaches the game.
bool PlayWithoutWindow(Ui& ui, const std::vector<std::wstring>& extra);
