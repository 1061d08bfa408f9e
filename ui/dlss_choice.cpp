#include "ui/dlss_choice.h"

#include "builder/builder.h"
#include "config/kit.h"
#include "config/settings.h"
#include "ui/actions.h"
#include "ui/ui.h"

void ChooseDlss(Ui& ui, bool yes) {
  ui.settings.dlss = yes ? "yes" : "no";
  SaveSettings(ui.settings, ui.layout.settings_file);
  if (ui.dlss_only) {
    ui.build_results_taken = false;
    ui.builder->StartDlssOnly(ui.settings);
    ui.page = Page::Build;
  } else if (!MsLibsPresent(ui.layout)) {
    ui.page = Page::Microsoft;
  } else {
    StartBuild(ui);
  }
}
