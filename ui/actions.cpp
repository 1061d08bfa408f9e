#include "ui/actions.h"

#include <filesystem>
#include <future>

#include "builder/builder.h"
#include "config/text.h"
#include "disc/iso_check.h"
#include "ui/ui.h"

void StartIsoCheck(Ui& ui) {
  // The task owns its path: the UI may clear or replace Ui::iso_path while
  // the check runs.
  try {
    ui.iso_future = std::async(std::launch::async,
                               [image = ui.iso_path]() { return disc::CheckIso(image); });
  } catch (...) {
    // No thread to run it (std::system_error): a refusal like any other, and
    // the launcher goes on.
    ui.iso_check = disc::IsoCheck{};
    ui.iso_check->message =
        "La vérification du disque n'a pas pu démarrer : " + ExceptionText(std::current_exception()) + ".";
  }
}

void StartBuild(Ui& ui) {
  ui.settings.iso = ui.iso_path;
  ui.builder->Start(*ui.iso_check, ui.settings);
  ui.page = Page::Build;
}
