#include "ui/dlss_choice.h"

#include "config/settings.h"
#include "ui/actions.h"
#include "ui/ui.h"

void ChooseDlss(Ui& ui, bool yes) {
  ui.settings.dlss = yes ? DlssChoice::Yes : DlssChoice::No;
  SaveSettings(ui.settings, ui.layout.settings_file);
  // With the choice made, the way on from the disc no longer stops here.
  if (ui.build.dlss_only) {
    StartDlssOnlyRun(ui, yes);
  } else {
    ContinueAfterDisc(ui);
  }
}
