#include "ui/pages.h"
#include "ui/ui.h"
#include "ui/widgets.h"

void PageBuild(Ui& ui) { PageTitle(ui, "Construction du jeu"); }
