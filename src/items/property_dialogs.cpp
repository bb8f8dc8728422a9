/*
 * Holds the installed dialog service and supplies a fallback whose dialogs all report that they
 * are missing. property_dialogs hands out one or the other, so callers need no null test. The base
 * class methods log the dialog's name through missing and return NO_DIALOG.
 */
#include "items/property_dialogs.h"

#include <atomic>

namespace {

// Not owned: the installer must keep the service alive while it is set and while one of its
// dialogs runs.
std::atomic<PropertyDialogs*> g_dialogs{nullptr};

int missing(const char* dialog) {
  platform::log_line(std::string("The property dialog ") + dialog + " is not available yet");
  return PropertyDialogs::NO_DIALOG;
}

}  // namespace

// These fallbacks leave the data untouched, so the caller's values stay as filled in. A service
// overrides the dialogs it has and inherits the rest.
int PropertyDialogs::RunRectDlg(RectDlgData&, platform::WindowHandle) { return missing("CRectDlg"); }
int PropertyDialogs::RunLineDlg(LineDlgData&, platform::WindowHandle) { return missing("CLineDlg"); }
int PropertyDialogs::RunEllipsDlg(EllipsDlgData&, platform::WindowHandle) { return missing("CEllipsDlg"); }
int PropertyDialogs::RunLoadingBarDlg(LoadingBarDlgData&, platform::WindowHandle) {
  return missing("CLoadingBarDlg");
}
int PropertyDialogs::RunSoundDlg(SoundDlgData&, platform::WindowHandle) { return missing("CSoundDlg"); }
int PropertyDialogs::RunButtonSheet(ButtonDlgData&, platform::WindowHandle) { return missing("CButtonSheet"); }
int PropertyDialogs::RunImageDlg(ImageDlgData&, platform::WindowHandle) { return missing("CImageDlg"); }
int PropertyDialogs::RunTextDlg(TextDlgData&, platform::WindowHandle) { return missing("CTextDlg"); }
int PropertyDialogs::RunTextFieldDlg(TextFieldDlgData&, platform::WindowHandle) { return missing("CEditDlg"); }
int PropertyDialogs::RunNoteDlg(NoteDlgData&, platform::WindowHandle) { return missing("CDimPropDlg"); }
int PropertyDialogs::RunColorfulNoteDlg(ColorfulNoteDlgData&, platform::WindowHandle) {
  return missing("CNote2Dlg");
}

// The swap is one atomic step, and the returned pointer lets a temporary service put the former
// one back.
PropertyDialogs* set_property_dialogs(PropertyDialogs* dialogs) { return g_dialogs.exchange(dialogs); }

PropertyDialogs& property_dialogs() {
  static PropertyDialogs none;
  PropertyDialogs* service = g_dialogs.load();
  return service ? *service : none;
}
