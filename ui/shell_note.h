#pragma once
// Files and web addresses handed to the shell, and what the page shows after:
// under Wine, Proton or a console-like mode there may be no browser or editor,
// and the shell may fail or succeed without anything appearing. The address
// or path is then there to read and copy.

#include <string>

struct Ui;

// Asks the shell to open `target` and remembers it for ShellNote.
void OpenWithShell(Ui& ui, const std::wstring& target);

// Drawn right after the button that opens `target`: nothing until it was
// asked for on this page, then the target as selectable text with "Copier",
// and a sentence saying whether the shell refused it.
void ShellNote(Ui& ui, const std::wstring& target);
