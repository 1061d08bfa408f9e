#pragma once
// One function per wizard page, called by DrawUi for the page shown.

struct Ui;

void PageHome(Ui& ui);
void PageFolders(Ui& ui);
void PageIso(Ui& ui);
void PageDlss(Ui& ui);
void PageMicrosoft(Ui& ui);
void PageBuild(Ui& ui);
void PageUninstall(Ui& ui);
// True while the uninstall started from its page runs.
bool UninstallUnderWay(const Ui& ui);
void PageVerify(Ui& ui);
