/*
 * Paints the timeline's ruler strip and turns the mouse into play-head moves, time ranges and
 * marker drags. A left press picks a mode in drag_, moves follow it and the release finishes it.
 * Edits of the event list take the movie from the active view and end in MarkChanged, which flags
 * the view as modified, lays out the markers again and repaints strip and rows. The play-head is
 * atomic because SetPlayheadTime may run on another thread; its scrolling and painting are queued
 * to the widget's own thread. The container widgets at the end stack the strip above the rows and
 * link the two by plain pointers.
 */
#include "editor/ui/frame_title_tip.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QThread>

#include "app/translation.h"
#include "editor/blend_colors.h"
#include "editor/sys_colors.h"
#include "editor/ui/editor_pointers.h"
#include "editor/ui/object_tree.h"
#include "editor/ui/zor_view.h"
#include "items/event_object.h"
#include "items/property_dialogs.h"
#include "movie/vistrel.h"
#include "objectui/ui/action_page.h"
#include "objectui/ui/small_dlgs.h"
#include "platform/message_service.h"
#include "res/commands.h"

namespace {

// COLORREF (0x00BBGGRR) to a Qt colour.
QColor Colour(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// Packs red into the low byte, the order Colour unpacks: Rgb(250, 247, 245) is 0x00F5F7FA.
constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }
constexpr uint32_t kDarkShadow = Rgb(105, 105, 105);
constexpr uint32_t kPaper = Rgb(250, 247, 245);
constexpr uint32_t kButtonFill = Rgb(247, 243, 233);

// A triangle of size s at (x, y), pointing down or right.
QPolygon Triangle(int x, int y, int s, bool down) {
  // The base is s wide and the height s / 2, centred on the point: size 8 at (8, 12) pointing down
  // gives (4, 10), (12, 10) and (8, 14).
  QPolygon p;
  if (down)
    p << QPoint(x - s / 2, y - s / 4) << QPoint(x + s / 2, y - s / 4) << QPoint(x, y + s / 4);
  else
    p << QPoint(x - s / 4, y - s / 2) << QPoint(x - s / 4, y + s / 2) << QPoint(x + s / 4, y);
  return p;
}

// Coordinates outside what a widget can show are clamped before Qt sees them.
int Px(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -100000, 100000)); }

// The cursors that show what a press would take: the name column's edge,
// the play-head's grip, a marker (as over the rows' dragged points).
Qt::CursorShape ZoneCursor(StripZone zone) {
  switch (zone) {
    case StripZone::kBoundary: return Qt::SplitHCursor;
    case StripZone::kGrip: return Qt::SizeHorCursor;
    case StripZone::kMarker: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

CFrameTitleTip::CFrameTitleTip(QWidget* parent) : QWidget(parent) {
  QString title = QStringLiteral("Time line");
  TranslateString(title);
  setWindowTitle(title);
  setFixedHeight(kHeight);
  // Without tracking, Qt sends moves only while a button is down, and the hover cursor in
  // mouseMoveEvent would not change.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A later strip takes the pointer over, which is why the destructor clears it only when it still
  // names this strip.
  g_time_strip = this;
  run_action_sheet = [this](event_object& event) {
    CActionSheet sheet(this);
    sheet.SetEventObject(&event);
    sheet.SetMovie(Movie());
    return sheet.DoModal();
  };
  run_label_dialog = [this](std::string& label, const vistrel& movie) {
    CFrameLabelDlg dlg(this);
    dlg.label = label;
    dlg.events = &movie.events;
    const int result = dlg.DoModal();
    // Cancel leaves the caller's label as it was.
    if (result == platform::IDOK) label = dlg.label;
    return result;
  };
}

void CFrameTitleTip::Changed() {
  update();
  if (rows_) rows_->StripChanged();
}

void CFrameTitleTip::ClearTimeSelection() {
  // An anchor without a range also counts as something to clear; with neither, the repaint is
  // spared.
  if (!selection_.exists && !selection_.anchor_set) return;
  selection_ = StripSelection();
  Changed();
}

bool CFrameTitleTip::GetTimeSelection(uint32_t& a, uint32_t& b) const {
  if (!selection_.exists) return false;
  // The ends are limited to 32 bits but not sorted here. When there is no range, a and b keep the
  // caller's values.
  a = static_cast<uint32_t>(std::clamp<int64_t>(selection_.start, 0, UINT32_MAX));
  b = static_cast<uint32_t>(std::clamp<int64_t>(selection_.end, 0, UINT32_MAX));
  return true;
}

namespace {
// Events carry absolute times while the play-head counts from the movie start: start 5000 and
// play-head 1200 give 6200. The sum is made in 64 bits so that it stops at UINT32_MAX instead of
// wrapping.
uint32_t AtPlayhead(const vistrel& movie, uint32_t playhead) {
  return static_cast<uint32_t>(std::min<int64_t>(int64_t(movie.start_ms) + playhead, UINT32_MAX));
}
}  // namespace

void CFrameTitleTip::InsertAction() {
  vistrel* movie = Movie();
  if (!movie || !run_action_sheet) return;
  auto event = std::make_unique<event_object>();
  event->kind = EVENT_ACTIONS;
  // Leaving here discards the new event, which the movie has not seen yet.
  if (run_action_sheet(*event) != PropertyDialogs::WIZARD_FINISH || event->actions.empty()) return;
  // The movie may have gone while the wizard was open.
  if (Movie() != movie) return;
  // The play-head is read after the wizard closes, so a move made meanwhile decides where the
  // event goes.
  event->time_ms = AtPlayhead(*movie, playhead_.load());
  ::ReinsertEvent(*movie, std::move(event));
  MarkChanged();
}

void CFrameTitleTip::ModifyAction() {
  vistrel* movie = Movie();
  if (!movie || !run_action_sheet) return;
  event_object* found = FindEventAtPlayhead(*movie, playhead_.load());
  if (!found) return;
  // The wizard edits a copy, so anything but Finish leaves the movie's event untouched.
  std::unique_ptr<event_object> copy = found->clone();
  if (!copy) return;
  if (run_action_sheet(*copy) != PropertyDialogs::WIZARD_FINISH) return;
  // The event is looked for again: the list may have changed meanwhile.
  if (Movie() != movie) return;
  // The search compares addresses without reading through found, which may have been deleted while
  // the wizard ran. Only after a match is found used again.
  auto it = std::find_if(movie->events.begin(), movie->events.end(), [&](auto& e) { return e.get() == found; });
  if (it == movie->events.end()) return;
  copy->kind = found->kind;
  if (copy->actions.empty()) {
    movie->events.erase(it);
  } else {
    // Keeping the old time lets the copy take over the same slot without going through
    // ReinsertEvent.
    copy->time_ms = found->time_ms;
    *it = std::move(copy);
  }
  MarkChanged();
}

void CFrameTitleTip::InsertFrameLabel() {
  vistrel* movie = Movie();
  if (!movie || !run_label_dialog) return;
  std::string label;
  if (run_label_dialog(label, *movie) != platform::IDOK || Movie() != movie) return;
  auto event = std::make_unique<event_object>();
  event->kind = EVENT_FRAME_LABEL;
  event->name = label;
  event->time_ms = AtPlayhead(*movie, playhead_.load());
  ::ReinsertEvent(*movie, std::move(event));
  MarkChanged();
}

void CFrameTitleTip::RenameFrameLabel() {
  vistrel* movie = Movie();
  if (!movie || !run_label_dialog) return;
  event_object* found = FindEventAtPlayhead(*movie, playhead_.load());
  // The event at the play-head may be of another kind, such as an action list, which has no label
  // to rename here.
  if (!found || found->kind != EVENT_FRAME_LABEL) return;
  std::string label = found->name;
  if (run_label_dialog(label, *movie) != platform::IDOK || Movie() != movie) return;
  // The dialog ran its own event loop, so the event is found again by address before it is written
  // to.
  for (auto& e : movie->events)
    if (e.get() == found) {
      e->name = label;
      MarkChanged();
      return;
    }
}

CFrameTitleTip::~CFrameTitleTip() {
  if (g_time_strip == this) g_time_strip = nullptr;
}

// Asked for afresh at each use rather than stored, since the active view can change or close;
// callers must handle null.
vistrel* CFrameTitleTip::Movie() const { return g_active_view ? g_active_view->GetMovie() : nullptr; }

void CFrameTitleTip::MarkChanged() {
  if (g_active_view) g_active_view->SetModified(1);
  RefreshMarkers();
  Changed();
}

bool CFrameTitleTip::EventAtPlayhead() const {
  const vistrel* movie = Movie();
  return movie && FindEventAtPlayhead(*movie, playhead_.load()) != nullptr;
}

void CFrameTitleTip::InsertStopFlagAt(int64_t absolute) {
  vistrel* movie = Movie();
  if (!movie) return;
  if (absolute < 0) absolute = int64_t(movie->start_ms) + playhead_.load();
  ::InsertStopFlag(*movie, static_cast<uint32_t>(std::min<int64_t>(absolute, UINT32_MAX)));
  MarkChanged();
}

void CFrameTitleTip::DeleteFlag() {
  vistrel* movie = Movie();
  // The view is marked as modified only when a flag was really deleted.
  if (movie && DeleteFlagAtPlayhead(*movie, playhead_.load())) MarkChanged();
}

void CFrameTitleTip::RemoveAllFlags() {
  vistrel* movie = Movie();
  if (!movie) return;
  ::RemoveAllFlags(*movie);
  MarkChanged();
}

void CFrameTitleTip::SetPlayheadTime(int64_t ms, bool notify_view) {
  // The cap is the largest multiple of 100 that fits 32 bits, 4294967200, so the cast below cannot
  // overflow at the top.
  const int64_t t = std::min<int64_t>(SnapPlayhead(ms), UINT32_MAX - UINT32_MAX % 100);
  playhead_.store(static_cast<uint32_t>(t));
  // The preview thread moves the play-head too: the time is stored at once,
  // scrolling, the view and painting follow on the user-interface thread.
  if (QThread::currentThread() != thread()) {
    // The call runs again on the widget's thread with the time already snapped. Since this is its
    // context object, Qt drops the call if the strip is destroyed first.
    QMetaObject::invokeMethod(this, [this, t, notify_view] { SetPlayheadTime(t, notify_view); }, Qt::QueuedConnection);
    return;
  }
  // An empty result means the play-head is in view and the left edge stays.
  if (auto left = ScrollForPlayhead(scale_, t, UsableRight())) {
    ScrollToTime(*left);
    // Ending the drag is also a signal: mouseMoveEvent sees that drag_ changed, knows the strip
    // scrolled and resumes the drag from the new position.
    if (drag_ == kPlayhead) drag_ = kNone;
  }
  // The cast limits this to a CZorView; other active views are not told. Pass false to move the
  // play-head without calling back into the view.
  if (notify_view)
    if (auto* view = dynamic_cast<CZorView*>(g_active_view)) view->SetCurrentTime(static_cast<uint32_t>(t));
  Changed();
}

void CFrameTitleTip::ScrollToTime(int64_t ms) {
  // The scale must change before the markers are laid out, because their x positions are computed
  // from it.
  scale_.left_ms = SnapLeftTime(ms);
  RefreshMarkers();
  Changed();
}

void CFrameTitleTip::RefreshMarkers() {
  const vistrel* movie = Movie();
  markers_ = movie ? LayoutMarkers(scale_, *movie, 0, width()) : std::vector<MarkerHit>{};
}

QImage CFrameTitleTip::Picture() {
  QImage image(size(), QImage::Format_RGB32);
  QPainter p(&image);
  Paint(p);
  return image;
}

void CFrameTitleTip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Paint(p);
}

// Painting also refreshes state the mouse code reads: title_width_ and markers_. The order of
// drawing matters, as the two inverting passes at the end act on what is already there.
void CFrameTitleTip::Paint(QPainter& p) {
  const int w = width(), h = height(), mid = h / 2;
  const QColor line = Colour(Darken(kButtonFaceColour, 70));
  p.fillRect(rect(), Colour(BlendColors(kButtonFaceColour, kPaper, 30)));
  // The title button and the title.
  p.setPen(Colour(kDarkShadow));
  p.setBrush(Colour(kButtonFill));
  p.drawPolygon(Triangle(8, mid, 8, true));
  p.setPen(Colour(BlendColors(kDarkShadow, kPaper, 70)));
  const QString title = windowTitle();
  // Measured with the painter's font and used later to tell clicks on the title from clicks on the
  // scale; it is 0 until the first paint.
  title_width_ = p.fontMetrics().horizontalAdvance(title);
  p.drawText(16, 5 + p.fontMetrics().ascent(), title);
  p.setPen(line);
  p.drawLine(0, h - 1, w, h - 1);

  // The scale.
  const int nc = scale_.name_column;
  p.drawLine(nc, 0, nc, h);
  for (const TimeTick& tick : LayoutTicks(scale_, w)) {
    const int x = Px(tick.x);
    p.drawLine(x, 0, x, 3);
    p.drawLine(x, h - 3, x, h);
    if (tick.labelled) {
      const QString label = QStringLiteral("%1 s").arg(tick.seconds);
      // Centres the text on a 12-pixel cell that begins at the tick: a label 20 pixels wide starts
      // at x - 4.
      p.drawText(x + (12 - p.fontMetrics().horizontalAdvance(label)) / 2, 5 + p.fontMetrics().ascent(), label);
    }
  }
  // The last 16 pixels form the menu button; mouseReleaseEvent tests for the same width.
  p.drawLine(w - 16, 0, w - 16, h);
  p.setPen(Colour(kDarkShadow));
  p.setBrush(Colour(kButtonFill));
  p.drawPolygon(Triangle(w - 8, mid, 8, true));

  // Stop flags, then action lists ("a") and frame labels ("o").
  RefreshMarkers();
  for (const MarkerHit& m : markers_) {
    const int x = Px(m.x);
    if (m.kind == MarkerHit::kStopFlag) {
      p.setPen(Qt::red);
      p.setBrush(Qt::red);
      p.drawPolygon(Triangle(x, 8, 8, true));
    } else {
      p.setPen(Qt::black);
      if (m.event_kind == EVENT_FRAME_LABEL)
        p.drawText(x - 3, p.fontMetrics().ascent(), QStringLiteral("o"));
      else
        p.drawText(x - 2, 8 + p.fontMetrics().ascent(), QStringLiteral("a"));
    }
  }

  // The selection band, inverted.
  if (selection_.exists) {
    const int right = w - kScrollBarWidth;
    // Both ends are held between the name column and the rows' scroll bar. A range wholly off one
    // side collapses to a == b and draws nothing.
    int64_t a = std::clamp<int64_t>(scale_.XOf(selection_.start), nc, right);
    int64_t b = std::clamp<int64_t>(scale_.XOf(selection_.end), nc, right);
    if (a > b) std::swap(a, b);
    if (a != b) {
      // This mode flips the pixels below whatever the fill colour, so ticks and markers stay
      // readable. Normal drawing must be restored afterwards.
      p.setCompositionMode(QPainter::RasterOp_NotDestination);
      p.fillRect(QRect(Px(a), 0, Px(b - a), h), Qt::black);
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
  }

  // The play-head: 5 pixels wide, inverting what is under it.
  const int64_t x = scale_.XOf(playhead_.load());
  // From nc + 4 on, the bar's left edge at x - 2 stays clear of the name column's line.
  if (x >= nc + 4 && x < w) {
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.fillRect(QRect(Px(x) - 2, 0, 5, h), Qt::black);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
}

void CFrameTitleTip::mousePressEvent(QMouseEvent* e) {
  const int x = e->position().toPoint().x(), y = e->position().toPoint().y();
  if (e->button() == Qt::RightButton) {
    // Inverts the scale: x at name_column + 6 gives left_ms, and kTickSpacing pixels further right
    // gives 100 ms more. The play-head moves on the press so that the menu opened on release acts
    // at the clicked time.
    SetPlayheadTime((int64_t(x) - scale_.name_column - 6) * 100 / TimeScale::kTickSpacing + scale_.left_ms, true);
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  // The event list may have changed since the last paint, and the hit tests below need current
  // positions.
  RefreshMarkers();
  const StripZone zone = ZoneAt(scale_, playhead_.load(), markers_, title_width_, width(), x, y);
  setCursor(ZoneCursor(zone));
  switch (zone) {
    case StripZone::kBoundary:
      drag_ = kBoundary;
      return;
    case StripZone::kGrip:
      drag_ = kPlayhead;
      return;
    default:
      break;
  }
  if (selection_.exists) {
    // Only the range is hidden; the anchor stays for FinishClick to use on release.
    selection_.exists = false;
    Changed();
  }
  if (const MarkerHit* hit = MarkerAt(markers_, x, y)) {
    drag_ = kMarker;
    // Kept by value because markers_ is rebuilt by later refreshes while the drag lasts.
    dragged_ = *hit;
    return;
  }
  drag_ = kRange;
  // The range starts empty and exists stays false until the mouse moves, so a plain click selects
  // nothing.
  selection_.start = selection_.end = scale_.RangeStartTime(x);
}

void CFrameTitleTip::mouseMoveEvent(QMouseEvent* e) {
  const int x = e->position().toPoint().x(), y = e->position().toPoint().y();
  switch (drag_) {
    case kNone: {
      RefreshMarkers();
      const Qt::CursorShape shape = ZoneCursor(ZoneAt(scale_, playhead_.load(), markers_, title_width_, width(), x, y));
      // Set only on a change, as this runs for every hover move.
      if (cursor().shape() != shape) setCursor(shape);
      break;
    }
    case kBoundary:
      // Leaves 100 pixels for the scale: a strip 640 wide allows at most 540. On a very narrow
      // strip the minimum column width wins, since max is applied last.
      scale_.name_column = std::max(TimeScale::kNameColumn, std::min(x, width() - 100));
      RefreshMarkers();
      Changed();
      break;
    case kPlayhead:
      SetPlayheadTime(scale_.ClickTime(x), true);
      if (drag_ != kPlayhead) {
        // The strip scrolled under the mouse: the drag goes on from the
        // play-head's new place, the pointer put back onto its grip.
        drag_ = kPlayhead;
        const int64_t head = scale_.XOf(playhead_.load());
        // The half of the scale the mouse was in picks the side: right of the middle the pointer
        // goes 6 pixels right of the play-head, otherwise 6 pixels left.
        const int middle = (scale_.name_column + UsableRight()) / 2;
        QCursor::setPos(mapToGlobal(QPoint(Px(head + (x > middle ? 6 : -6)), y)));
      }
      break;
    case kRange: {
      // Without a movie the drag still moves the play-head but creates no range.
      if (Movie()) selection_.exists = true;
      selection_.end = scale_.RangeEndTime(x);
      // The play-head follows the range's end; the view only when the
      // strip has to scroll.
      playhead_.store(static_cast<uint32_t>(std::min<int64_t>(selection_.end, UINT32_MAX)));
      if (auto left = ScrollForPlayhead(scale_, selection_.end, UsableRight())) {
        ScrollToTime(*left);
        if (auto* view = dynamic_cast<CZorView*>(g_active_view)) view->SetCurrentTime(playhead_.load());
        // As for the play-head: the pointer goes with the range's end, so
        // the next move carries on from where the end now shows.
        const int64_t head = scale_.XOf(playhead_.load());
        const int middle = (scale_.name_column + UsableRight()) / 2;
        QCursor::setPos(mapToGlobal(QPoint(Px(head + (x > middle ? 6 : -6)), y)));
      }
      Changed();
      break;
    }
    // A marker being dragged does not follow the mouse; it moves once, on release.
    default:
      break;
  }
}

void CFrameTitleTip::ShowFlagMenu(QPoint at) {
  if (!g_main_frame) return;
  const QPoint global = mapToGlobal(at);
  g_main_frame->ShowPopupMenu(cmd::kMarkerMenu, global.x(), global.y());
}

void CFrameTitleTip::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    ShowFlagMenu(e->position().toPoint());
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  const int x = e->position().toPoint().x();
  const int drag = drag_;
  // Cleared before the work starts, so every return below leaves no drag active.
  drag_ = kNone;
  switch (drag) {
    case kBoundary:
      return;
    case kPlayhead:
      SetPlayheadTime(scale_.ClickTime(x), true);
      return;
    case kMarker:
      // A list changed under the drag (an undo, a command) drops the drag.
      if (vistrel* movie = Movie(); movie && MoveMarker(*movie, dragged_, scale_.DropTime(x))) MarkChanged();
      return;
    default:
      break;
  }
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  // FinishClick stands first so that it runs even when a range exists; swapped, the short circuit
  // would skip it.
  if (selection_.FinishClick(ctrl, SnapPlayhead(scale_.ClickTime(x))) || selection_.exists) Changed();
  if (x > 0 && x < title_width_ + 16) return;  // the title button: the pane does not collapse
  if (x > scale_.name_column && x < width() - 16) {
    // After a range drag the play-head lands on the range's end, after a click on the clicked
    // time.
    SetPlayheadTime(selection_.exists ? selection_.end : scale_.ClickTime(x), true);
  } else if (x >= width() - 16) {
    selection_.start = selection_.end = 0;
    // Opens the menu just below the button's triangle, which is drawn at width() - 8.
    ShowFlagMenu(QPoint(width() - 8, height()));
  }
  Changed();
}

CTimeLineView::CTimeLineView(QWidget* parent)
    : QWidget(parent), strip_(new CFrameTitleTip(this)), rows_(new CObjectTree(this)) {
  // Each side holds a plain pointer to the other: the strip reports its changes to the rows, and
  // the rows read the strip.
  strip_->SetRows(rows_);
  rows_->SetStrip(strip_);
  setMinimumSize(320, 120);
}

CTimeLineView::~CTimeLineView() {
  // The rows first: they read the strip.
  strip_->SetRows(nullptr);
  // The strip's pointer is already null, so a later Changed cannot reach the deleted rows. The
  // strip itself remains a child and goes with QWidget's destructor.
  delete rows_;
  rows_ = nullptr;
}

CDockTimeline::CDockTimeline(QWidget* parent) : QWidget(parent), view_(new CTimeLineView(this)) {
  setObjectName(QStringLiteral("121"));
}

// Inset by one pixel on each side so the view does not cover the frame painted below; the sizes
// stop at 0 when the dock is tiny.
void CDockTimeline::resizeEvent(QResizeEvent*) { view_->setGeometry(1, 1, std::max(0, width() - 2), std::max(0, height() - 2)); }

void CDockTimeline::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(Colour(Darken(kButtonFaceColour, 70)));
  p.setBrush(Qt::NoBrush);
  // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's size, so a dock
  // 200 wide needs 199 for its right edge to show.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CTimeLineView::resizeEvent(QResizeEvent*) {
  strip_->setGeometry(0, 0, width(), CFrameTitleTip::kHeight);
  // The rows take what the fixed-height strip leaves: a view 120 high gives them 96.
  rows_->setGeometry(0, CFrameTitleTip::kHeight, width(), std::max(0, height() - CFrameTitleTip::kHeight));
}
