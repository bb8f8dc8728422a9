#include "mainframe/frame_dialogs.h"

#include <algorithm>

#include "app/ui/about_dlg.h"
#include "app/ui/report_error_dlg.h"
#include "app/ui/translate_dlg.h"
#include "editor/ui/canvas_dlg.h"
#include "objectui/ui/loading_dlgs.h"
#include "objectui/ui/shape_dlgs.h"
#include "objectui/ui/small_dlgs.h"
#include "objectui/ui/text_dlgs.h"
#include "recorder/ui/hot_key_dlg.h"
#include "res/resources.h"

namespace {

template <class Dialog>
QWidget* MakeDialog(QWidget* parent) {
  return new Dialog(parent);
}

}  // namespace

// Dialogs that need a document, a profile or a running capture are left
// out: making them hidden would touch the user's data.
void RegisterProgramDialogResources() {
  static const DialogResource kDialogs[] = {
      {100, "about", &MakeDialog<CAboutDlg>},
      {340, "report-error", &MakeDialog<CReportErrorDlg>},
      {329, "loading-set", &MakeDialog<CLoadingSetDlg>},
      {0, "loading-bar", &MakeDialog<CLoadingBarDlg>},
      {0, "line", &MakeDialog<CLineDlg>},
      {0, "rectangle", &MakeDialog<CRectDlg>},
      {0, "ellipse", &MakeDialog<CEllipsDlg>},
      {413, "frame-label", &MakeDialog<CFrameLabelDlg>},
      {0, "paste-text", &MakeDialog<CPasteTextDlg>},
      {409, "console", &MakeDialog<CCmdDialog>},
      {0, "text", &MakeDialog<CTextDlg>},
      {0, "edit", &MakeDialog<CEditDlg>},
      {144, "hot-key", &MakeDialog<HotKeyDlg>},
  };
  for (const DialogResource& d : kDialogs) RegisterDialogResource(d);
}

void ProgramDialogs::RunCanvasDlg() {
  CCanvasDlg dlg(owner_);
  dlg.exec();
}

bool ProgramDialogs::RunTranslateDlg() {
  RegisterProgramDialogResources();
  CTranslateDlg dlg(owner_);
  dlg.exec();
  return true;
}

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
