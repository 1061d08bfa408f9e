#pragma once
// "JOUER": the game's configuration pointed at the user's folders, then the
// installed kelb2.exe started on its own with those folders as arguments.

#include <filesystem>
#include <string>
#include <vector>

struct Ui;

// Leaves the outcome in Ui::status; a disc image that has gone missing also
// sends the user back to the disc page. Returns at once: the game is not
// waited for.
void LaunchGame(Ui& ui);

// Starts args[0] with the whole list as its command line, in `working_dir`,
// with its own window and the launcher's environment. True when the process
// was created; it is neither waited for nor tracked.
bool StartGameProcess(const std::vector<std::wstring>& args, const std::filesystem::path& working_dir);
