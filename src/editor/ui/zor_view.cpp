/*
 * Shows one recorded movie in a scrolling view and passes mouse, keys and commands to the project
 * and its ObjectEditor, which hold the edited state. The picture is composed in buffer_, back to
 * front: page background, recorded frame, objects, overlays, then the pointer. Changes go through
 * Recompose, which only sets compose_needed_; the next paintEvent composes once and copies the
 * buffer to the window. While the preview plays, a timer either composes at once or just moves the
 * pointer over saved pixels. The strip, tree and main frame are reached through global pointers
 * that may be null.
 */
#include "editor/ui/zor_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "app/translation.h"
#include "editor/sys_colors.h"
#include "editor/ui/editor_pointers.h"
#include "editor/ui/frame_title_tip.h"
#include "editor/zor_project.h"
#include "imaging/dib.h"
#include "imaging/vector_canvas.h"
#include "items/shape_objects.h"
#include "movie/mouse_track.h"
#include "movie/pointer_drawing.h"
#include "movie/vistrel.h"
#include "objectui/ui/small_dlgs.h"
#include "platform/app_folder.h"
#include "platform/message_service.h"
#include "platform/qrect_convert.h"

namespace {

// The back buffer reaches this far beyond the viewport each way.
constexpr int kBufferSlack = 24;
// Mouse-track marks: points within this time after the event in force, and
// at most this many of them.
constexpr uint32_t kMarksAhead = 125;
constexpr size_t kMaxMarks = 512;
// The preview's timer: sounds start within this of their time; the picture
// moves in 100 ms steps.
constexpr int kPreviewTickMs = 10;

// The lowest byte is red and the third is blue: 0x800000, used for the crop sizes, gives blue 128,
// a navy.
QColor FromColorref(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QRect ToQRect(const platform::Rect& r) { return platform::to_qrect(r); }

// Each channel times percent / 100, integer division.
QColor Shade(uint32_t colorref, int percent) {
  return QColor(int(colorref & 0xFF) * percent / 100, int((colorref >> 8) & 0xFF) * percent / 100,
                int((colorref >> 16) & 0xFF) * percent / 100);
}

// The control-bar preview pictures, by kind: resource, left and right piece.
struct BarPieces {
  // The left and right widths are kept at their own size along the bar; ten columns after the left
  // piece are stretched between them.
  int resource, left, right;
};
// Entry 0 only fills the place of "no bar", so a movie's control_bar_kind indexes the table
// directly. DrawControlBar lets through 1 to 3 alone before it does so.
constexpr BarPieces kBarPieces[4] = {{0, 0, 0}, {334, 216, 88}, {335, 223, 94}, {406, 250, 110}};

QImage LoadBarPicture(int kind) {
  const BarPieces& b = kBarPieces[kind];
  QImage picture(QString::fromStdString(
      (platform::GetAppFolder() / "ui" / ("controlbar" + std::to_string(b.resource) + ".png")).string()));
  // A picture too narrow for its left piece and the ten stretched columns counts as missing. The
  // plain substitute has the full width, for kind 1 that is 216 + 10 + 88 = 314 pixels, so the
  // piece arithmetic works on it unchanged.
  if (picture.isNull() || picture.width() < b.left + 10 || picture.height() < 1) {
    // Without the program's pictures the bar still takes its place.
    picture = QImage(b.left + 10 + b.right, ViewGeometry::kBarHeight, QImage::Format_RGB32);
    picture.fill(QColor(96, 96, 96));
  }
  return picture;
}

}  // namespace

// The project is kept as a plain pointer and must not be null: its editor is used already in the
// initialiser list. It also has to outlive the view, because the destructor calls it to take the
// listener away again.
CZorView::CZorView(ZorProject* project, QWidget* parent)
    : QAbstractScrollArea(parent),
      project_(project),
      remover_(std::make_unique<EditorObjectRemover>(project->edit())),
      clock_(&SystemPreviewClock()),
      sound_(&EnginePreviewSound()) {
  preview_timer_ = new QTimer(this);
  // Qt's default timer type may shift its ticks to save wake-ups; the precise type keeps the ten
  // millisecond step that sound starts depend on.
  preview_timer_->setTimerType(Qt::PreciseTimer);
  preview_timer_->setInterval(kPreviewTickMs);
  connect(preview_timer_, &QTimer::timeout, this, [this] { PreviewTick(); });
  setObjectName(QStringLiteral("121"));
  setFrameShape(QFrame::NoFrame);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves arrive without a button held, which the ruler guides and the cursor shape need.
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  project_->edit().SetListener(this);
  UpdateScrollSizes();
  // A group's Properties edits the child under the mouse in the active view.
  static std::once_flag group_source;
  // The source is one for the whole program, so the first view installs it for the rest. It looks
  // up g_active_view when called and captures no view, so it stays usable after the view that
  // installed it is gone.
  std::call_once(group_source, [] {
    set_group_edit_view_source(
        []() -> std::optional<GroupEditView> { return g_active_view ? g_active_view->GroupEditViewNow() : std::nullopt; });
  });
  // Kept as a replaceable callback so that Paste does not depend on the dialog itself. The choice
  // is written back whichever button closed the dialog; Paste checks the result before it uses it.
  ask_paste_target = [this](int32_t& choice) {
    CPasteTextDlg dlg(this);
    const int result = dlg.DoModal();
    choice = dlg.choice;
    return result;
  };
}

// The time handed out is absolute: the movie's start plus the play-head, as objects' start_ms and
// end_ms are compared elsewhere. Without a strip PlayheadTime falls back to the project's time, so
// here only a missing movie gives no value.
std::optional<GroupEditView> CZorView::GroupEditViewNow() const {
  const vistrel* movie = project_->movie();
  if (!movie) return std::nullopt;
  const ViewGeometry g = Geometry();
  return GroupEditView{movie->start_ms + PlayheadTime(), g.OriginX(), g.OriginY(), double(g.zoom), last_mouse_.x(),
                       last_mouse_.y()};
}

// The order matters. The timer and sounds stop first, then the editor loses its listener, then
// g_active_view is cleared, and only after that is the tree told, so it does not attach itself to
// a view being destroyed. The canvas lets go of the buffer's pixels last.
CZorView::~CZorView() {
  if (playing_) {
    // Nothing may go on sounding for a view that is gone.
    preview_timer_->stop();
    playing_ = false;
    // An exception leaving a destructor would end the program, so a failing sound output is only
    // logged.
    try {
      sound_->StopAll();
    } catch (const std::exception& e) {
      platform::log_line(std::string("preview stop: ") + e.what());
    }
  }
  project_->edit().SetListener(nullptr);
  if (g_active_view == this) g_active_view = nullptr;
  if (g_object_tree) g_object_tree->MovieChanged();
  canvas_.Detach();
}

// Takes ownership of the movie; null changes nothing and returns 0. The list of drawn objects is
// emptied before the project swaps movies, since it holds plain pointers into the old one. The
// bars go to zero before the new ranges are set, so the new movie starts at its top left corner.
int CZorView::AttachProject(std::unique_ptr<vistrel> movie) {
  if (!movie) return 0;
  drawn_objects_.clear();
  debug_overlay_ = false;  // a developer's aid, not part of the movie
  const int result = project_->AttachProject(std::move(movie));
  if (g_object_tree) g_object_tree->MovieChanged();
  active_ = true;
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  UpdateScrollSizes();
  Recompose();
  return result;
}

// Hands the movie to the caller. The drawn-object pointers are dropped first, and the tree is told
// only after the project has let go, so that it rebuilds its rows for the state without a movie.
std::unique_ptr<vistrel> CZorView::DetachProject() {
  drawn_objects_.clear();
  std::unique_ptr<vistrel> movie = project_->DetachProject();
  if (g_object_tree) g_object_tree->MovieChanged();
  UpdateScrollSizes();
  Recompose();
  return movie;
}

bool CZorView::IsProjectReady() const { return project_->IsProjectReady(); }

// A track point selected at the old time is let go before the time changes. Clearing
// interpolating_ makes the next composition draw the pointer at the recorded event in force
// instead of at a place between two events.
void CZorView::SetCurrentTime(uint32_t ms) {
  if (!project_->movie()) return;
  project_->edit().ClearSelectedPoint();
  project_->SetCurrentTime(ms);
  interpolating_ = false;
  Recompose();
}

uint32_t CZorView::GetCurrentTime() const { return project_->current_time_ms(); }

// The strip's play-head is the leading value while a strip exists; the project's own time only
// stands in for it.
uint32_t CZorView::PlayheadTime() const {
  return g_time_strip ? g_time_strip->GetPlayheadTime() : project_->current_time_ms();
}

// Built anew from the zoom and the scroll bars at each call, so a copy taken before a scroll or
// zoom is out of date after it. Without a movie it is a default ViewGeometry.
ViewGeometry CZorView::Geometry() const {
  ViewGeometry g;
  if (const vistrel* movie = project_->movie())
    g = ViewGeometry::Of(*movie, project_->zoom(), horizontalScrollBar()->value(), verticalScrollBar()->value());
  return g;
}

QPoint CZorView::PageOrigin() const {
  return QPoint(ViewGeometry::kMargin - horizontalScrollBar()->value(),
                ViewGeometry::kMargin - verticalScrollBar()->value());
}

// The range is what does not fit: content 1000 wide in a viewport of 800 gives 0 to 200, and
// content that fits gives 0 to 0. Narrowing a range can move a bar's value, which Qt reports
// through scrollContentsBy, so the rulers and the picture follow by themselves.
void CZorView::UpdateScrollSizes() {
  int w = 100, h = 100;
  if (project_->movie()) {
    const ViewPoint size = Geometry().ScrollSize();
    w = size.x, h = size.y;
  }
  const QSize area = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, w - area.width()));
  horizontalScrollBar()->setPageStep(area.width());
  verticalScrollBar()->setRange(0, std::max(0, h - area.height()));
  verticalScrollBar()->setPageStep(area.height());
}

void CZorView::ScrollToBottom() {
  if (verticalScrollBar()->maximum() <= 0) return;
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void CZorView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollSizes();
  const QSize size = viewport()->size();
  if (size.width() > 0 && size.height() > 0) ResizeViewBuffer(size.width(), size.height());
}

// Called from resizeEvent with a size above zero each way. The same size keeps the present buffer;
// a new one starts blank, so everything drawn into the old one has to be composed again.
void CZorView::ResizeViewBuffer(int cx, int cy) {
  if (QSize(cx, cy) == last_client_ && !buffer_.isNull()) return;
  last_client_ = QSize(cx, cy);
  // The canvas holds the address of the old image's pixels, so it is detached before the
  // assignment frees them.
  canvas_.Detach();
  // A viewport of 800 x 600 gets a buffer of 824 x 624. The format has three bytes per pixel, blue
  // first, which DrawFrame and the pointer targets rely on.
  buffer_ = QImage(std::max(1, cx + kBufferSlack), std::max(1, cy + kBufferSlack), QImage::Format_BGR888);
  if (buffer_.isNull()) return;
  buffer_.fill(FromColorref(kAppWorkspaceColour));
  // The vector canvas takes the bottom row and steps upwards.
  canvas_.Attach(buffer_.scanLine(buffer_.height() - 1), buffer_.width(), buffer_.height(),
                 -int(buffer_.bytesPerLine()));
  InvalidateObjectCaches();
  compose_needed_ = true;
  // An inactive view does not compose when painted.
  if (!active_ && project_->IsProjectReady()) Compose(viewport()->rect(), kAll);
}

// Setting snap_width to SNAP_NEVER marks an object's kept shape as out of date, so its next draw
// builds it again. Nothing is repainted from here; callers ask for that themselves.
void CZorView::InvalidateObjectCaches() {
  if (vistrel* movie = project_->movie())
    for (auto& o : movie->objects.objects()) o->snap_width = SNAP_NEVER;
}

// The whole buffer is composed again at the next paint, but only the object's bounds, ten pixels
// wider on each side, are sent to the window. The bounds are normalised first because an object
// may have been drawn from right to left or upwards.
void CZorView::InvalidateObject(timeline_object* object) {
  if (!object || !project_->movie()) return;
  const ViewGeometry g = Geometry();
  const platform::Rect b = object->get_bound_rect(g.OriginX(), g.OriginY(), g.zoom).normalized();
  compose_needed_ = true;
  viewport()->update(ToQRect(b).adjusted(-10, -10, 10, 10));
}

// The flags choose the layers, and their order is fixed because each layer covers the one before.
// The area limits the background and the frame; objects are drawn whole. The recorded frame
// appears in modes 0 and 2, not on the loading screen. Handles, bands and the pointer are added by
// the callers.
void CZorView::Compose(const QRect& area_in, int flags) {
  const vistrel* movie = project_->movie();
  if (!movie || buffer_.isNull()) return;
  const QRect area = area_in.intersected(buffer_.rect());
  if (area.isEmpty()) return;
  project_->RefreshScreen();
  if (flags == kAll) ++compositions_;
  if (flags & kBackground) DrawPageBackground(area);
  const int mode = project_->view_mode();
  if ((flags & kFrame) && (mode == 0 || mode == 2)) DrawFrame(area);
  if (flags & kObjects) DrawObjects();
  if (debug_overlay_ && (mode == 0 || mode == 2)) DrawChangedRectangles();
}

void CZorView::DrawChangedRectangles() {
  const rect_item* record = project_->current_frame();
  if (!record) return;
  const ViewGeometry g = Geometry();
  QPainter p(&buffer_);
  p.setPen(QPen(QColor(255, 0, 255), 2));
  p.setBrush(Qt::NoBrush);
  // The record's count is capped at the number of slots, so a larger count does not read past the
  // rects array.
  for (int i = 0; i < std::min<int>(record->count, kFrameSlots); ++i) {
    const ViewPoint a = g.PageToView(record->rects[i].left, record->rects[i].top);
    const ViewPoint b = g.PageToView(record->rects[i].right, record->rects[i].bottom);
    // The half pixel puts the outline on pixel centres: from 10 to 20 it runs from 10.5 to 19.5.
    p.drawRect(QRectF(a.x + 0.5, a.y + 0.5, b.x - a.x - 1, b.y - a.y - 1));
  }
}

void CZorView::SetDebugOverlay(bool on) {
  debug_overlay_ = on;
  Recompose();
}

// Paints what lies under the frame and the objects. The page's inside is left out of the workspace
// fill, since the bar, the frame and the canvas colour cover it. In modes other than 0 a loading
// screen is laid down here; in crop mode the recorded frame then goes over it.
void CZorView::DrawPageBackground(const QRect& area) {
  const QColor workspace = FromColorref(kAppWorkspaceColour);
  const vistrel* movie = project_->movie();
  if (!movie) {
    QPainter(&buffer_).fillRect(area, workspace);
    return;
  }
  const ViewGeometry g = Geometry();
  const platform::Rect page = g.PageRect();
  {
    // Around the page, the workspace (the shadow band included; the shadow
    // lines go over it).
    QPainter p(&buffer_);
    QRegion around(area);
    around -= ToQRect(page);
    for (const QRect& r : around) p.fillRect(r, workspace);
  }
  if (g.HasBar()) DrawControlBar(g.BarRect());
  DrawPageShadow(page);
  if (project_->view_mode() == 0) {
    // Where the recorded frame leaves the canvas uncovered, the canvas colour.
    const platform::Rect &cv = movie->canvas_rect, &cp = movie->capture_rect;
    // Works in 64 bits, so corners far apart cannot overflow, and ignores the direction of the
    // rectangle. Only sizes are compared: a canvas from 0 to 640 and a capture from 100 to 740
    // count as equal.
    auto span = [](int32_t a, int32_t b) { return std::abs(int64_t(b) - a); };
    if (span(cv.left, cv.right) != span(cp.left, cp.right) || span(cv.top, cv.bottom) != span(cp.top, cp.bottom))
      FillCanvasMargin(area);
  } else if (movie->has_loading_screen) {
    const platform::Rect canvas = g.CanvasRect();
    const loading_screen& l = movie->loading;
    QPainter p(&buffer_);
    p.setClipRect(area);
    // The shift drops the word's lowest byte and leaves the three colour bytes in the order
    // FromColorref reads.
    p.fillRect(ToQRect(canvas), FromColorref(l.fill_color >> 8));
    if (l.border_width > 0) {
      // The cap is applied while the width is still unsigned, so a huge stored value cannot turn
      // negative as an int.
      const int w = int(std::min<uint32_t>(l.border_width, 1000));
      QPen pen(FromColorref(l.border_color >> 8), w);
      pen.setJoinStyle(Qt::MiterJoin);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      // A pen paints half its width on each side of the line. With a width of 10 the rectangle
      // lies 5 pixels inside the canvas, so the border's outer edge meets the canvas edge.
      p.drawRect(QRectF(canvas.left + w / 2.0, canvas.top + w / 2.0, canvas.right - canvas.left - w,
                        canvas.bottom - canvas.top - w));
    }
  }
}

void CZorView::DrawPageShadow(const platform::Rect& page) {
  QPainter p(&buffer_);
  const QColor workspace = FromColorref(kAppWorkspaceColour);
  // The two corners where the shadow has not begun yet get the plain workspace colour, which wipes
  // anything left there by the picture composed before.
  p.fillRect(QRect(page.right, page.top, 5, 5), workspace);
  p.fillRect(QRect(page.left, page.bottom, 5, 5), workspace);
  // Five one-pixel lines at 30, 42, 54, 66 and 78 percent of the workspace colour, darkest beside
  // the page. With the page ending at (100, 200), step 2 fills column 102 down to 202 and row 202
  // up to 101, so the two sides meet at the corner without painting a pixel twice.
  for (int i = 0; i < 5; ++i) {
    const QColor c = Shade(kAppWorkspaceColour, 30 + 12 * i);
    // As lines drawn to (but not including) their end points.
    p.fillRect(QRect(QPoint(page.right + i, page.top + 5), QPoint(page.right + i, page.bottom + i)), c);
    p.fillRect(QRect(QPoint(page.left + 5, page.bottom + i), QPoint(page.right + i - 1, page.bottom + i)), c);
  }
}

// Paints the canvas less the recorded frame, so the two never overlap. The movie must be there: it
// is used without a check, which DrawPageBackground has made before.
void CZorView::FillCanvasMargin(const QRect& area) {
  const ViewGeometry g = Geometry();
  const QRect canvas = ToQRect(g.CanvasRect()).intersected(area);
  const QRect frame = ToQRect(g.FrameRect());
  QRegion margin(canvas);
  margin -= frame;
  QPainter p(&buffer_);
  const QColor colour = FromColorref(project_->movie()->canvas_color);
  for (const QRect& r : margin) p.fillRect(r, colour);
}

void CZorView::DrawControlBar(const platform::Rect& bar) {
  const vistrel* movie = project_->movie();
  const int kind = movie->control_bar_kind;
  if (kind < 1 || kind > 3) return;
  // The picture is read from disk only when the kind differs from the one loaded last, since this
  // runs with each composition.
  if (bar_kind_loaded_ != kind) {
    bar_picture_ = LoadBarPicture(kind);
    bar_kind_loaded_ = kind;
  }
  const ViewGeometry g = Geometry();
  // Page pixels, whatever a damaged file holds.
  const int width =
      int(std::clamp<int64_t>(int64_t(movie->canvas_rect.right) - movie->canvas_rect.left, 0, int64_t(1) << 29));
  const BarPieces& pieces = kBarPieces[kind];
  const int L = pieces.left, R = std::min(pieces.right, bar_picture_.width());
  const int h = bar_picture_.height();
  QPainter p(&buffer_);
  p.setClipRect(ToQRect(bar));
  // Both ends of a piece are scaled and then subtracted, instead of scaling its width.
  // Neighbouring pieces thus share the same rounded edge and leave no gap at odd zooms.
  auto piece = [&](int page_x, int page_w, int src_x, int src_w) {
    if (page_w <= 0 || src_w <= 0) return;
    const QRect target(bar.left + g.Scaled(page_x), bar.top, g.Scaled(page_x + page_w) - g.Scaled(page_x),
                       bar.bottom - bar.top);
    p.drawImage(target, bar_picture_, QRect(src_x, 0, src_w, h));
  };
  // For kind 1 and a canvas of 640, the right piece goes to 552, the left takes 0 to 216, and ten
  // source columns are stretched over the 336 between. On a canvas of 250 there is no middle, and
  // the left piece, drawn last, covers the right one from 162 to 216.
  if (width > L) piece(width - R, R, bar_picture_.width() - R, R);
  if (L + R < width) piece(L, width - L - R, L, 10);
  piece(0, std::min(L, width), 0, std::min(L, width));
}

void CZorView::DrawFrame(const QRect& area) {
  const FrameComposer& screen = project_->screen();
  if (!screen.ready()) return;
  const ViewGeometry g = Geometry();
  const QRect frame = ToQRect(g.FrameRect());
  const QRect d = frame.intersected(area);
  // The zoom divides below, so zero has to be turned away here.
  if (d.isEmpty() || g.zoom <= 0) return;
  const int w = screen.width(), h = screen.height();
  // Nearest pixels, as a plain stretch copy gives.
  std::vector<int> columns(size_t(d.width()));
  // The source column of each target column is worked out once and used for every row. At 200
  // percent, offsets 6 and 7 both take column 3; at 50 percent, offset 7 takes column 14. The
  // limit w - 1 catches the last offsets when the scaled frame is rounded up.
  for (int x = 0; x < d.width(); ++x)
    columns[size_t(x)] = std::min(w - 1, int(int64_t(d.left() + x - frame.left()) * 100 / g.zoom));
  for (int y = d.top(); y <= d.bottom(); ++y) {
    const int sy = std::min(h - 1, int(int64_t(y - frame.top()) * 100 / g.zoom));
    const uint32_t* src = screen.pixels() + size_t(sy) * w;
    uint8_t* dst = buffer_.scanLine(y) + d.left() * 3;
    for (int x = 0; x < d.width(); ++x, dst += 3) {
      const uint32_t px = src[columns[size_t(x)]];
      dst[0] = uint8_t(px), dst[1] = uint8_t(px >> 8), dst[2] = uint8_t(px >> 16);  // blue, green, red
    }
  }
}

// Draws the objects in force at the shown time and records them in drawn_objects_, which
// HasVisibleSetChanged later compares with. An object counts as shown from start_ms to end_ms with
// both ends included.
void CZorView::DrawObjects() {
  vistrel* movie = project_->movie();
  drawn_objects_.clear();
  if (!movie) return;
  const uint32_t now = movie->start_ms + ShownTime();
  const ViewGeometry g = Geometry();
  auto& list = movie->objects.objects();
  auto shown = [&](const timeline_object& o) { return o.start_ms <= now && now <= o.end_ms && o.visible; };
  // The state is reset for the shown objects of every scene before the first of them draws, not
  // just for those of the mode on view.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (shown(**it)) (*it)->view_state = 0;
  {
    // The head of the list is the top layer, so it is drawn last.
    CurrentCanvasScope current(&canvas_);
    QPainter p(&buffer_);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      timeline_object* o = it->get();
      // An object is drawn only in the view mode whose number equals its scene.
      if (!shown(*o) || int(o->scene) != project_->view_mode()) continue;
      drawn_objects_.push_back(o);
      o->draw(&p, g.OriginX(), g.OriginY(), g.zoom, 1, now);
    }
  }
  // The marks stay away while the preview plays.
  if (project_->show_mouse_track() && project_->view_mode() == 0 && movie->track.show_pointer && !playing_)
    DrawMouseTrackMarks();
}

// Marks the recorded path around the current event and joins the marks with a line. With the event
// at 1000 ms, the marks run from the event before it to those at 1125 ms, up to the limit on their
// number.
void CZorView::DrawMouseTrackMarks() {
  const vistrel* movie = project_->movie();
  const track_point* current = project_->current_event();
  if (!current) return;
  const ViewGeometry g = Geometry();
  const uint32_t limit = current->time_ms + kMarksAhead;
  std::vector<CanvasPoint> points;
  {
    ConstTrackLock track(&movie->track.record);
    const auto& list = track->points;
    // Compared by address, since the current event points into this same list; two events with
    // equal values are thus told apart. If it is not found there, nothing is drawn.
    auto it = std::find_if(list.begin(), list.end(), [&](const track_point& p) { return &p == current; });
    if (it == list.end()) return;
    if (it != list.begin()) --it;  // from the event before the one in force
    QPainter p(&buffer_);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 0, 0));
    for (; it != list.end() && it->time_ms <= limit && points.size() < kMaxMarks; ++it) {
      // The dots are six page pixels across before scaling, so they grow and shrink with the zoom.
      const ViewPoint a = g.PageToView(it->x - 3, it->y - 3), b = g.PageToView(it->x + 3, it->y + 3);
      p.drawEllipse(QRect(QPoint(a.x, a.y), QPoint(b.x - 1, b.y - 1)));
      const ViewPoint c = g.PageToView(it->x, it->y);
      points.push_back({c.x, c.y});
    }
  }
  if (points.empty()) return;
  ArtVpath* path = canvas_.polyline_vpath(points.data(), int(points.size()));
  if (!path) return;
  SvpPtr line(canvas_.stroke_vpath(path, 1.0));
  // The path is only needed for the stroke and is given back to the canvas at once; the stroked
  // shape is released by its SvpPtr.
  canvas_.free(path);
  if (line) canvas_.render_svp(line.get(), 0x0000FFFF);  // opaque blue
}

// An object still being placed is not in the movie's list yet, so DrawObjects does not reach it.
// It is shown only while one of the drawing tools is chosen.
void CZorView::DrawPendingObject() {
  timeline_object* pending = project_->edit().pending();
  vistrel* movie = project_->movie();
  if (!pending || !movie || project_->mouse_mode() < TOOL_LINE) return;
  const ViewGeometry g = Geometry();
  CurrentCanvasScope current(&canvas_);
  QPainter p(&buffer_);
  pending->snap_width = SNAP_NEVER;  // it changes with every move
  pending->draw(&p, g.OriginX(), g.OriginY(), g.zoom, 1, movie->start_ms + ShownTime());
}

// The place is passed apart from the point, which supplies the pointer's look. The mark of a
// selected track point is drawn first, so that the pointer lies over it.
void CZorView::DrawMousePointer(const track_point* point, int x, int y) {
  const vistrel* movie = project_->movie();
  if (!point || !movie || !movie->track.show_pointer) return;
  const ViewGeometry g = Geometry();
  if (const track_point* selected = project_->edit().selected_point()) {
    // The clicked track point, marked under the pointer.
    QPainter p(&buffer_);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 0, 0));
    const ViewPoint a = g.PageToView(selected->x - 5, selected->y - 5), b = g.PageToView(selected->x + 5, selected->y + 5);
    p.drawEllipse(QRect(QPoint(a.x, a.y), QPoint(b.x - 1, b.y - 1)));
  }
  if (!project_->screen().ready()) return;
  // The pointer code is given the top row and a positive step, whereas the vector canvas is
  // attached to the bottom row with a negative one.
  const PointerTarget target{buffer_.scanLine(0), int(buffer_.bytesPerLine()), buffer_.width(), buffer_.height(), 3};
  ConstTrackLock track(&movie->track.record);
  draw_recorded_pointer(target, *movie, *track, *point, x, y, g.OriginX(), g.OriginY(), g.zoom);
}

// Composes when something changed, then copies just the exposed part. A view that is not active
// copies its buffer as it stands. The overlays are added after Compose in a fixed order, and the
// pointer comes last, so that its saved pixels already contain what lies under it.
void CZorView::paintEvent(QPaintEvent* e) {
  QPainter window(viewport());
  const QRect clip = e->rect();
  if (!project_->movie() || !project_->IsProjectReady() || buffer_.isNull()) {
    window.fillRect(clip, FromColorref(kAppWorkspaceColour));
    return;
  }
  if (active_ && compose_needed_) {
    // Composed whole: objects and the pointer may reach past the clip box.
    Compose(viewport()->rect(), kAll);
    compose_needed_ = false;
    // The saved pixels belong to the picture before this composition; put back later, they would
    // stamp an old patch into the new one.
    save_under_rect_ = QRect();
    // The selected object's handles, where it is shown: an object of the
    // movie selected through its timeline row has none on the loading screen.
    if (timeline_object* selected = GetSelectedObject();
        selected && selected->visible && int(selected->scene) == project_->view_mode()) {
      const ViewGeometry g = Geometry();
      QPainter p(&buffer_);
      selected->draw_handles(&p, g.OriginX(), g.OriginY(), g.zoom);
    }
    // The multi-selection's bounds and the rubber band, dotted.
    const ObjectEditor& edit = project_->edit();
    auto dotted = [this](const platform::Rect& r) {
      QPainter p(&buffer_);
      draw_dotted_polygon(p, {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom},
                              {r.left, r.top}});
    };
    if (edit.HasMultiSelection()) dotted(edit.SelectionBounds(Geometry()));
    if (edit.BandActive()) dotted(edit.Band());
    DrawPendingObject();
    // A track point being dragged: its two segments, inverted.
    if (const std::vector<ViewPoint> line = edit.TrackDragLine(Geometry()); line.size() >= 2) {
      QPainter p(&buffer_);
      p.setCompositionMode(QPainter::RasterOp_NotDestination);
      p.setPen(QPen(Qt::black, 0));
      for (size_t i = 1; i < line.size(); ++i) p.drawLine(line[i - 1].x, line[i - 1].y, line[i].x, line[i].y);
    }
    if (project_->view_mode() == 2) {
      QPainter p(&buffer_);
      DrawCropOverlay(p);
    }
    // The guide of a crop edge being dragged, inverted across the view.
    if (project_->view_mode() == 2 && edit.crop_edge()) {
      QPainter p(&buffer_);
      p.setCompositionMode(QPainter::RasterOp_NotDestination);
      p.setPen(QPen(Qt::black, 0));
      const ViewPoint gp = edit.crop_guide();
      // Edges 1 and 2 are the horizontal ones and give a line at the guide's y; the others give a
      // line at its x. UpdateCursor splits them the same way.
      if (edit.crop_edge() <= 2)
        p.drawLine(0, gp.y, buffer_.width(), gp.y);
      else
        p.drawLine(gp.x, 0, gp.x, buffer_.height());
    }
    if (project_->view_mode() == 0) {
      // The pointer drawn between events is repeated at its own time, so a repaint from outside
      // does not throw it back to the last event. The false keeps the call from asking for another
      // paint.
      if (interpolating_) {
        DrawInterpolatedPointer(pointer_time_, false);
      } else if (const track_point* event = project_->current_event()) {
        DrawMousePointer(event, event->x, event->y);
      }
    }
  }
  window.drawImage(clip, buffer_, clip);
  // The opening picture is on its way to the screen; the whole movie is
  // taken once the frame check lets go of it.
  if (project_->OpeningPending() && !opening_queued_) {
    // The flag keeps further paints from queueing a second call. A timer of zero runs once control
    // is back in the event loop, after this paint, and naming the view as context drops the call
    // if the view is destroyed first.
    opening_queued_ = true;
    QTimer::singleShot(0, this, [this] {
      opening_queued_ = false;
      FinishOpening();
    });
  }
}

void CZorView::FinishOpening() {
  // Asked again because the opening may have been finished between the queueing and the call.
  if (!project_->OpeningPending()) return;
  project_->FinishOpening();
  Recompose();
}

// The crop rectangle is kept in page pixels from the canvas's corner, so each side is scaled and
// then moved by the canvas's place in the view.
QRect CZorView::CropRectInView() const {
  const ViewGeometry g = Geometry();
  const platform::Rect c = g.CanvasRect(), r = project_->edit().crop_rect();
  return ToQRect({c.left + g.Scaled(r.left), c.top + g.Scaled(r.top), c.left + g.Scaled(r.right),
                  c.top + g.Scaled(r.bottom)});
}

void CZorView::DrawCropOverlay(QPainter& p) {
  const vistrel* movie = project_->movie();
  if (!movie) return;
  const QRect client = viewport()->rect();
  const QRect r = CropRectInView();
  // What the crop cuts away is tinted red (alpha 80 over the picture).
  const QColor tint(255, 0, 0, 80);
  p.save();
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const int w = client.width(), h = client.height();
  // The bands above and below take the full width and the side bands only the crop's height, so no
  // pixel is tinted twice. In a view of 800 x 600 with a crop from (100, 50) to (700, 550), they
  // are 50 high above and below and 100 wide at either side. The lower limit of zero drops bands
  // whose side is scrolled out of view.
  p.fillRect(QRect(0, 0, w, std::max(0, r.top())), tint);
  p.fillRect(QRect(0, r.top(), std::max(0, r.left()), r.height()), tint);
  p.fillRect(QRect(r.left() + r.width(), r.top(), std::max(0, w - r.left() - r.width()), r.height()), tint);
  p.fillRect(QRect(0, r.top() + r.height(), w, std::max(0, h - r.top() - r.height())), tint);
  // The four edges run across the whole view.
  p.setPen(QPen(Qt::black, 0));
  // Taken as left plus width, because QRect::right() and bottom() give the last pixel inside, one
  // less.
  const int right = r.left() + r.width(), bottom = r.top() + r.height();
  p.drawLine(0, r.top(), w, r.top());
  p.drawLine(0, bottom, w, bottom);
  p.drawLine(r.left(), 0, r.left(), h);
  p.drawLine(right, 0, right, h);
  p.restore();
  // The recorded frame's and, when it differs, the canvas's size.
  const ViewGeometry g = Geometry();
  const QColor navy = FromColorref(0x800000);
  const QRect fr = ToQRect(g.FrameRect()), cv = ToQRect(g.CanvasRect());
  const int fr_right = fr.left() + fr.width(), fr_bottom = fr.top() + fr.height();
  const int cv_right = cv.left() + cv.width(), cv_bottom = cv.top() + cv.height();
  DrawDimension(p, fr.left(), fr_right, fr.top() - 10, 10, true, navy);
  DrawDimension(p, fr.top(), fr_bottom, fr.left() - 10, 10, false, navy);
  if (!(movie->canvas_rect == movie->capture_rect)) {
    // Under a control bar the line moves from 10 to 30 pixels below the canvas. The negative tick
    // makes the end marks point back towards the canvas.
    DrawDimension(p, cv.left(), cv_right, cv_bottom + (movie->control_bar_kind != 0 ? 30 : 10), -10, true, navy);
    DrawDimension(p, cv.top(), cv_bottom, cv_right + 10, -10, false, navy);
  }
}

// Draws a measuring line from a to b with the label in a gap at its middle; the sign of tick
// decides to which side the end marks point.
void CZorView::DrawDimension(QPainter& p, int a, int b, int at, int tick, bool horizontal, const QColor& colour) {
  const QString label = QString::number(std::abs(b - a));
  p.save();
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(horizontal ? 14 : 12);
  font.setWeight(QFont::Normal);
  p.setFont(font);
  p.setPen(QPen(colour, 0));
  p.setBrush(Qt::NoBrush);
  const QFontMetrics metrics(font);
  const int w = metrics.horizontalAdvance(label), h = metrics.height();
  // With a = 0, b = 640 and a label 24 wide, the line stops at 308 and goes on at 332.
  const int gap_from = a + (b - a - w) / 2, gap_to = a + (b - a + w) / 2;
  if (horizontal) {
    p.drawLine(a, at, gap_from, at);
    p.drawLine(gap_to, at, b, at);
    p.drawLine(a, at, a, at + tick);
    p.drawLine(b, at, b, at + tick);
    p.drawText(QRect(gap_from, at - h / 2, w, h), Qt::AlignLeft | Qt::AlignTop, label);
  } else {
    p.drawLine(at, a, at, gap_from);
    p.drawLine(at, gap_to, at, b);
    p.drawLine(at, a, at + tick, a);
    p.drawLine(at, b, at + tick, b);
    // Reading upwards: the text's top edge lies along its left side.
    p.translate(at - w / 3, a + (b - a + h) / 2);
    p.rotate(-90);
    p.drawText(QRect(0, 0, w, h), Qt::AlignLeft | Qt::AlignTop, label);
  }
  p.restore();
}

// For callers that need the shapes on view right now: repaint, unlike update, runs the paint
// before it returns. The saved pointer pixels are dropped because the buffer under them was
// composed anew.
void CZorView::PaintImmediately() {
  if (project_->movie() && project_->IsProjectReady()) {
    Compose(viewport()->rect(), kAll);
    save_under_rect_ = QRect();
  }
  viewport()->repaint();
}

// Moves the pointer without composing the picture: the pixels it covered are put back, its place
// at the time t is found, the pixels there are saved, and it is drawn. A pointer that is hidden or
// has no place is just removed. The time is kept so that paintEvent can draw the same pointer
// after a full composition.
void CZorView::DrawInterpolatedPointer(uint32_t t, bool to_window) {
  const vistrel* movie = project_->movie();
  if (!movie || buffer_.isNull() || !project_->screen().ready()) return;
  interpolating_ = true;
  pointer_time_ = t;
  // Put back what the pointer drawn last covered.
  const QRect old = save_under_rect_;
  if (!old.isEmpty()) {
    QPainter p(&buffer_);
    // Source mode overwrites the pixels as they were saved, without blending them with the pointer
    // still there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(old.topLeft(), save_under_);
  }
  save_under_rect_ = QRect();
  QRect drawn;
  if (movie->track.show_pointer && project_->view_mode() == 0) {
    const ViewGeometry g = Geometry();
    ConstTrackLock track(&movie->track.record);
    const PointerPlace place = pointer_place_at(track->points, movie->start_ms + t);
    if (place.point) {
      // The save-under is as large as the pointer, shadow included.
      const QRect r = ToQRect(recorded_pointer_rect(*movie, *track, *place.point, place.x, place.y, g.OriginX(),
                                                    g.OriginY(), g.zoom))
                          .intersected(buffer_.rect());
      if (!r.isEmpty()) {
        // Has to come before the drawing, or the copy would contain the pointer itself and leave a
        // trail at the next move.
        save_under_ = buffer_.copy(r);
        save_under_rect_ = r;
        const PointerTarget target{buffer_.scanLine(0), int(buffer_.bytesPerLine()), buffer_.width(),
                                   buffer_.height(), 3};
        draw_recorded_pointer(target, *movie, *track, *place.point, place.x, place.y, g.OriginX(), g.OriginY(),
                              g.zoom);
        drawn = r;
      }
    }
  }
  if (to_window) {
    // Only the old and the new place reach the window.
    if (!old.isEmpty()) viewport()->update(old);
    if (!drawn.isEmpty()) viewport()->update(drawn);
  }
}

void CZorView::UpdateRulers(int x, int y) {
  // Stored even without rulers, since scrolling, zooming and GroupEditViewNow read it later.
  last_mouse_ = QPoint(x, y);
  if (!rulers_) return;
  // The rulers count from the page's corner: the top one starts left of
  // the left one's width.
  rulers_->UpdateHorzRuler(horizontalScrollBar()->value() - 2 * ViewGeometry::kMargin, x + ViewGeometry::kMargin);
  rulers_->UpdateVertRuler(verticalScrollBar()->value() - ViewGeometry::kMargin, y);
}

void CZorView::mouseMoveEvent(QMouseEvent* e) {
  if (!project_->movie()) return QAbstractScrollArea::mouseMoveEvent(e);
  const QPoint p = e->position().toPoint();
  UpdateRulers(p.x(), p.y());
  // So that the wheel and the arrow keys reach the view.
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  // The editor handles the move first, so the cursor is chosen for the state after it, a crop edge
  // being dragged included.
  project_->edit().MouseMove(p.x(), p.y(), Geometry());
  UpdateCursor(p);
}

void CZorView::mousePressEvent(QMouseEvent* e) {
  if (!project_->movie() || !project_->IsProjectReady()) return QAbstractScrollArea::mousePressEvent(e);
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::RightButton) {
    // The changed-rectangle outlines: right click in the corner with the
    // right-hand Ctrl and Shift keys held.
    if (p.x() < 5 && p.y() < 5 && right_ctrl_ && right_shift_) SetDebugOverlay(!debug_overlay_);
    return QAbstractScrollArea::mousePressEvent(e);
  }
  if (e->button() != Qt::LeftButton) return;
  last_mouse_ = p;  // a double click's Properties looks here
  // The hit tests use the shapes as last drawn: bring a pending picture up
  // to date first.
  if (compose_needed_ && active_) PaintImmediately();
  project_->edit().ButtonDown(p.x(), p.y(), e->modifiers() & Qt::ControlModifier, Geometry());
}

void CZorView::mouseReleaseEvent(QMouseEvent* e) {
  if (!project_->movie() || e->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(e);
  const QPoint p = e->position().toPoint();
  // Ctrl as it is now (it may have been let go during the band).
  const bool ctrl = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier ||
                    e->modifiers() & Qt::ControlModifier;
  project_->edit().ButtonUp(p.x(), p.y(), ctrl, Geometry());
  if (g_main_frame) g_main_frame->UpdateCommands();
}

void CZorView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (project_->movie() && e->button() == Qt::LeftButton && g_main_frame) g_main_frame->OpenProperties();
}

namespace {
// X11 key codes of the right-hand Control and Shift. Qt::Key does not tell left from right, so the
// key handlers compare the native code instead.
constexpr quint32 kXkControlR = 0xffe4, kXkShiftR = 0xffe2;
constexpr int kEditMenuResource = 191;
}  // namespace

void CZorView::contextMenuEvent(QContextMenuEvent* e) {
  if (project_->movie() && g_main_frame) g_main_frame->ShowPopupMenu(kEditMenuResource, e->globalPos().x(), e->globalPos().y());
}

// One notch of a common wheel reports 120 and so scrolls 120 pixels. The sideways angle is used
// when the upright one is zero, as some wheels and touchpads send only that. The ruler guides are
// set from the real pointer position afterwards, as no mouse move comes with the wheel.
void CZorView::wheelEvent(QWheelEvent* e) {
  // Only the active view scrolls; with Ctrl the wheel goes sideways.
  if (!active_) return e->ignore();
  const int delta = e->angleDelta().y() ? e->angleDelta().y() : e->angleDelta().x();
  QScrollBar* bar = e->modifiers() & Qt::ControlModifier ? horizontalScrollBar() : verticalScrollBar();
  bar->setValue(bar->value() - delta);
  const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
  UpdateRulers(p.x(), p.y());
  e->accept();
}

void CZorView::keyPressEvent(QKeyEvent* e) {
  if (e->nativeVirtualKey() == kXkControlR) right_ctrl_ = true;
  if (e->nativeVirtualKey() == kXkShiftR) right_shift_ = true;
  QAbstractScrollArea::keyPressEvent(e);
}

void CZorView::keyReleaseEvent(QKeyEvent* e) {
  if (e->nativeVirtualKey() == kXkControlR) right_ctrl_ = false;
  if (e->nativeVirtualKey() == kXkShiftR) right_shift_ = false;
  QAbstractScrollArea::keyReleaseEvent(e);
}

// The first match wins: a track point, a crop edge, a drawing tool, a handle of the selected
// object, then a locked object under the mouse. Without any of these the arrow stays.
void CZorView::UpdateCursor(const QPoint& p) {
  Qt::CursorShape shape = Qt::ArrowCursor;
  const int mode = project_->mouse_mode();
  timeline_object* selected = project_->edit().GetSelectedObject();
  if (project_->edit().HitTestTrackPoint(p.x(), p.y(), Geometry())) {
    shape = Qt::SizeAllCursor;  // a mouse-track point can be dragged
  } else if (project_->view_mode() == 2 && (mode >= TOOL_LINE || !selected)) {
    // While an edge is dragged it decides the cursor, even if the mouse has run ahead of it; the
    // hit test serves only when no drag is on.
    const int edge = project_->edit().crop_edge() ? project_->edit().crop_edge()
                                                  : project_->edit().HitTestCropEdge(p.x(), p.y(), Geometry());
    shape = edge == 1 || edge == 2 ? Qt::SizeVerCursor : edge ? Qt::SizeHorCursor : Qt::ArrowCursor;
  } else if (mode >= TOOL_LINE) {
    shape = project_->view_mode() == 0 ? Qt::CrossCursor : Qt::ArrowCursor;
  } else if (selected && selected->visible && !selected->locked) {
    const ViewGeometry g = Geometry();
    // The hit test leaves its answer in the object's own handle fields. They are saved here and
    // put back after the switch, so that merely moving the mouse does not change which handle a
    // drag works on.
    const int32_t active = selected->active_handle, screen = selected->screen_handle;
    if (selected->hit_handle(0, p.x(), p.y(), g.OriginX(), g.OriginY(), g.zoom)) {
      switch (selected->screen_handle) {
        case 0: case 3: shape = Qt::SizeFDiagCursor; break;
        case 1: case 2: shape = Qt::SizeBDiagCursor; break;
        case 4: case 5: shape = Qt::SizeVerCursor; break;
        case 6: case 7: shape = Qt::SizeHorCursor; break;
        case 9: shape = Qt::SizeAllCursor; break;
        default: break;
      }
    }
    // The handle being dragged stays the one in force.
    selected->active_handle = active;
    selected->screen_handle = screen;
  } else if (selected && selected->locked && selected->get_bound_rect(Geometry().OriginX(), Geometry().OriginY(),
                                                                     Geometry().zoom).contains(p.x(), p.y())) {
    shape = Qt::ForbiddenCursor;
  }
  // Set only when it differs, because this runs with each mouse move.
  if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

// --- editing commands: the project's ObjectEditor does the work.

timeline_object* CZorView::GetSelectedObject() const { return project_->edit().GetSelectedObject(); }
std::vector<timeline_object*> CZorView::GetMultiSelection() const { return project_->edit().GetMultiSelection(); }
bool CZorView::CanUndo() const { return project_->edit().CanUndo(); }

// Accepts what Paste can use: the program's own objects, a picture or text.
bool CZorView::CanPaste() const {
  const QMimeData* data = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
  return data && (data->hasFormat(QString::fromLatin1(kObjectClipMime)) || data->hasImage() || data->hasText());
}

void CZorView::BeginCrop() { project_->edit().BeginCrop(); }

void CZorView::Undo() { project_->edit().Undo(); }

// With nothing selected, the whole frame is copied as a picture instead. The clipboard takes
// ownership of the QMimeData, so it is not deleted here.
void CZorView::CopySelection() {
  if (!project_->movie()) return;
  ObjectEditor& edit = project_->edit();
  if (!edit.GetSelectedObject() && !edit.HasMultiSelection()) return CopyFrameToClipboard();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  const std::vector<uint8_t> bytes = edit.CopySelection();
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kObjectClipMime),
                QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
  clipboard->setMimeData(data);
}

void CZorView::CutSelection() {
  // The copy comes first, as the objects are gone after the deletion; the true asks for an undo
  // record.
  CopySelection();
  DeleteSelection(true);
}

// The program's own format wins over the others. Otherwise text is offered first, and when the
// dialog is refused or the text is not taken, a picture on the same clipboard is tried. A picture
// goes through a file, which the new object is then made from.
void CZorView::Paste() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!project_->movie() || !clipboard) return;
  const QMimeData* data = clipboard->mimeData();
  if (!data) return;
  if (data->hasText() && !data->hasFormat(QString::fromLatin1(kObjectClipMime))) {
    // Taken before the dialog runs: the clipboard may change meanwhile.
    const std::string text = data->text().toStdString();
    int32_t choice = 0;
    if (ask_paste_target && ask_paste_target(choice) == platform::IDOK && (choice == 0 || choice == 1) &&
        project_->edit().PasteText(text, choice == 1, 0))  // the dialog sits over the active window
      return;  // a picture offered too would take the place of the text just confirmed
    // Fetched again because the dialog ran its own event loop, during which the clipboard may have
    // replaced the data the old pointer meant.
    data = clipboard->mimeData();
    if (!data) return;
  }
  if (data->hasImage() && !data->hasFormat(QString::fromLatin1(kObjectClipMime))) {
    // Written as a 24-bit BMP file beside the project.
    const QImage picture = qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB888);
    const std::string file = project_->edit().NextPictureFile();
    // A picture that did not convert, an empty file name or a failed write ends the paste with no
    // object added.
    if (!picture.isNull() && !file.empty() && picture.save(QString::fromStdString(file), "BMP"))
      project_->edit().PastePicture(file, 0);  // the dialog sits over the active window
    return;
  }
  if (!data->hasFormat(QString::fromLatin1(kObjectClipMime))) return;
  const QByteArray bytes = data->data(QString::fromLatin1(kObjectClipMime));
  project_->edit().Paste(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
  // The alignment tools only make sense for two or more objects, so they are shown or hidden by
  // what the paste left selected.
  if (g_main_frame) g_main_frame->ShowAlignToolbar(project_->edit().GetMultiSelection().size() >= 2);
}

void CZorView::MoveSelectedUp() { project_->edit().MoveSelectedUp(); }
void CZorView::MoveSelectedDown() { project_->edit().MoveSelectedDown(); }
void CZorView::MoveSelectedToTop() { project_->edit().MoveSelectedToTop(); }
void CZorView::MoveSelectedToBottom() { project_->edit().MoveSelectedToBottom(); }
void CZorView::GroupSelection() { project_->edit().GroupSelection(); }
void CZorView::UngroupSelection() { project_->edit().UngroupSelection(); }
void CZorView::ClearMultiSelection() { project_->edit().ClearMultiSelection(); }
void CZorView::SetLineColor(uint32_t word) { project_->edit().SetLineColor(word); }
void CZorView::SetFillColor(uint32_t word) { project_->edit().SetFillColor(word); }
void CZorView::SetTextColor(uint32_t word) { project_->edit().SetTextColor(word); }
void CZorView::SetLineWidth(int width) { project_->edit().SetLineWidth(width); }
void CZorView::SetLineAlpha(int alpha) { project_->edit().SetLineAlpha(alpha); }
void CZorView::SetFillAlpha(int alpha) { project_->edit().SetFillAlpha(alpha); }
void CZorView::SetTextAlpha(int alpha) { project_->edit().SetTextAlpha(alpha); }
void CZorView::DeleteSelection(bool with_undo) { project_->edit().DeleteSelection(with_undo); }
void CZorView::NudgeSelection(int dx, int dy) { project_->edit().Nudge(dx, dy); }
void CZorView::SetSelectTool() { project_->edit().SetSelectTool(); }
void CZorView::SetLineTool() { project_->edit().SetTool(TOOL_LINE); }
void CZorView::SetRectangleTool() { project_->edit().SetTool(TOOL_RECTANGLE); }
void CZorView::SetEllipseTool() { project_->edit().SetTool(TOOL_ELLIPSE); }
void CZorView::SetTextFieldTool() { project_->edit().SetTool(TOOL_TEXT_FIELD); }
void CZorView::SetControlBarTool() { project_->edit().SetTool(TOOL_CONTROL_BAR); }
void CZorView::BeginPlaceObject(ObjectPtr object) { project_->edit().BeginPlaceObject(std::move(object)); }

// Builds the frame at 100 percent for the clipboard and for saving, apart from scroll and zoom,
// with no handles or marks. An empty image means there is no movie or no recorded picture ready.
QImage CZorView::FramePicture() {
  vistrel* movie = project_->movie();
  const FrameComposer& screen = project_->screen();
  if (!movie || !screen.ready()) return {};
  // A copy of the recorded picture, so the objects never stay in it.
  QImage picture(screen.width(), screen.height(), QImage::Format_BGR888);
  {
    // Wraps the project's pixels without copying them, four bytes each; the drawing below makes
    // the real copy.
    const QImage recorded(reinterpret_cast<const uchar*>(screen.pixels()), screen.width(), screen.height(),
                          screen.width() * 4, QImage::Format_RGB32);
    QPainter p(&picture);
    p.drawImage(0, 0, recorded);
  }
  const uint32_t now = movie->start_ms + project_->current_time_ms();
  VectorCanvas canvas;
  canvas.Attach(picture.scanLine(picture.height() - 1), picture.width(), picture.height(),
                -int(picture.bytesPerLine()));
  {
    CurrentCanvasScope current(&canvas);
    QPainter p(&picture);
    auto& list = movie->objects.objects();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      timeline_object* o = it->get();
      // The capture's corner becomes the picture's origin: with a capture starting at 100, an
      // object at page x 150 lands at 50.
      if (o->start_ms <= now && now <= o->end_ms && o->visible && int(o->scene) == project_->view_mode())
        o->draw(&p, -movie->capture_rect.left, -movie->capture_rect.top, 100, 1, now);
    }
  }
  canvas.Detach();
  // The objects' caches now hold the 100 % shapes: the view draws afresh.
  InvalidateObjectCaches();
  if (const track_point* event = project_->current_event();
      event && project_->view_mode() == 0 && movie->track.show_pointer) {
    const PointerTarget target{picture.scanLine(0), int(picture.bytesPerLine()), picture.width(), picture.height(),
                               3};
    ConstTrackLock track(&movie->track.record);
    draw_recorded_pointer(target, *movie, *track, *event, event->x, event->y, -movie->capture_rect.left,
                          -movie->capture_rect.top, 100);
  }
  Recompose();
  return picture;
}

void CZorView::CopyFrameToClipboard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  const QImage picture = FramePicture();
  // If no frame could be made, the clipboard keeps what it had.
  if (!picture.isNull()) clipboard->setImage(picture);
}

// This and the next calls come from the ObjectEditor, whose listener the view is; they pass its
// changes on to the tree and the main frame.
void CZorView::ObjectAdded(timeline_object* object) {
  if (g_object_tree) g_object_tree->ObjectAdded(object);
}
void CZorView::ObjectRemoved(timeline_object* object) {
  if (g_object_tree) g_object_tree->ObjectRemoved(object);
}
void CZorView::LayersReordered() {
  if (g_object_tree) g_object_tree->LayersReordered();
}
void CZorView::SelectionChanged(timeline_object* object) {
  if (g_main_frame) g_main_frame->SyncColorButtons(object);
  if (g_object_tree) g_object_tree->SelectionChanged(object);
}
void CZorView::AddedToMultiSelection(timeline_object* object) {
  if (g_object_tree) g_object_tree->AddRowToSelection(object);
}
void CZorView::ShowAlignToolbar(bool show) {
  if (g_main_frame) g_main_frame->ShowAlignToolbar(show);
}
void CZorView::ModifiedChanged() {
  if (g_main_frame) g_main_frame->SetModifiedMark(true);
}
// The screen is rebuilt before the sizes and rows are taken from the movie, and the picture is
// composed last from all of it.
void CZorView::TimesRestored() {
  project_->RebuildScreen();
  UpdateScrollSizes();
  if (g_object_tree) g_object_tree->Repaint();
  Recompose();
}

// Qt calls this when a scroll bar moves. The distances are not needed: Geometry reads the bars
// again and the picture is composed whole at the new place.
void CZorView::scrollContentsBy(int, int) {
  UpdateRulers(last_mouse_.x(), last_mouse_.y());
  Recompose();
}

void CZorView::Repaint() {
  // The frame repaints after changing the movie; what it removed must not
  // stay selected.
  project_->edit().Revalidate();
  Recompose();
}

void CZorView::FramesChanged() {
  project_->RebuildScreen();
  Repaint();
}

// Only marks the picture and asks for a paint. Qt joins such requests, so several changes in a row
// cost one composition.
void CZorView::Recompose() {
  compose_needed_ = true;
  viewport()->update();
}

vistrel* CZorView::GetMovie() const { return project_->movie(); }
int CZorView::GetViewMode() const { return project_->view_mode(); }

void CZorView::SetViewMode(int mode) {
  project_->SetViewMode(mode);
  Recompose();
}

bool CZorView::IsModified() const { return project_->IsModified() != 0; }

// The title mark is touched only when the value really changes; callers may use the returned value
// to set the old state again.
int CZorView::SetModified(int value) {
  const int previous = project_->SetModified(value);
  if (previous != value && g_main_frame) g_main_frame->SetModifiedMark(value != 0);
  return previous;
}

int CZorView::GetZoom() const { return project_->zoom(); }

void CZorView::SetZoom(int percent) {
  if (!project_->SetZoom(percent)) return;
  // The content's size depends on the zoom, so the ranges are set before the rulers read the bars,
  // whose values may have moved.
  UpdateScrollSizes();
  UpdateRulers(last_mouse_.x(), last_mouse_.y());
  Recompose();
}

int CZorView::GetMouseMode() const { return project_->mouse_mode(); }
void CZorView::SetMouseMode(int mode) { project_->SetMouseMode(mode); }
// In a movie of length zero this and IsAtBeginning are both true.
bool CZorView::IsAtEnd() const { return project_->current_time_ms() >= project_->duration_ms(); }
bool CZorView::IsAtBeginning() const { return project_->current_time_ms() == 0; }
bool CZorView::GetShowMouseTrack() const { return project_->show_mouse_track(); }

void CZorView::SetShowMouseTrack(bool show) {
  if (!project_->movie()) return;
  if (project_->SetShowMouseTrack(show) && g_main_frame) g_main_frame->SetModifiedMark(true);
  Recompose();
}

void CZorView::SetMouseTrackLocked(bool lock) {
  if (!project_->movie()) return;
  if (project_->SetMouseTrackLocked(lock) && g_main_frame) g_main_frame->SetModifiedMark(true);
}

bool CZorView::GetShowViewRect() const { return project_->show_view_rect(); }
void CZorView::SetShowViewRect(bool show) { project_->SetShowViewRect(show); }
void CZorView::MovePlayhead(uint32_t ms) {
  if (!project_->movie()) return;
  // The strip tells the view the new time itself.
  if (g_time_strip) g_time_strip->SetPlayheadTime(ms);
  else SetCurrentTime(ms);
}

namespace {
// Without a strip, or without a selection on it, the result says there is none, and the targets
// are found from the project alone.
ZorProject::TimeSelection SelectionOfStrip() {
  ZorProject::TimeSelection sel;
  if (g_time_strip) sel.has = g_time_strip->GetTimeSelection(sel.a, sel.b);
  return sel;
}
}  // namespace

void CZorView::GoToBeginning() {
  if (!project_->movie()) return;
  MovePlayhead(project_->BeginningTarget(SelectionOfStrip()));
}

void CZorView::GoToEnd() {
  if (!project_->movie()) return;
  // No target leaves the play-head where it is.
  if (const auto target = project_->EndTarget(SelectionOfStrip())) MovePlayhead(*target);
}

void CZorView::StepForward() {
  if (project_->movie()) MovePlayhead(project_->StepTarget(true));
}

void CZorView::StepBackward() {
  if (project_->movie()) MovePlayhead(project_->StepTarget(false));
}

void CZorView::InsertNote() { project_->edit().InsertObject(ObjectEditor::INSERT_NOTE, 0); }
void CZorView::InsertButton() { project_->edit().InsertObject(ObjectEditor::INSERT_BUTTON, 0); }
void CZorView::InsertText() { project_->edit().InsertObject(ObjectEditor::INSERT_TEXT, 0); }
void CZorView::InsertSound() { project_->edit().InsertObject(ObjectEditor::INSERT_SOUND, 0); }
void CZorView::InsertImage() { project_->edit().InsertObject(ObjectEditor::INSERT_IMAGE, 0); }
void CZorView::InsertColorfulNote() { project_->edit().InsertObject(ObjectEditor::INSERT_COLORFUL_NOTE, 0); }

bool CZorView::InsertDroppedImage(const std::string& path) {
  return project_->edit().InsertDroppedImage(path, 0);
}

void CZorView::InsertLoadingScreen() {
  // The editor has no fonts of its own, so it is handed this measure for the text. An empty face
  // falls back to Arial and a height of 0 to 16 pixels; a negative height such as -24 counts as
  // 24.
  project_->edit().InsertLoadingScreen([](const std::string& text, const LogFont& lf) {
    QFont font(lf.face().empty() ? QStringLiteral("Arial") : QString::fromStdString(lf.face()));
    font.setPixelSize(lf.height ? std::abs(lf.height) : 16);
    font.setWeight(QFont::Black);
    const QSize size = QFontMetrics(font).size(Qt::TextSingleLine, QString::fromStdString(text));
    return ViewPoint{size.width(), size.height()};
  });
  Recompose();
}

int CZorView::SaveFrameImage(const std::string& path) {
  if (!project_->movie() || path.empty()) return 0;
  const QImage picture = FramePicture();
  if (picture.isNull()) return 0;
  // A packed 24-bit DIB, rows bottom-up and padded to four bytes.
  const int w = picture.width(), h = picture.height();
  // Rounds the row up to a multiple of four: 101 pixels need 303 bytes and take 304. The buffer
  // was cleared, so the spare bytes are zero.
  const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
  Dib dib;
  dib.bytes.assign(BitmapInfoHeader::kSize + stride * size_t(h), 0);
  BitmapInfoHeader header;
  header.biWidth = w;
  header.biHeight = h;
  header.biBitCount = 24;
  header.biSizeImage = uint32_t(stride * size_t(h));
  header.store(dib.bytes.data());
  const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
  // A positive height in the header means bottom row first, so in a picture of 480 rows, row 0 is
  // copied to place 479.
  for (int y = 0; y < h; ++y) {
    // BGR888 keeps blue first in memory, as a DIB does.
    std::memcpy(dib.bytes.data() + BitmapInfoHeader::kSize + stride * size_t(h - 1 - y), bgr.constScanLine(y),
                size_t(w) * 3);
  }
  return dib_write_bmp_file(std::filesystem::path(path), &dib);
}

// The message window is closed before the outcome is dealt with, so it is gone when the failure
// text appears. After a crop the strip and the view both go to time 0; the view is set by its own
// call too, as there may be no strip. Either way CancelCrop comes last.
void CZorView::ApplyCrop() {
  if (g_main_frame) g_main_frame->ShowMessageWindow(TranslateText("Waiting for crop..."));
  const bool cropped = project_->ApplyCrop();
  if (g_main_frame) g_main_frame->CloseMessageWindow();
  if (cropped) {
    if (g_time_strip) g_time_strip->SetPlayheadTime(0);
    SetCurrentTime(0);
    UpdateScrollSizes();
    if (g_object_tree) g_object_tree->MovieChanged();
    ModifiedChanged();
  } else if (project_->movie()) {
    platform::show_message(TranslateText("The crop leaves no picture: the movie stays as it was."));
  }
  CancelCrop();
}

void CZorView::CancelCrop() {
  g_active_view = this;
  Recompose();
}

// --- the preview

uint32_t CZorView::ShownTime() const { return playing_ ? preview_time_ : PlayheadTime(); }

// Null brings the built-in clock back, and likewise the built-in sound below. A clock or sound
// given here is not owned and has to last as long as the view uses it.
void CZorView::SetPreviewClock(PreviewClock* clock) { clock_ = clock ? clock : &SystemPreviewClock(); }
void CZorView::SetPreviewSound(PreviewSound* sound) { sound_ = sound ? sound : &EnginePreviewSound(); }

// Stops a running preview, or gathers everything a PreviewRun needs and starts one: the start
// time, speed, next stop flag, end of the selection, length and sounds. At the end of the movie,
// or before the project is ready, nothing starts.
void CZorView::TogglePlayback() {
  vistrel* movie = project_->movie();
  if (!movie) return;
  if (playing_) return StopPlayback();
  if (IsAtEnd() || !project_->IsProjectReady()) return;
  PreviewRun::Setup setup;
  setup.start = PlayheadTime();
  setup.speed = movie->play_speed;
  setup.stop_at = NextStopFlag(*movie, setup.start);
  uint32_t a = 0, b = 0;
  // The selection's ends come in either order, so the later one is the end.
  if (g_time_strip && g_time_strip->GetTimeSelection(a, b)) setup.selection_end = std::max(a, b);
  setup.movie_length = project_->duration_ms();
  if (sound_preview_) setup.sounds = SoundPreviewRequests(*movie, setup.start);
  double lead_ms = 0;
  try {
    // A failure in the sound output is logged and the picture plays on; a lead not yet read then
    // stays at zero.
    sound_->Restart();
    if (!setup.sounds.empty()) {
      // The picture waits while the output fills its lead, so the first
      // sounds are heard with it, neither late nor cut.
      sound_->Update();
      lead_ms = sound_->Lead() * 1000.0;
    }
  } catch (const std::exception& e) {
    platform::log_line(std::string("preview sound: ") + e.what());
  }
  const uint32_t now = clock_->TickCount();
  // Time zero of the run lies ahead by the output's lead: 0.25 s puts it 250 ms after now. The
  // lead is held between 0 and 2000 ms, and a value that is not finite counts as 0, since rounding
  // it would have no defined result.
  setup.t0 = now + uint32_t(std::lround(std::isfinite(lead_ms) ? std::clamp(lead_ms, 0.0, 2000.0) : 0.0));
  run_.emplace(std::move(setup));
  // The flag and preview_time_ are set before the first picture, because ShownTime, which
  // DrawObjects asks, reads them. The timer starts last, when everything a tick uses is in place.
  playing_ = true;
  preview_time_ = run_->setup().start;
  project_->SetCurrentTime(preview_time_);
  PaintPreviewFrame(preview_time_);
  HandOutSounds(now);
  preview_timer_->start();
}

void CZorView::HandOutSounds(uint32_t now) {
  if (!run_ || !run_->HasPendingSounds()) return;
  try {
    // Handed out ahead by the output's lead, so each is heard with the
    // picture of its time.
    for (const PreviewRun::SoundStart& s : run_->TakeDueSounds(now, sound_->Lead() * 1000.0))
      sound_->Play(s.path, s.offset, s.delay);
  } catch (const std::exception& e) {
    // A sound that fails leaves the picture playing.
    platform::log_line(std::string("preview sound: ") + e.what());
  }
}

void CZorView::StopPlayback() {
  if (!project_->movie() || !playing_) return;
  // Ending without a reason keeps the play-head at the step shown last.
  EndPreview(PreviewRun::End::kNone);
}

// One step of the preview: sounds first, then the end test, then the picture if the time has moved
// on. Both parts use the same clock reading. A failing sound is caught on its own and the preview
// goes on, while an error in the rest ends it.
void CZorView::PreviewTick() {
  if (!playing_ || !run_) return;
  if (!project_->movie()) return EndPreview(PreviewRun::End::kNone);
  try {
    const uint32_t now = clock_->TickCount();
    try {
      sound_->Update();
    } catch (const std::exception& e) {
      platform::log_line(std::string("preview sound: ") + e.what());
    }
    HandOutSounds(now);
    const uint32_t t = run_->TimeAt(now);
    // Tested before the new time is stored, so an end of any kind leaves preview_time_ at the last
    // step shown.
    if (const PreviewRun::End end = run_->EndAt(t); end != PreviewRun::End::kNone) return EndPreview(end);
    // Within one 100 ms step nothing moves.
    if (t == preview_time_) return;
    preview_time_ = t;
    // Frame and event are noted before the project moves on, since the comparison after it decides
    // how much has to be drawn.
    const int frame_before = project_->current_frame_index();
    const track_point* event_before = project_->current_event();
    project_->SetCurrentTime(t);
    bool redraw = project_->current_frame_index() != frame_before || project_->current_event() != event_before;
    // The strip follows without sending the view back to compose.
    if (auto* strip = dynamic_cast<CFrameTitleTip*>(g_time_strip); strip && strip->GetPlayheadTime() != t)
      strip->SetPlayheadTime(int64_t(t), false);
    // Asked only when the frame and event stayed the same. It looks at preview_time_, which
    // already holds the new time here.
    if (!redraw) redraw = HasVisibleSetChanged();
    // A full composition is costly at this rate, so when just the pointer moves, only its old and
    // new places are drawn.
    if (redraw) PaintPreviewFrame(t);
    else DrawInterpolatedPointer(t, true);
  } catch (const std::exception& e) {
    platform::log_line(std::string("preview: ") + e.what());
    EndPreview(PreviewRun::End::kNone);
  }
}

// Composes at once and clears compose_needed_, so that the paint which follows merely copies the
// buffer. The selection's handles and other overlays are added only by paintEvent's own
// composition and so do not appear here.
void CZorView::PaintPreviewFrame(uint32_t t) {
  if (!project_->IsProjectReady() || buffer_.isNull()) return;
  Compose(viewport()->rect(), kAll);
  compose_needed_ = false;
  save_under_rect_ = QRect();
  DrawInterpolatedPointer(t, false);
  viewport()->update();
}

// Walks the objects due now beside the list drawn last and reports the first difference. If A and
// B were drawn, then A, B, C differs at the third place, and A alone ends with one match against
// two. The stored pointers are compared and not followed.
bool CZorView::HasVisibleSetChanged() const {
  const vistrel* movie = project_->movie();
  if (!movie) return false;
  const uint32_t now = movie->start_ms + ShownTime();
  // In drawing order, as DrawObjects keeps them; nothing is changed here.
  size_t i = 0;
  const auto& list = movie->objects.objects();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const timeline_object* o = it->get();
    if (!(o->start_ms <= now && now <= o->end_ms && o->visible) || int(o->scene) != project_->view_mode()) continue;
    if (i >= drawn_objects_.size() || drawn_objects_[i] != o) return true;
    ++i;
  }
  return i != drawn_objects_.size();
}

void CZorView::EndPreview(PreviewRun::End why) {
  if (!playing_) return;
  preview_timer_->stop();
  // Copied out before run_ is reset below, which destroys the setup it comes from.
  const std::optional<uint32_t> stop_at = run_ ? run_->setup().stop_at : std::nullopt;
  const bool at_flag = why == PreviewRun::End::kStopFlag && stop_at.has_value();
  const uint32_t flag_time = stop_at.value_or(0);
  // Cleared before the play-head moves, so that ShownTime answers with the strip's time again and
  // a second call returns at once.
  playing_ = false;
  run_.reset();
  try {
    sound_->StopAll();
  } catch (const std::exception& e) {
    platform::log_line(std::string("preview stop: ") + e.what());
  }
  interpolating_ = false;
  if (project_->movie()) {
    // With a flag at 1250 and a preview that reaches it in the step to 1300, the play-head goes to
    // 1250. In the other cases strip and view are both left at the last step shown.
    if (at_flag) {
      // Exactly at the flag, not at the step past it.
      MovePlayhead(flag_time);
    } else {
      if (g_time_strip && g_time_strip->GetPlayheadTime() != preview_time_)
        g_time_strip->SetPlayheadTime(preview_time_);
      SetCurrentTime(preview_time_);
    }
  }
  Recompose();
  if (g_main_frame) g_main_frame->PostPlayStateChanged();
}
