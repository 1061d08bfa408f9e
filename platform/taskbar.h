#pragma once
// What the launcher tells Windows while a build runs for half an hour: its
// progress on the taskbar button, that the machine must not fall asleep
// meanwhile, and, when the run ends behind other windows, a button that
// flashes until the window is looked at. These three live alone in their
// file so that a test can put a stand-in in their place at link time.

#include <windows.h>

enum class TaskbarState { None, Normal, Indeterminate, Error };

// The taskbar button's progress; `fraction` (0 to 1) is read in the Normal
// and Error states. Quietly does nothing where the shell has no taskbar.
void ShowTaskbarProgress(HWND window, TaskbarState state, double fraction);

// True: the system does not go to sleep (the display may) until the calling
// thread says false or ends.
void KeepSystemAwake(bool awake);

// Flashes the window's taskbar button until the window comes to the front.
void FlashUntilSeen(HWND window);
