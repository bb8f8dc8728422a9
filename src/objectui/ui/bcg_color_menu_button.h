#pragma once
// The colour drop-down of the tool bar (line, fill and text colour): the
// command's picture with a strip of the current colour under it, and a
// panel of ours that drops down with a transparency slider on top, a grid
// of colours and a "Custom " cell that opens the "Colors" dialog. A pick
// sets the colour (on every button of the command) and the transparency,
// then triggers the command, whose handler reads both back; every step of a
// transparency drag is reported at once, before any command.
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <cstdint>
#include <vector>

#include "objectui/colour_drop_down.h"

class CBCGColorMenuButton;
class QWidgetAction;

// One opening's panel: the cells, laid out and painted by us.
class CColorPopupBar : public QWidget {
 public:
  struct Setup {
    std::vector<uint32_t> colours;
    uint32_t current = colours::kNoColour;
    uint32_t automatic_colour = 0;  // kept, not shown
    bool transparency = false;      // the automatic entry: the transparency slider
    QString transparency_label;     // its tool tip
    bool custom = false;
    QString custom_label;
    int columns = -1;
    uint8_t transparency_byte = 255;
  };
  CColorPopupBar(CBCGColorMenuButton* button, const Setup& setup, QWidget* parent = nullptr);

  const std::vector<colours::PopupCell>& cells() const { return cells_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  uint8_t transparency() const { return transparency_; }
  double level() const { return track_.level; }
  // The cell at a point of the panel; -1 when none.
  int CellAt(QPoint p) const;
  QString TooltipText(int cell) const;
  // What a click on a cell does (a release over it).
  void OnCellClicked(int cell);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void TrackTransparency(QPoint p);
  void DrawCell(QPainter& p, int index);
  void DrawTransparencyCell(QPainter& p, const colours::PopupCell& cell);

  QPointer<CBCGColorMenuButton> button_;
  Setup setup_;
  std::vector<colours::PopupCell> cells_;
  int columns_ = 0, rows_ = 0;
  colours::CellMetrics metrics_;
  uint8_t transparency_ = 255;
  colours::TransparencyTrack track_;
  int highlighted_ = -1;
  int pressed_ = -1;
};

// The drop-down frame: a menu that holds one panel per opening.
class CColorPopup : public QMenu {
 public:
  explicit CColorPopup(CBCGColorMenuButton* button);
  CColorPopupBar* bar() const { return bar_; }

 private:
  void Open();
  void Closed();
  CBCGColorMenuButton* button_;
  QWidgetAction* holder_ = nullptr;
  CColorPopupBar* bar_ = nullptr;
};

class CBCGColorMenuButton : public QToolButton {
  Q_OBJECT

 public:
  // The command's action (its data() is the command id) gives the picture;
  // without a palette the 20 colours of the default palette are offered.
  CBCGColorMenuButton(QAction* command, const QString& text, const std::vector<uint32_t>* palette,
                      QWidget* parent = nullptr);
  ~CBCGColorMenuButton() override;

  int command() const { return command_id_; }
  QAction* commandAction() const { return command_; }
  // The transparency slider on top of the panel (label: its tool tip).
  void SetAutomaticButton(const QString& label, uint32_t colour, bool on);
  // The "Custom " cell. It always opens the program's "Colors" dialog, so
  // colours and their transparency are picked one way everywhere;
  // use_program_dialog is kept for the callers' sake.
  void SetOtherButton(const QString& label, bool use_program_dialog, bool on);
  // With notify, the colour also goes to every other button of the command.
  void SetColor(uint32_t colorref, bool notify);
  uint32_t GetColor() const { return colour_; }
  uint8_t GetTransparency() const { return transparency_; }
  void SetTransparency(uint8_t transparency) { transparency_ = transparency; }
  void SetColumns(int columns) { columns_ = columns; }
  // Asks for a colour in the "Colors" dialog, starting at initial; true with
  // out set (and the button's colour and transparency) on OK.
  virtual bool PickCustomColor(uint32_t initial, uint32_t& out);

  // The panel for one opening of the drop-down, from the button's state.
  CColorPopupBar* MakePopup();
  CColorPopup* popup() const { return popup_; }
  // Opens the drop-down without waiting for it to close.
  void ShowDropDown();
  // Where the strip of the current colour is drawn, in the button.
  QRect ColourStripRect() const;
  // The buttons of a command, in the order they were made.
  static std::vector<CBCGColorMenuButton*> ButtonsOf(int command);

 signals:
  // Each step of a transparency drag: the command and the new transparency.
  void transparencyPicked(int command, int transparency);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  friend class CColorPopupBar;
  QAction* command_;
  int command_id_;
  CColorPopup* popup_;
  std::vector<uint32_t> palette_;
  uint32_t colour_ = colours::kNoColour;
  uint32_t automatic_colour_ = 0;
  uint8_t transparency_ = 255;
  int columns_ = -1;
  bool automatic_on_ = false, custom_on_ = false;
  QString automatic_label_, custom_label_;
};
