#pragma once
// One ruler beside the editing view: a band with a tick every 10 pixels, a
// longer one every 50, a full line and a number every 100, scrolled with
// the view, and a thin guide line that follows the mouse. The project
// window sets the scroll origin and the guide position and asks for
// drawing. The scale is kept in a picture of its own and the guide is
// inverted over it, so drawing the guide twice takes it away again.
#include <QImage>
#include <QWidget>

class RulerWnd : public QWidget {
 public:
  // Control id of both rulers.
  static constexpr int kControlId = 123;

  RulerWnd(QWidget* parent, bool horizontal);

  bool horizontal() const { return horizontal_; }
  int guide_position() const { return guide_; }
  int scroll_origin() const { return origin_; }
  void set_guide_position(int pos) { guide_ = pos; }
  void set_scroll_origin(int origin) { origin_ = origin; }

  // Paints the band, ticks and numbers of the whole ruler into the picture.
  void DrawScale(QImage& picture) const;
  // Inverts the guide line in the picture.
  void DrawGuide(QImage& picture) const;
  // The ruler as it shows now: the scale with the guide over it.
  QImage Picture() const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  bool horizontal_;
  int guide_ = 0;
  int origin_ = 0;
};
