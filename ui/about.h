#pragma once
// "À propos": a small button on the title line and the window it opens —
// the launcher's version and its kit's, the project's address, and the
// third-party licences (LICENCES-TIERS.txt, the same text) in a read-only
// view that scrolls with the mouse, the keyboard and the pad.

struct Ui;

// Drawn on the title line, right after the title: the button at the right
// edge, then, while Ui::about_open, the window above the page.
void AboutButton(Ui& ui);
