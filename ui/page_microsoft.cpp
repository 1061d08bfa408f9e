#include "ui/pages.h"
#include "ui/ui.h"
#include "ui/widgets.h"

void PageMicrosoft(Ui& ui) { PageTitle(ui, "Bibliothèques Microsoft"); }
