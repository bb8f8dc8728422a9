#pragma once
// The program's "Colors" dialog: the chosen ("New") colour above the
// starting ("Current") one, and two pages, "Standard" (a honeycomb of
// colours and a row of greys) and "Custom" (a hue-saturation field, a
// luminance bar and number fields for hue, saturation, luminance, red,
// green, blue and alpha). The caller reads back the colour and the alpha.
// The display is always true colour: results are plain red-green-blue.
#include <QDialog>

#include <cstdint>

class ColorPickerCtrl;
class MoreColorsDlg;
class QSpinBox;
class QTabWidget;

// "Standard".
class CColorPage1 : public QWidget {
 public:
  explicit CColorPage1(MoreColorsDlg* dialog);
  ColorPickerCtrl* hex = nullptr;   // 16974
  ColorPickerCtrl* grey = nullptr;  // 16972

 private:
  void OnHexChanged();
  void OnGreyChanged();
  MoreColorsDlg* dialog_;
};

// "Custom".
class CColorPage2 : public QWidget {
 public:
  explicit CColorPage2(MoreColorsDlg* dialog);
  // The number fields and both controls from red, green, blue and alpha.
  void SetValues(int red, int green, int blue, int alpha);
  ColorPickerCtrl* field = nullptr;  // 16662
  ColorPickerCtrl* lum = nullptr;    // 16973
  QSpinBox *hue = nullptr, *sat = nullptr, *lum_value = nullptr;  // 16969, 16968, 16967
  QSpinBox *red = nullptr, *green = nullptr, *blue = nullptr;     // 16964, 16965, 16966
  QSpinBox* alpha = nullptr;                                      // 16970

 private:
  void OnRgbaTyped();
  void OnHlsTyped();
  void OnLumBar();
  void OnField();
  // Writes the number fields without their change handlers running.
  void ShowHls(double h, double l, double s);
  void ShowRgb(uint32_t colorref);
  MoreColorsDlg* dialog_;
  bool initialised_ = false;
  bool updating_ = false;
};

class MoreColorsDlg : public QDialog {
 public:
  // `flags` is kept for the callers' sake and not used.
  MoreColorsDlg(uint32_t initial_colour, uint32_t flags, QWidget* parent);

  // Replaces the Current colour before DoModal. Colours are taken as plain
  // RGB (a drop-down's "none chosen" opens as white).
  void SetCurrentColor(uint32_t colorref) { current_colour_ = colorref & 0xFFFFFF; }
  uint32_t GetCurrentColor() const { return current_colour_; }
  // The chosen colour (COLORREF): the result after IDOK.
  uint32_t GetColor() const { return new_colour_; }
  // Opacity 0-255, set before DoModal and read after IDOK.
  int alpha = 255;

  // platform::IDOK or platform::IDCANCEL.
  int DoModal();
  // Sets the controls from the colours and the alpha; DoModal and the first
  // showing call it, once.
  void OnInitDialog();

  void SetNewColor(uint32_t colorref);
  void SelectStandardColor(int red, int green, int blue);
  void SetCustomValues(int red, int green, int blue, int alpha);

  CColorPage1* StandardPage() const { return standard_; }
  CColorPage2* CustomPage() const { return custom_; }
  ColorPickerCtrl* Preview() const { return preview_; }
  QTabWidget* Sheet() const { return sheet_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  uint32_t current_colour_;
  uint32_t new_colour_;
  ColorPickerCtrl* preview_ = nullptr;  // 16662
  QTabWidget* sheet_ = nullptr;
  CColorPage1* standard_ = nullptr;
  CColorPage2* custom_ = nullptr;
  bool initialised_ = false;
};
