/*
 * Shows the timeline's rows and turns mouse, wheel and key input into calls on the row model,
 * rows_. EnsureAttached ties the model to the active view's movie, and LayoutRows computes the row
 * rectangles for the current scale and scroll position, so both must run before a position is
 * looked up. The model answers through the Rows methods at the end, which pass changes on to the
 * view and its project. The horizontal position belongs to the strip and the vertical one to
 * scroll_top_; the scroll bars follow them.
 */
#include "editor/ui/object_tree.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QPolygon>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "app/translation.h"
#include "editor/blend_colors.h"
#include "editor/sys_colors.h"
#include "editor/ui/editor_pointers.h"
#include "editor/ui/frame_title_tip.h"
#include "editor/ui/object_tips.h"
#include "editor/ui/zor_view.h"
#include "editor/zor_project.h"
#include "items/timeline_object.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"
#include "res/commands.h"

namespace {

// Red is in the lowest byte: kHighlight is 0xFF9933, which gives red 51, green 153 and blue 255.
QColor Colour(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }
constexpr uint32_t kWindow = Rgb(255, 255, 255);
constexpr uint32_t kHighlight = Rgb(51, 153, 255);
constexpr uint32_t kDarkShadow = Rgb(105, 105, 105);
constexpr uint32_t kButtonShadow = Rgb(160, 160, 160);
constexpr uint32_t kPaper = Rgb(250, 247, 245);
constexpr uint32_t kGlyphFill = Rgb(237, 233, 223);

// At a high zoom a time can lie millions of pixels away. Limiting it to 100000 either side keeps
// the cast to int and the sums done on it within range, and is still far outside the window.
int Px(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -100000, 100000)); }
// The right and bottom of a StripRect are exclusive, while QRect's corner points are inclusive:
// left 10 and right 20 become a QRect 10 pixels wide.
QRect R(const StripRect& r) { return QRect(QPoint(Px(r.left), Px(r.top)), QPoint(Px(r.right) - 1, Px(r.bottom) - 1)); }

// The rows' pictures, drawn here: a coloured tile per kind of object.
QColor IconColour(int icon) {
  static const QColor colours[] = {
      QColor(255, 255, 255), QColor(255, 236, 140), QColor(120, 170, 230), QColor(90, 90, 90),
      QColor(90, 160, 90),   QColor(200, 110, 180), QColor(70, 70, 160),   QColor(230, 140, 60),
      QColor(100, 190, 210), QColor(160, 160, 160), QColor(180, 140, 90),  QColor(250, 170, 200)};
  // The bound must equal the length of the table above. An index outside it gives an invalid
  // QColor.
  return icon >= 0 && icon < 12 ? colours[icon] : QColor();
}

void DrawIcon(QPainter& p, int icon, int x, int y) {
  if (icon < 0) return;
  p.setPen(QColor(64, 64, 64));
  p.setBrush(IconColour(icon));
  if (icon == 0) {  // the pointer
    p.drawPolygon(QPolygon({QPoint(x + 5, y + 2), QPoint(x + 5, y + 15), QPoint(x + 8, y + 12), QPoint(x + 11, y + 16),
                            QPoint(x + 12, y + 15), QPoint(x + 10, y + 11), QPoint(x + 14, y + 11)}));
    return;
  }
  p.drawRoundedRect(x + 1, y + 2, 15, 13, 2, 2);
}

void DrawCheck(QPainter& p, int x, int y) {
  p.drawPolyline(QPolygon({QPoint(x + 1, y + 5), QPoint(x + 4, y + 8), QPoint(x + 9, y + 2)}));
}

// The point (x, y) is the middle. With s = 8 and down set, the base runs from x - 4 to x + 4 at y
// - 2 and the tip is at y + 2; otherwise the triangle points right.
QPolygon Triangle(int x, int y, int s, bool down) {
  QPolygon p;
  if (down)
    p << QPoint(x - s / 2, y - s / 4) << QPoint(x + s / 2, y - s / 4) << QPoint(x, y + s / 4);
  else
    p << QPoint(x - s / 4, y - s / 2) << QPoint(x - s / 4, y + s / 2) << QPoint(x + s / 4, y);
  return p;
}

QString Tr(const std::string& text) {
  QString s = QString::fromStdString(text);
  TranslateString(s);
  return s;
}

}  // namespace

CObjectTree::CObjectTree(QWidget* parent)
    : QWidget(parent), hbar_(new QScrollBar(Qt::Horizontal, this)), vbar_(new QScrollBar(Qt::Vertical, this)) {
  // Qt no longer clears the background, so Paint has to cover the whole widget, including the band
  // below the rows and the column of the vertical bar.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Move events are needed with no button down, for the cursor shape and the object tips.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  hbar_->hide();
  vbar_->hide();
  rows_.SetHost(this);
  g_object_tree = this;
  connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) {
    scroll_top_ = v;
    update();
  });
  // This signal comes from user actions, not from setValue, so StripChanged can move the bar
  // without scrolling the strip again. The bar counts whole seconds and the strip milliseconds.
  connect(hbar_, &QScrollBar::actionTriggered, this, [this](int action) {
    if (!strip_) return;
    int64_t left = strip_->scale().left_ms;
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: left -= 100; break;
      case QAbstractSlider::SliderSingleStepAdd: left += 100; break;
      case QAbstractSlider::SliderPageStepSub: left -= 1000; break;
      case QAbstractSlider::SliderPageStepAdd: left += 1000; break;
      case QAbstractSlider::SliderToMinimum: left -= 100; break;
      case QAbstractSlider::SliderToMaximum: left += 100; break;
      // While this signal is sent, value() still has the old number; sliderPosition() has the new
      // one. Position 7 scrolls to 7000 ms.
      case QAbstractSlider::SliderMove: left = int64_t(hbar_->sliderPosition()) * 1000; break;
      default: return;
    }
    strip_->ScrollToTime(left);
  });
}

CObjectTree::~CObjectTree() {
  // The popup has no parent widget that would delete it, so it is destroyed along with the tree.
  DestroyObjectTips();
  // Another tree may have taken the global pointer since; it must then stay.
  if (g_object_tree == this) g_object_tree = nullptr;
}

// Gives null when there is no active view or it is of another class, so callers test the result.
CZorView* CObjectTree::View() const { return dynamic_cast<CZorView*>(g_active_view); }

void CObjectTree::EnsureAttached() {
  vistrel* movie = g_active_view ? g_active_view->GetMovie() : nullptr;
  // Comparing the pointers alone is not enough, since a new movie may be allocated at the old
  // one's address. MovieChanged clears attached_ to force a new attachment.
  if (attached_ && attached_view_ == g_active_view && attached_movie_ == movie) return;
  HideObjectTip();
  // These point into the movie being left. Clearing capturing_ also makes the release of a button
  // pressed on the old rows do nothing.
  picked_frame_ = nullptr;
  context_object_ = nullptr;
  capturing_ = false;
  scroll_top_ = 0;
  attached_view_ = g_active_view;
  attached_movie_ = movie;
  attached_ = true;
  rows_.Attach(movie);
  UpdateScrollBars();
  if (strip_) strip_->update();
}

// Lets go of everything that belongs to the movie now; the rows are built again by the next
// EnsureAttached, at the latest when the widget paints.
void CObjectTree::MovieChanged() {
  attached_ = false;
  rows_.Clear();
  picked_frame_ = nullptr;
  context_object_ = nullptr;
  HideObjectTip();
  update();
}

void CObjectTree::Repaint() {
  if (attached_) {
    // Objects may have gone without the rows being told (time cuts, the
    // click sounds made again): their rows go before anything reads them.
    rows_.Sync();
    if (vistrel* m = rows_.movie()) {
      if (CObjView* tip = ObjectTipWindow(); tip && tip->object()) {
        const auto& list = m->objects.objects();
        // The tip's object may already be freed, so its address is looked for among the living
        // objects and never followed.
        if (std::none_of(list.begin(), list.end(), [&](auto& o) { return o.get() == tip->object(); }))
          HideObjectTip();
      }
      if (context_object_ && !rows_.FindRowByObject(context_object_)) context_object_ = nullptr;
    }
  }
  EnsureAttached();
  UpdateScrollBars();
  update();
}

void CObjectTree::ObjectAdded(timeline_object* object) {
  EnsureAttached();
  vistrel* m = rows_.movie();
  if (!m || !object) return;
  const auto& list = m->objects.objects();
  // An object that is not in the attached movie's list gets no row.
  if (std::none_of(list.begin(), list.end(), [&](auto& o) { return o.get() == object; })) return;
  if (ObjectRow* row = rows_.AddObjectRow(object)) {
    rows_.ReorderObjectRows();
    LayoutRows();
    EnsureRowVisible(row);
  }
  UpdateScrollBars();
  update();
}

void CObjectTree::ObjectRemoved(timeline_object* object) {
  // The tip and the menu's target drop the object before its row is removed.
  ObjectTipObjectGone(object);
  if (context_object_ == object) context_object_ = nullptr;
  rows_.RemoveObjectRow(object);
  UpdateScrollBars();
  update();
}

void CObjectTree::LayersReordered() {
  EnsureAttached();
  rows_.ReorderObjectRows();
  update();
}

void CObjectTree::SelectionChanged(timeline_object* object) {
  EnsureAttached();
  // While RowsSelect runs, the selection came from the rows themselves. Applying it to them again
  // could undo what the user just built up, so only a repaint follows.
  if (!selecting_) {
    rows_.SelectObjectRow(object);
    if (const ObjectRow* row = rows_.FindRowByObject(object)) {
      LayoutRows();
      EnsureRowVisible(row);
    }
  }
  update();
}

void CObjectTree::AddRowToSelection(timeline_object* object) {
  EnsureAttached();
  if (!selecting_ && object) {
    rows_.AddRowToSelection(object);
    if (const ObjectRow* row = rows_.FindRowByObject(object)) {
      LayoutRows();
      EnsureRowVisible(row);
    }
  }
  update();
}

void CObjectTree::StripChanged() {
  if (strip_ && hbar_->isVisible()) {
    const QSignalBlocker block(hbar_);
    // Whole seconds, rounded down: a left edge at 2500 ms sets the bar to 2.
    hbar_->setValue(int(std::min<int64_t>(strip_->scale().left_ms / 1000, INT32_MAX)));
  }
  // The horizontal bar begins at the name column's edge, which may have moved with the scale.
  PlaceScrollBars();
  update();
}

TimeScale CObjectTree::Scale() const { return strip_ ? strip_->scale() : TimeScale{}; }
int64_t CObjectTree::Playhead() const { return strip_ ? int64_t(strip_->GetPlayheadTime()) : 0; }
int CObjectTree::RowsWidth() const { return width() - (vbar_->isVisible() ? kScrollBarWidth : 0); }
// The bottom band is kept free even when the horizontal bar is hidden, because the eye and lock
// headings are drawn there.
int CObjectTree::RowsHeight() const { return std::max(0, height() - kScrollBarWidth); }

// The right end passed here is computed as in Paint, so the laid out rows and the painted ones end
// at the same pixel.
void CObjectTree::LayoutRows() {
  const TimeScale scale = Scale();
  rows_.Layout(scale, scroll_top_, rows_.RightEnd(scale, RowsWidth()));
}

void CObjectTree::PlaceScrollBars() {
  const int w = kScrollBarWidth, nc = Scale().name_column;
  vbar_->setGeometry(width() - w, 0, w, std::max(0, height() - w));
  hbar_->setGeometry(nc, height() - w, std::max(0, width() - nc - w), w);
}

void CObjectTree::UpdateScrollBars() {
  rows_.UpdateGlyphs();
  const int n = rows_.ShownCount();
  vistrel* m = rows_.movie();
  if (n == 0 || !m) {
    hbar_->hide();
  } else {
    const int page = std::max(1, (width() - Scale().name_column) / 12);
    // Halving the upper limit leaves room for the + 1 below. A movie from 500 to 91000 ms has 90
    // full seconds, so the bar runs from 0 to 91.
    const int seconds = int(std::clamp<int64_t>((int64_t(m->end_ms) - int64_t(m->start_ms)) / 1000, 0, INT32_MAX / 2));
    const QSignalBlocker block(hbar_);
    hbar_->setRange(0, seconds + 1);
    hbar_->setPageStep(page);
    hbar_->setValue(int(std::min<int64_t>(Scale().left_ms / 1000, INT32_MAX)));
    hbar_->show();
  }
  const int page = RowsHeight();
  if (n * ObjectRows::kRowHeight > page) {
    // setRange may pull the bar's old value into the new range and report it, and the connected
    // handler would then overwrite scroll_top_. Blocking the signals keeps scroll_top_ in charge
    // until it has been clamped and handed to the bar.
    const QSignalBlocker block(vbar_);
    vbar_->setRange(0, n * ObjectRows::kRowHeight - page);
    vbar_->setPageStep(page);
    vbar_->setSingleStep(ObjectRows::kRowHeight);
    scroll_top_ = std::clamp(scroll_top_, 0, vbar_->maximum());
    vbar_->setValue(scroll_top_);
    vbar_->show();
  } else {
    // With all rows fitting, a leftover offset would hide the first rows and leave no bar to bring
    // them back.
    scroll_top_ = 0;
    vbar_->hide();
  }
  PlaceScrollBars();
}

void CObjectTree::EnsureRowVisible(const ObjectRow* row) {
  if (!row || !vbar_->isVisible()) return;
  // Finds the row's top as if nothing were scrolled; hidden rows take no room.
  int y = 0;
  for (auto& r : rows_.rows()) {
    if (r.get() == row) break;
    if (!r->hidden()) y += ObjectRows::kRowHeight;
  }
  // The row's top edge decides. A row out of view is put at the top of the area, or as near to it
  // as the end of the bar allows; the bar's signal then asks for the repaint.
  if (y < scroll_top_ || y >= scroll_top_ + height() - kScrollBarWidth) {
    scroll_top_ = std::min(y, vbar_->maximum());
    vbar_->setValue(scroll_top_);
  }
}

// A positive dy shows later rows. Both ends are clamped, so callers need not check the limits.
void CObjectTree::ScrollRowsBy(int dy) {
  if (!vbar_->isVisible()) return;
  scroll_top_ = std::clamp(scroll_top_ + dy, 0, vbar_->maximum());
  vbar_->setValue(scroll_top_);
  update();
}

void CObjectTree::resizeEvent(QResizeEvent*) {
  UpdateScrollBars();
}

QImage CObjectTree::Picture() {
  QImage image(size(), QImage::Format_RGB32);
  QPainter p(&image);
  Paint(p);
  return image;
}

void CObjectTree::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Paint(p);
}

void CObjectTree::Paint(QPainter& p) {
  EnsureAttached();
  const TimeScale scale = Scale();
  const int nc = scale.name_column, w = kScrollBarWidth;
  const int area_w = RowsWidth(), area_h = RowsHeight();
  // The band at the bottom with the eye and lock headings.
  // (The whole width: where the scroll bars lie they cover it.)
  p.fillRect(QRect(0, height() - w, width(), w), Colour(kButtonFaceColour));
  if (vbar_->isVisible()) p.fillRect(QRect(width() - w, 0, w, height()), Colour(kButtonFaceColour));
  {
    // The headings share their columns with the rows' boxes: the eye belongs to the visible boxes
    // at nc - 42, the lock to the lock boxes at nc - 21.
    const int y = height() - w;
    p.setPen(Colour(kDarkShadow));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(nc - 44 + 2, y + 4, 13, 8));
    p.setBrush(Colour(kDarkShadow));
    p.drawEllipse(QRect(nc - 44 + 6, y + 6, 4, 4));
    p.setBrush(QColor(220, 180, 60));
    p.drawRect(nc - 23 + 3, y + 7, 10, 7);
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, anticlockwise from the right, so this is the
    // upper half of the ellipse: the lock's shackle.
    p.drawArc(QRect(nc - 23 + 5, y + 2, 6, 9), 0, 180 * 16);
  }
  // The rows, drawn into their own picture.
  QImage area(std::max(1, area_w), std::max(1, area_h), QImage::Format_RGB32);
  // The picture is at least one pixel each way, since a painter cannot work on a null image. Its
  // edges also cut off rows that are half scrolled out, so they never reach the band below.
  area.fill(Colour(kWindow));
  {
    QPainter a(&area);
    a.setFont(font());
    LayoutRows();
    // Each paint that still finds the frames busy asks for another one, so the row fills in by
    // itself. With the tree as the timer's context, nothing fires after it is destroyed.
    if (rows_.frames_busy()) QTimer::singleShot(100, this, [this] { update(); });
    const int64_t right = rows_.RightEnd(scale, area_w);
    for (auto& r : rows_.rows()) {
      if (r->hidden() || r->rect.bottom < 0 || r->rect.top > area_h) continue;
      PaintRow(a, *r, right);
    }
    // PaintRow leaves its clip set when it returns early for want of a movie.
    a.setClipping(false);
    a.setPen(Colour(Darken(kButtonFaceColour, 70)));
    a.drawLine(nc, 0, nc, area_h);
    // The strip's range selection over the rows, inverted.
    if (strip_ && strip_->selection().exists) {
      const int band_right = width() - w;
      // Both ends are held between the name column and the right edge. With nc = 200, a selection
      // from x = 150 to 260 inverts 200 to 260, and one wholly outside shrinks to nothing and is
      // skipped.
      int64_t x1 = std::clamp<int64_t>(scale.XOf(strip_->selection().start), nc, band_right);
      int64_t x2 = std::clamp<int64_t>(scale.XOf(strip_->selection().end), nc, band_right);
      // The selection's start may lie after its end.
      if (x1 > x2) std::swap(x1, x2);
      if (x1 != x2) {
        // This mode flips the pixels already there and ignores the brush, so the black below has
        // no effect on the result.
        a.setCompositionMode(QPainter::RasterOp_NotDestination);
        a.fillRect(QRect(Px(x1), 0, std::max(1, Px(x2 - x1)), area_h), Qt::black);
        a.setCompositionMode(QPainter::CompositionMode_SourceOver);
      }
    }
  }
  p.drawImage(0, 0, area);
  // The play-head: one inverted pixel wide.
  const int64_t x = scale.XOf(Playhead());
  if (rows_.movie() && x >= nc + 4 && x < area_w) {
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.fillRect(QRect(Px(x), 0, 1, std::max(0, area_h - 2)), Qt::black);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
}

// Paints in layers: background and frame, group glyph, icon and name, boxes, and last the bar area
// under a clip. It relies on the rectangle LayoutRows gave the row, and right is the end shared by
// the rows.
void CObjectTree::PaintRow(QPainter& p, const ObjectRow& row, int64_t right) {
  const TimeScale scale = Scale();
  const int nc = scale.name_column;
  const int y = Px(row.rect.top), r = Px(right);
  const QColor background = Colour(BlendColors(kWindow, 0, 95));
  const QColor line = Colour(BlendColors(kDarkShadow, kPaper, 70));
  const bool in_group = row.kind == kObjectRow || row.kind == kSoundRow;
  // While the strip has a range selection, selected rows look like the others, so the inverted
  // band is the only highlight.
  const bool selected_look = row.selected && !(strip_ && strip_->selection().exists);
  p.setClipping(false);
  if (!selected_look) {
    p.fillRect(QRect(0, y, r, 22), background);
    p.setPen(line);
    p.drawLine(r - 1, y, r - 1, y + 21);
    if (in_group) {
      // Glyphs 11, 12 and 16 end the group's column, so their bottom line starts at 0. For the
      // others it starts at 19, which leaves the column on the left open towards the next row of
      // the group.
      const int from = (row.glyph == 11 || row.glyph == 12 || row.glyph == 16) ? 0 : 19;
      p.drawLine(from, y + 21, r, y + 21);
      p.drawLine(19, y + 21, 19, y - 1);
    } else {
      p.drawLine(0, y + 21, r, y + 21);
    }
  } else {
    const QColor h = Colour(kHighlight);
    const QColor fill = Colour(BlendColors(kButtonFaceColour, BlendColors(kHighlight, kWindow, 50), 30));
    if (in_group) {
      p.fillRect(QRect(0, y, 19, 22), background);
      p.fillRect(QRect(19, y, std::max(0, r - 19), 22), fill);
      if (row.glyph == 11 || row.glyph == 12 || row.glyph == 16) {
        p.setPen(line);
        p.drawLine(0, y + 21, 19, y + 21);
      }
      p.setPen(h);
      p.setBrush(Qt::NoBrush);
      p.drawRect(19, y - 1, std::max(0, r - 19 - 1), 23);
    } else {
      p.fillRect(QRect(0, y, r, 22), fill);
      p.setPen(h);
      p.setBrush(Qt::NoBrush);
      p.drawRect(0, y - 1, std::max(0, r - 1), 23);
    }
  }
  // The group's glyph (a triangle on the head, tree lines below it).
  if (in_group) {
    p.setPen(Colour(kDarkShadow));
    p.setBrush(Colour(kGlyphFill));
    const int mid = y + 11;
    // A triangle pointing right for 11 and 16, down for 15. Rows below the head get a branch: for
    // 13 the vertical line runs on to the next row, for 12 it stops at the middle.
    if (row.glyph == 11 || row.glyph == 16) p.drawPolygon(Triangle(8, mid, 8, false));
    else if (row.glyph == 15) p.drawPolygon(Triangle(8, mid, 8, true));
    else if (row.glyph == 12 || row.glyph == 13) {
      p.setPen(Colour(kButtonShadow));
      p.drawLine(8, y, 8, row.glyph == 12 ? mid : y + 21);
      p.drawLine(8, mid, 13, mid);
    }
  }
  DrawIcon(p, row.icon, 24, y + 2);
  // The name in the text colour: the grey of the lines made every row look
  // disabled. The rows' background is a fixed light one, so a palette whose
  // text is light (a dark desktop theme) gives way to black.
  QColor text = palette().color(QPalette::Text);
  if (qGray(text.rgb()) > 128) text = Qt::black;
  p.setPen(text);
  const QFontMetrics fm = p.fontMetrics();
  // drawText wants the baseline, so the ascent is added to the centred top: a font 16 high with an
  // ascent of 13 is drawn at y + 3 + 13.
  p.drawText(48, y + (22 - fm.height()) / 2 + fm.ascent(), Tr(row.label));
  // The boxes.
  p.setBrush(Qt::NoBrush);
  // The mouse row takes its state from the movie's track, other rows from their object. A row with
  // neither keeps both false.
  bool locked = false, visible = false;
  if (vistrel* m = rows_.movie()) {
    if (row.kind == kMouseRow) {
      locked = m->track.locked != 0;
      visible = m->track.show_pointer != 0;
    } else if (row.object) {
      locked = row.object->locked != 0;
      visible = row.object->visible != 0;
    }
  }
  // An empty rectangle means the row has no such box. The rectangle is used only for this test;
  // the drawing keeps to fixed columns counted from nc.
  if (row.lock_box.right > row.lock_box.left) {
    p.drawRect(nc - 21, y + 4, 13, 13);
    if (locked) DrawCheck(p, nc - 19, y + 6);
  }
  if (row.visible_box.right > row.visible_box.left) {
    p.drawRect(nc - 42, y + 4, 13, 13);
    if (visible) DrawCheck(p, nc - 40, y + 6);
  }
  // The bar area.
  p.setClipRect(QRect(nc, y, std::max(0, r - nc), 22));
  vistrel* m = rows_.movie();
  if (!m) return;
  switch (row.kind) {
    case kObjectRow: {
      // Objects store times that include the movie's start, while the scale counts from 0: with a
      // start of 1000 ms, an object at 3500 is placed at 2500. The cast comes before the
      // subtraction so that the result can be negative.
      const int64_t s = int64_t(m->start_ms);
      const ObjectBarGeometry g =
          LayoutObjectBar(scale, int64_t(row.object->start_ms) - s, int64_t(row.object->end_ms) - s, y);
      p.setPen(QColor(127, 127, 0));
      p.setBrush(QColor(255, 255, 64));
      // A one pixel pen makes drawRect cover one pixel more than the rectangle each way, so it is
      // shrunk to keep the outline inside the bar.
      p.drawRect(R(g.bar).adjusted(0, 0, -1, -1));
      break;
    }
    case kMouseRow: {
      // Held while the points are drawn, so the list cannot change under the loop.
      ConstTrackLock track(&m->track.record);
      p.setPen(Qt::black);
      const bool moves_only = MouseRowMovesOnly();
      for (const track_point& pt : track->points) {
        const RowMarkerGeometry g = LayoutRowMarker(scale, int64_t(pt.time_ms) - int64_t(m->start_ms), y);
        // The marker's middle is 3 pixels right of its hit area's left edge. Points outside the
        // bar area are left out here, which also guarantees that the plain cast to int below fits.
        if (g.hit.left + 3 < nc || g.hit.left + 3 > r) continue;
        if (moves_only && pt.kind != TRACK_MOVE) {
          // Green keys, black hidden-pointer points, red clicks.
          const QColor mark = pt.kind == TRACK_KEY ? QColor(0, 255, 0) : pt.kind == TRACK_HIDDEN ? Qt::black : QColor(255, 0, 0);
          const int mx = int(g.hit.left) + 3;
          p.fillRect(QRect(mx - 2, y + 9, 5, 5), mark);
          continue;
        }
        QColor fill = Qt::white;
        if (pt.kind == 3) fill = QColor(0, 255, 0);
        else if (pt.kind == 1) fill = QColor(0, 0, 255);
        else if (pt.kind == 2) fill = QColor(255, 0, 0);
        p.setBrush(fill);
        p.drawRect(R(g.box).adjusted(0, 0, -1, -1));
      }
      break;
    }
    case kGraphicsRow: {
      ConstFrameLock lists(&m->frame_lists, std::try_to_lock);
      // Waiting for the lock would hold up the window, so the row stays without markers for this
      // paint.
      if (!lists.owns_lock()) break;  // still being checked: painted once Layout finds them free
      for (const auto& f : lists->frames) {
        const RowMarkerGeometry g = LayoutRowMarker(scale, int64_t(f->time_ms) - int64_t(m->start_ms), y);
        // The 8 pixels of margin keep markers that are only partly inside; the clip cuts off the
        // rest.
        if (g.hit.left + 3 < nc - 8 || g.hit.left + 3 > r + 8) continue;
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(R(g.box).adjusted(0, 0, -1, -1));
        // A frame whose count is 0 gets a red cross over its marker.
        if (f->count == 0) {
          const int x = Px(g.hit.left + 3);
          p.setPen(QPen(Qt::red, 2));
          p.drawLine(x - 6, y + 6, x + 4, y + 16);
          p.drawLine(x + 4, y + 6, x - 6, y + 16);
        }
      }
      break;
    }
    case kSoundRow: {
      const auto points = rows_.Waveform(row, scale, r);
      QColor pen = row.object && row.object->locked ? QColor(0, 0, 64) : QColor(0, 64, 0);
      if (row.drag_look) pen = Qt::white;
      p.setPen(pen);
      // Starting at 1 joins each point to the one before it, so an empty list or a single point
      // draws nothing.
      for (size_t i = 1; i < points.size(); ++i)
        p.drawLine(Px(points[i - 1].first), Px(points[i - 1].second), Px(points[i].first), Px(points[i].second));
      break;
    }
  }
  p.setClipping(false);
}

void CObjectTree::UpdateCursor(const QPoint& at) {
  // The cursor chosen at the start of a drag stays, even when the mouse strays over other rows.
  if (rows_.dragging()) return;
  const ObjectRow* row = nullptr;
  const RowHit* hit = rows_.HitAt(at.x(), at.y(), &row);
  ObjectRow* under = rows_.RowAt(at.x(), at.y());
  // The whole stretch of a sound counts as draggable sideways, not just its marked hit areas.
  const bool over_sound = under && under->kind == kSoundRow && under->sound && at.x() >= under->sound_left &&
                          at.x() <= under->sound_right;
  if (over_sound || (hit && hit->resize)) {
    setCursor(Qt::SizeHorCursor);
    HideObjectTip();
  } else if (hit) {
    setCursor(Qt::SizeAllCursor);
  } else {
    unsetCursor();
  }
}

void CObjectTree::mouseMoveEvent(QMouseEvent* e) {
  EnsureAttached();
  const QPoint at = e->position().toPoint();
  // Hovering is enough to get the keyboard focus, so the page keys work without a click.
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  LayoutRows();
  vistrel* m = rows_.movie();
  if (m && !rows_.dragging()) {
    ObjectRow* row = rows_.RowAt(at.x(), at.y());
    const ObjectRow* hit_row = nullptr;
    const RowHit* hit = rows_.HitAt(at.x(), at.y(), &hit_row);
    if (row && row->kind == kObjectRow && row->object && !(hit && hit->resize)) {
      // The strip's time starts at 0, so the movie's start is added before comparing with the
      // object. For an object from 3000 to 5000, a play-head at 4000 shows no tip and one at 6000
      // does.
      const int64_t now = int64_t(m->start_ms) + Playhead();
      if (now < int64_t(row->object->start_ms) || now > int64_t(row->object->end_ms)) {
        const QPoint g = mapToGlobal(at);
        const QRect hot(mapToGlobal(QPoint(Px(row->rect.left), Px(row->rect.top))),
                        QSize(Px(row->rect.right - row->rect.left), ObjectRows::kRowHeight));
        // Called at each move over the row; the popup itself ignores repeats for the same object.
        // The hot area spans the full row, in screen coordinates, since the popup is a window of
        // its own.
        ShowObjectTip(g.x(), g.y(), row->object, hot);
      }
    }
  }
  if (rows_.dragging()) {
    const std::vector<ObjectRow*> changed = rows_.DragTo(at.x());
    for (ObjectRow* r : changed)
      if (r->kind == kObjectRow || r->kind == kSoundRow) HideObjectTip();
    // Moves that change no row cost no repaint of the view.
    if (!changed.empty()) {
      if (CZorView* v = View()) v->Repaint();
      update();
    }
  }
  UpdateCursor(at);
}

void CObjectTree::mousePressEvent(QMouseEvent* e) {
  EnsureAttached();
  if (e->button() != Qt::LeftButton || !g_active_view) return;
  const QPoint at = e->position().toPoint();
  LayoutRows();
  const ObjectRows::Press press = rows_.ButtonDown(at.x(), at.y(), e->modifiers() & Qt::ControlModifier);
  // After kFrameSwitched the release has nothing left to do, so it is not waited for.
  capturing_ = press != ObjectRows::Press::kFrameSwitched;
  // Opening or closing a group changes how many rows are shown, and with it the range of the
  // vertical bar.
  if (press == ObjectRows::Press::kGroup) UpdateScrollBars();
  if (rows_.dragging()) HideObjectTip();
  update();
}

void CObjectTree::mouseReleaseEvent(QMouseEvent* e) {
  // Also drops the second release of a double click, since mouseDoubleClickEvent does not set
  // capturing_.
  if (e->button() != Qt::LeftButton || !capturing_) return;
  capturing_ = false;
  const QPoint at = e->position().toPoint();
  rows_.ButtonUp(at.x(), at.y(), e->modifiers() & Qt::ControlModifier);
  update();
}

void CObjectTree::mouseDoubleClickEvent(QMouseEvent* e) {
  EnsureAttached();
  const QPoint at = e->position().toPoint();
  LayoutRows();
  ObjectRow* row = rows_.RowAt(at.x(), at.y());
  vistrel* m = rows_.movie();
  if (!row || row->kind != kObjectRow || !row->object || !m || !strip_) return;
  // The strip's time of the object's start; an object that begins before the movie does goes to 0.
  const int64_t t = std::max<int64_t>(0, int64_t(row->object->start_ms) - int64_t(m->start_ms));
  strip_->ScrollToTime(t);
  strip_->SetPlayheadTime(t, true);
}

void CObjectTree::contextMenuEvent(QContextMenuEvent* e) {
  EnsureAttached();
  LayoutRows();
  // Cleared first, so a menu opened over empty space does not act on the target of the previous
  // one.
  picked_frame_ = nullptr;
  context_object_ = nullptr;
  const ObjectRows::ContextPick pick = rows_.PickForMenu(e->pos().x(), e->pos().y());
  int menu = cmd::kEditMenu;
  if (pick.hit) {
    context_object_ = pick.hit->object;
    picked_frame_ = pick.hit->frame;
    if (pick.row->kind == kGraphicsRow) menu = cmd::kViewRectMenu;
  }
  update();
  if (g_main_frame) g_main_frame->ShowPopupMenu(menu, e->globalPos().x(), e->globalPos().y());
}

void CObjectTree::wheelEvent(QWheelEvent* e) {
  const int delta = e->angleDelta().y();
  if (delta == 0) return;
  if (e->modifiers() & Qt::ControlModifier) {
    // Only the sign of the delta counts: each wheel event moves the strip by half a second,
    // earlier when turned down and later when turned up.
    if (strip_) strip_->ScrollToTime(int64_t(strip_->scale().left_ms) + (delta < 0 ? -500 : 500));
    return;
  }
  ScrollRowsBy(delta < 0 ? ObjectRows::kRowHeight : -ObjectRows::kRowHeight);
}

void CObjectTree::keyPressEvent(QKeyEvent* e) {
  if (e->key() != Qt::Key_PageUp && e->key() != Qt::Key_PageDown) {
    // Other keys go to the base class, which leaves them for the parent widget to handle.
    QWidget::keyPressEvent(e);
    return;
  }
  EnsureAttached();
  if (const ObjectRow* row = rows_.SelectNeighbour(e->key() == Qt::Key_PageDown)) EnsureRowVisible(row);
  update();
}

void CObjectTree::MixAudioLayers() {
  EnsureAttached();
  CZorView* v = View();
  if (!v || !v->GetMovie() || !v->project()) return;
  timeline_object* mixed = nullptr;
  // The result decides what follows: both failures show a message and leave the view alone, while
  // kMixed brings the new sound's row into view and repaints.
  const ObjectRows::MixResult result = rows_.MixAudioLayers(v->project()->edit(), v->GetViewMode(), &mixed);
  if (result == ObjectRows::MixResult::kNoFreeName) {
    platform::show_message(TranslateText("There is no free name for the mixed sound (mix0.wav to mix998.wav are taken)."));
  } else if (result == ObjectRows::MixResult::kNotWritten) {
    platform::show_message(TranslateText("The mixed sound cannot be written."));
  }
  if (result == ObjectRows::MixResult::kMixed) {
    if (const ObjectRow* row = rows_.FindRowByObject(mixed)) {
      LayoutRows();
      EnsureRowVisible(row);
    }
    v->Repaint();
  }
  UpdateScrollBars();
  update();
}

// --- what the rows ask of the view

void CObjectTree::RowsModified() {
  if (g_active_view) g_active_view->SetModified(1);
}

void CObjectTree::RowsFramesChanged() {
  if (CZorView* v = View()) v->FramesChanged();
}

void CObjectTree::RowsObjectShown(timeline_object* object) {
  if (CZorView* v = View()) {
    // The object is invalidated first, so the repaint that follows takes up its changed state.
    v->InvalidateObject(object);
    v->Repaint();
  }
}

// The pointer is part of what the view draws, so the view repaints; locking the track, below, only
// marks the movie as modified.
void CObjectTree::RowsShowPointer(bool) {
  RowsModified();
  if (g_active_view) g_active_view->Repaint();
}

void CObjectTree::RowsLockTrack(bool) { RowsModified(); }

void CObjectTree::RowsSelect(timeline_object* object, bool add) {
  CZorView* v = View();
  if (!v) return;
  // Set for as long as the editor is changed, so that SelectionChanged and AddRowToSelection leave
  // the rows as they are if they are called meanwhile. It must be reset before the function ends,
  // or the rows would stop following the editor.
  selecting_ = true;
  ObjectEditor& edit = v->project()->edit();
  if (add) {
    edit.AddToMultiSelection(object);
  } else {
    // A plain click replaces the whole selection, so the earlier multiple selection goes first.
    edit.ClearMultiSelection();
    edit.SelectObject(object);
  }
  selecting_ = false;
  v->Repaint();
}

void CObjectTree::RowsTimesChanged(MovieTimes before) {
  // The earlier times are recorded only if the editor works on the very movie the rows show;
  // otherwise they are dropped.
  if (CZorView* v = View(); v && v->project() && v->project()->edit().movie_is(rows_.movie()))
    v->project()->edit().RecordTimes(std::move(before));
}

// A drag can alter the times that the scroll ranges are made from. They are brought up to date
// once here, not at each mouse move.
void CObjectTree::RowsDragEnded() {
  if (CZorView* v = View()) {
    v->UpdateScrollSizes();
    v->Repaint();
  }
  UpdateScrollBars();
}
