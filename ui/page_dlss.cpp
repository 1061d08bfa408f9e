#include "ui/pages.h"
#include "ui/ui.h"
#include "ui/widgets.h"

void PageDlss(Ui& ui) { PageTitle(ui, "NVIDIA DLSS (facultatif)"); }
