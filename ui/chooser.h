#pragma once
// The launcher's own file and folder chooser, drawn in its look and driven by
// the pad as easily as by the keyboard and the mouse: in a handheld's Game
// Mode a native dialog may open behind the launcher, without pad support, or
// not at all. A folder is read once as it is entered, never per frame and
// never recursively.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/places.h"

struct Ui;

// What the chooser is choosing, hence what choosing does; None: it is closed.
enum class ChooserTarget { None, DiscImage, GameFolder, CacheFolder };

struct Chooser {
  ChooserTarget target = ChooserTarget::None;
  std::vector<Place> places;         // asked when it opens
  std::filesystem::path linux_root;  // what ShownPath needs to show Linux folders by their Linux names
  std::filesystem::path folder;      // the folder shown; empty: the places
  FolderListing listing;             // read when `folder` was entered
  std::vector<std::size_t> shown;    // the entries of `listing` the filter lets through, in order
  bool all_files = false;            // the disc image chooser shows every file, not only images
  int focus_row = -1;                // the row to give the focus to on the next frame; -1: none
  bool focus_action = false;         // ... or, without rows, the first button
  int current_row = 0;               // the row that had the focus last
  bool naming = false;               // "Nouveau dossier" asks for a name
  bool name_needs_focus = false;
  std::array<char, 256> new_name{};  // UTF-8
  std::string message;               // what the last action led to, when it failed
};

// In Game Mode, or while the pad is the last thing used, the pages open the
// built-in chooser instead of a native dialog.
bool UseBuiltInChooser(const Ui& ui);

// Called by DrawUi before the page: whether the pad, or the keyboard and the
// mouse, were used last (Ui::pad_last_used).
void NoteInputDevice(Ui& ui);

// Opens the chooser on its places for `target`.
void OpenChooser(Ui& ui, ChooserTarget target);

// The chooser in place of the page, while Ui::chooser is open.
void DrawChooser(Ui& ui);


// "05/03/2024 14:07"; empty when the listing had no date.
std::string FormatDate(const LocalTime& time);
