/*
 * Runs the property dialogs of inserted objects modally, each over the window that DialogParent
 * finds for the given handle. Most go through RunTyped, which lets the dialog edit a copy of the
 * caller's struct and copies it back only on OK. The button sheet and the image dialog also need
 * the movie of the active view, so they are set up on their own.
 */
#include "mainframe/object_dialogs.h"

#include <QApplication>
#include <QWidget>

#include "editor/ui/editor_pointers.h"
#include "movie/vistrel.h"
#include "items/text_objects.h"
#include "objectui/ui/action_page.h"
#include "objectui/ui/button_wizard.h"
#include "objectui/ui/colorful_note_dlg.h"
#include "objectui/ui/dim_prop_dlg.h"
#include "objectui/ui/image_dlg.h"
#include "objectui/ui/loading_dlgs.h"
#include "objectui/ui/shape_dlgs.h"
#include "objectui/ui/text_dlgs.h"

// A handle is the address of a widget's QObject part, held as a number. It is compared with the
// existing widgets instead of being cast back, so zero or a number that matches none of them gives
// owner_. The cast to QObject comes first because QWidget has two base classes, whose addresses
// can differ.
QWidget* ObjectDialogs::DialogParent(platform::WindowHandle parent) const {
  if (parent != 0)
    for (QWidget* w : QApplication::allWidgets())
      if (reinterpret_cast<platform::WindowHandle>(static_cast<QObject*>(w)) == parent) return w;
  return owner_;
}

namespace {

// Runs a dialog of the typed pattern: data in, DoModal, data out on OK.
template <class Dlg, class Data>
int RunTyped(QWidget* parent, Data& data) {
  // Dlg must be constructible from a parent widget and have a public data member and a DoModal
  // that returns the button's id. With any result but IDOK the caller's struct keeps its old
  // values.
  Dlg dlg(parent);
  dlg.data = data;
  const int result = dlg.DoModal();
  if (result == platform::IDOK) data = dlg.data;
  return result;
}

}  // namespace

int ObjectDialogs::RunRectDlg(RectDlgData& data, platform::WindowHandle parent) {
  return RunTyped<CRectDlg>(DialogParent(parent), data);
}

int ObjectDialogs::RunLineDlg(LineDlgData& data, platform::WindowHandle parent) {
  return RunTyped<CLineDlg>(DialogParent(parent), data);
}

int ObjectDialogs::RunEllipsDlg(EllipsDlgData& data, platform::WindowHandle parent) {
  return RunTyped<CEllipsDlg>(DialogParent(parent), data);
}

int ObjectDialogs::RunLoadingBarDlg(LoadingBarDlgData& data, platform::WindowHandle parent) {
  return RunTyped<CLoadingBarDlg>(DialogParent(parent), data);
}

int ObjectDialogs::RunTextDlg(TextDlgData& data, platform::WindowHandle parent) {
  return RunTyped<CTextDlg>(DialogParent(parent), data);
}

int ObjectDialogs::RunTextFieldDlg(TextFieldDlgData& data, platform::WindowHandle parent) {
  return RunTyped<CEditDlg>(DialogParent(parent), data);
}

int ObjectDialogs::RunButtonSheet(ButtonDlgData& data, platform::WindowHandle parent) {
  // The sheet is given the button itself, not a copy, so without a button the answer is that of a
  // cancelled dialog.
  if (!data.button) return platform::IDCANCEL;
  vistrel* movie = g_active_view ? g_active_view->GetMovie() : nullptr;
  CButtonSheet sheet(data.button, DialogParent(parent));
  // The action page offers the movie's text-field variables and frame labels.
  sheet.ActionPage()->SetMovie(movie);
  sheet.SetObjectStore(movie ? &movie->objects : nullptr);
  return sheet.DoModal();
}

int ObjectDialogs::RunImageDlg(ImageDlgData& data, platform::WindowHandle parent) {
  vistrel* movie = g_active_view ? g_active_view->GetMovie() : nullptr;
  // The constructor also takes the movie's objects, which RunTyped has no way to pass, so its
  // steps are repeated here. Without an active view the dialog gets null.
  CImageDlg dlg(DialogParent(parent), movie ? &movie->objects : nullptr);
  dlg.data = data;
  const int result = dlg.DoModal();
  if (result == platform::IDOK) data = dlg.data;
  return result;
}

int ObjectDialogs::RunNoteDlg(NoteDlgData& data, platform::WindowHandle parent) {
  return RunTyped<CDimPropDlg>(DialogParent(parent), data);
}

int ObjectDialogs::RunColorfulNoteDlg(ColorfulNoteDlgData& data, platform::WindowHandle parent) {
  return RunTyped<CNote2Dlg>(DialogParent(parent), data);
}
