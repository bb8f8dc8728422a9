#pragma once
// "Modified dim background dialog": the note style editor. It shows a
// style's skin at full size with its body and arrow rectangles drawn over
// it; the author clicks corners and depths onto the picture or types the
// numbers, re-cuts the pictures ("&Reload") and writes the .dim file
// ("&Save", which says so when the file cannot be written).
#include <QDialog>
#include <QImage>
#include <QWidget>

#include <functional>

#include "objectui/note_style_editor.h"

class QLineEdit;
class QListWidget;
class QPushButton;

// The drawing area: the skin and the outlines; a left-button release is a
// click of the editor.
class SkinView : public QWidget {
 public:
  SkinView(NoteStyleEditor* editor, QWidget* parent);
  void SetSkin(QImage skin);
  const QImage& skin() const { return skin_; }
  std::function<void(int x, int y)> on_click;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  NoteStyleEditor* editor_;
  QImage skin_;
};

class CModifDim2 : public QDialog {
 public:
  explicit CModifDim2(QWidget* parent);

  int DoModal();
  // Fills the style list from the loaded styles (once; DoModal calls it).
  void LoadControls();

  NoteStyleEditor& editor() { return editor_; }
  QListWidget* style_list = nullptr;    // 1069
  QLineEdit *name = nullptr, *image_name = nullptr;  // 1005, 1007
  SkinView* view = nullptr;             // 1284
  QPushButton* body_buttons[2] = {};    // 1043 "0", 1091 "1"
  // b0 b1 t0 t1 l0 l1 r0 r1
  QPushButton* arrow_buttons[8] = {};
  QLineEdit* body_edits[3] = {};        // 1288 bg0, 1287 bg1, 1290 Text off
  QLineEdit* arrow_edits[4] = {};       // 1285 arrow, 1223 arrowPlace, 1006 arrowMode, 1292 arrowPos
  QPushButton *modif = nullptr, *reload = nullptr, *save = nullptr, *add_new = nullptr;

  void OnModif();
  void OnReload();
  void OnSave();

 private:
  void OnStyleSelected(int row);
  void OnClick(int x, int y);
  void ShowBodyFields();
  void ShowArrowFields();
  void UpdateCursor();

  NoteStyleEditor editor_;
  bool loaded_ = false;
};
