#pragma once
// The property dialogs of the line, the rectangle and the ellipse: width
// list 1062, colour buttons 1076 "Fill color" and 1043 "Border Color" (both
// with transparency) and, for the line and the rectangle, a "Type" group of
// radio buttons from 1038 with a picture beside each. The caller sets
// `data`, runs DoModal and reads `data` back after IDOK; Cancel leaves it.
#include <QDialog>
#include <QPixmap>

#include "items/property_dialogs.h"

class CColorButton;
class CWidthCombo;
class QButtonGroup;

// The pictures beside the type radio buttons, 20 pixels wide: line types
// (plain, arrow head at the first point, heads at both ends) and corner
// kinds (square, rounded).
QPixmap LineTypePicture(int type);
QPixmap CornerTypePicture(int kind);

class ShapeDlgBase : public QDialog {
 public:
  // platform::IDOK or platform::IDCANCEL.
  int DoModal();
  virtual void LoadControls() = 0;
  virtual void SaveControls() = 0;

 protected:
  // `kinds`: the number of type radio buttons (0: no "Type" group);
  // `picture` draws the picture of each.
  ShapeDlgBase(QWidget* parent, const char* caption, int kinds, QPixmap (*picture)(int));
  void LoadShape(const ShapeDlgData& d);
  void SaveShape(ShapeDlgData& d) const;
  void LoadKind(int32_t kind);
  int32_t SavedKind() const;

  CWidthCombo* width_ = nullptr;
  CColorButton* fill_ = nullptr;
  CColorButton* line_ = nullptr;
  QButtonGroup* kinds_ = nullptr;
  int kind_count_ = 0;
};

class CLineDlg : public ShapeDlgBase {
 public:
  explicit CLineDlg(QWidget* parent);
  LineDlgData data;
  void LoadControls() override;
  void SaveControls() override;
};

class CRectDlg : public ShapeDlgBase {
 public:
  explicit CRectDlg(QWidget* parent);
  RectDlgData data;
  void LoadControls() override;
  void SaveControls() override;
};

class CEllipsDlg : public ShapeDlgBase {
 public:
  explicit CEllipsDlg(QWidget* parent);
  EllipsDlgData data;
  void LoadControls() override;
  void SaveControls() override;
};
