#pragma once
// The DLSS page's decision, shared by its two buttons.

struct Ui;

// Saves the choice ("yes" or "no") and moves on: for an installed game, a
// DLSS-only run that adds or removes the files; otherwise the Microsoft page
// when the libraries are missing, else the full build.
void ChooseDlss(Ui& ui, bool yes);
