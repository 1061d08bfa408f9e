#include "ui/pages.h"
#include "ui/ui.h"
#include "ui/widgets.h"

void PageIso(Ui& ui) { PageTitle(ui, "Ton exemplaire de Kelb 2"); }
