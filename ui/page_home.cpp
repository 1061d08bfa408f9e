#include "ui/pages.h"
#include "ui/ui.h"
#include "ui/widgets.h"

void PageHome(Ui& ui) { PageTitle(ui, "Prêt à jouer"); }
