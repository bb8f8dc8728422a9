#pragma once
// The program's property dialogs as the inserted objects ask for them
// (items/property_dialogs.h): one function per dialog, each to run its
// dialog of the user interface modally over the dialog's struct, on top of
// the window the object names. The main frame installs it for its lifetime.
// A dialog that is not built yet is left to the interface, which logs it
// and answers NO_DIALOG, so the object stays as it was.
#include "items/property_dialogs.h"

class QWidget;

class ObjectDialogs final : public PropertyDialogs {
 public:
  // Dialogs open over `owner` when the handle they are given names no
  // window of the program.
  explicit ObjectDialogs(QWidget* owner) : owner_(owner) {}

  // The window of a handle: one of the program's widgets whose handle it
  // is, else the owner. A handle is never used as an address unchecked.
  QWidget* DialogParent(platform::WindowHandle parent) const;

  int RunRectDlg(RectDlgData& data, platform::WindowHandle parent) override;
  int RunLineDlg(LineDlgData& data, platform::WindowHandle parent) override;
  int RunEllipsDlg(EllipsDlgData& data, platform::WindowHandle parent) override;
  int RunLoadingBarDlg(LoadingBarDlgData& data, platform::WindowHandle parent) override;
  // Over the pictures of the active view's movie.
  int RunImageDlg(ImageDlgData& data, platform::WindowHandle parent) override;
  int RunButtonSheet(ButtonDlgData& data, platform::WindowHandle parent) override;
  int RunTextDlg(TextDlgData& data, platform::WindowHandle parent) override;
  int RunTextFieldDlg(TextFieldDlgData& data, platform::WindowHandle parent) override;
  // CSoundDlg over the active project (object_dialogs_sound.cpp).
  int RunSoundDlg(SoundDlgData& data, platform::WindowHandle parent) override;
  int RunNoteDlg(NoteDlgData& data, platform::WindowHandle parent) override;
  int RunColorfulNoteDlg(ColorfulNoteDlgData& data, platform::WindowHandle parent) override;

 private:
  QWidget* owner_;
};
