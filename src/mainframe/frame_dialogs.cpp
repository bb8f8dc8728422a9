#include "mainframe/frame_dialogs.h"

#include "app/ui/about_dlg.h"

bool ProgramDialogs::RunAboutDlg() {
  CAboutDlg dlg(owner_);
  dlg.DoModal();
  return true;
}
