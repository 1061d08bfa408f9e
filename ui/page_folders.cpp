#include "ui/pages.h"
#include "ui/ui.h"
#include "ui/widgets.h"

void PageFolders(Ui& ui) { PageTitle(ui, "Où installer ?"); }
