#pragma once
// What more than one page does: checking the chosen disc image in the
// background, and starting a full build from an accepted one.

struct Ui;

// Checks a copy of Ui::iso_path on a task of its own; Ui::iso_future follows
// it, and only the disc page collects the result. A check still running is
// waited for first, since releasing its handle joins it.
void StartIsoCheck(Ui& ui);

// Records Ui::iso_path as the settings' disc image (in memory only; the
// build saves it when it succeeds), starts the builder with the collected
// check and the settings, and shows the build page. Needs an accepted check.
void StartBuild(Ui& ui);
