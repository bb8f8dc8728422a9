#include "mainframe/frame_dialogs.h"

#include <algorithm>

#include "app/ui/about_dlg.h"
#include "objectui/ui/loading_dlgs.h"
#include "objectui/ui/small_dlgs.h"

bool ProgramDialogs::RunAboutDlg() {
  CAboutDlg dlg(owner_);
  dlg.DoModal();
  return true;
}

int ProgramDialogs::RunLoadingSetDlg(LoadingSetData& data) {
  CLoadingSetDlg dlg(owner_);
  dlg.data.border_width = static_cast<int32_t>(std::min<uint32_t>(data.border_width, 1000));
  dlg.data.fill_colour = data.fill_colour & 0xFFFFFF;
  dlg.data.border_colour = data.border_colour & 0xFFFFFF;
  dlg.data.alpha = data.alpha != 0;
  dlg.data.percent = static_cast<int32_t>(std::min<uint32_t>(data.percent, 1000));
  if (dlg.DoModal() != platform::IDOK) return platform::IDCANCEL;
  data.border_width = static_cast<uint32_t>(dlg.data.border_width);
  data.fill_colour = dlg.data.fill_colour;
  data.border_colour = dlg.data.border_colour;
  data.alpha = dlg.data.alpha ? 1 : 0;
  data.percent = static_cast<uint32_t>(dlg.data.percent);
  return platform::IDOK;
}

int ProgramDialogs::RunDocPropertiesDlg(vistrel& movie) {
  CGrapDlg dlg(owner_, &movie);
  return dlg.DoModal();
}

void ProgramDialogs::RunConsoleDlg() {
  CCmdDialog dlg(owner_);
  dlg.DoModal();
}
