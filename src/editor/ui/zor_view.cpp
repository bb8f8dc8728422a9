#include "editor/ui/zor_view.h"

#include <QPainter>
#include <QScrollBar>

#include "editor/ui/editor_pointers.h"
#include "editor/zor_project.h"
#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "movie/shown_frames.h"
#include "movie/vistrel.h"

namespace {

// The page sits this far right of and below the scrolled origin.
constexpr int kPageMargin = 16;

QColor FromColorref(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

CZorView::CZorView(ZorProject* project, QWidget* parent) : QAbstractScrollArea(parent), project_(project) {
  setObjectName(QStringLiteral("121"));
  setFrameShape(QFrame::NoFrame);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  UpdateScrollSizes();
}

CZorView::~CZorView() {
  if (g_active_view == this) g_active_view = nullptr;
}

int CZorView::AttachProject(std::unique_ptr<vistrel> movie) {
  if (!movie) return 0;
  const int result = project_->AttachProject(std::move(movie));
  active_ = true;
  RecomposeScreen();
  UpdateScrollSizes();
  viewport()->update();
  return result;
}

std::unique_ptr<vistrel> CZorView::DetachProject() {
  std::unique_ptr<vistrel> movie = project_->DetachProject();
  screen_ = QImage();
  UpdateScrollSizes();
  viewport()->update();
  return movie;
}

bool CZorView::IsProjectReady() const { return project_->IsProjectReady(); }

void CZorView::SetCurrentTime(uint32_t ms) {
  if (!project_->movie()) return;
  project_->SetCurrentTime(ms);
  RecomposeScreen();
  viewport()->update();
}

uint32_t CZorView::GetCurrentTime() const { return project_->current_time_ms(); }

void CZorView::RecomposeScreen() {
  screen_ = QImage();
  const vistrel* movie = project_->movie();
  if (!movie || !project_->IsProjectReady()) return;
  const platform::Rect& capture = movie->capture_rect;
  const int w = capture.right - capture.left, h = capture.bottom - capture.top;
  if (w <= 0 || h <= 0) return;
  screen_ = QImage(w, h, QImage::Format_RGB32);
  screen_.fill(FromColorref(movie->canvas_color));
  const uint32_t at = movie->start_ms + project_->current_time_ms();
  QPainter p(&screen_);
  bool first = true;
  ConstFrameLock lists(&movie->frame_lists);
  for (const auto& record : lists->frames) {
    // The rule every export follows: the first frame from the start, the
    // others from their time, none from before the start.
    const bool shown = record_shown_at(*record, first, movie->start_ms, at);
    first = false;
    if (!shown || record->is_switched_off()) continue;  // a switched-off frame paints nothing
    for (int i = 0; i < record->count; ++i) {
      if (!record->images[i] || record->entry_kind[i] != ENTRY_ENCODED) break;
      std::unique_ptr<Bitmap> part = lossless_to_dib(record->images[i], record->sizes[i]);
      if (!part) break;
      const QImage picture(part->pixels.data(), part->width, part->height, part->stride,
                           part->bits == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
      // Rows are stored bottom-up.
      p.drawImage(record->rects[i].left - capture.left, record->rects[i].top - capture.top,
                  picture.mirrored(false, true));
    }
  }
}

QPoint CZorView::PageOrigin() const {
  return QPoint(kPageMargin - horizontalScrollBar()->value(), kPageMargin - verticalScrollBar()->value());
}

void CZorView::UpdateScrollSizes() {
  const vistrel* movie = project_->movie();
  int w = 100, h = 100;
  if (movie) {
    const int zoom = project_->zoom();
    w = static_cast<int>((movie->canvas_rect.right - movie->canvas_rect.left) * zoom * 0.01) + 32;
    h = static_cast<int>((movie->canvas_rect.bottom - movie->canvas_rect.top) * zoom * 0.01) + 72;
  }
  const QSize area = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, w - area.width()));
  horizontalScrollBar()->setPageStep(area.width());
  verticalScrollBar()->setRange(0, std::max(0, h - area.height()));
  verticalScrollBar()->setPageStep(area.height());
}

void CZorView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollSizes();
}

void CZorView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
  const vistrel* movie = project_->movie();
  if (!movie) return;
  const double scale = project_->zoom() * 0.01;
  const platform::Rect& canvas = movie->canvas_rect;
  const QPoint origin = PageOrigin();
  const QRect page(origin, QSize(static_cast<int>((canvas.right - canvas.left) * scale),
                                 static_cast<int>((canvas.bottom - canvas.top) * scale)));
  p.fillRect(page, FromColorref(movie->canvas_color));
  if (screen_.isNull()) return;
  const platform::Rect& capture = movie->capture_rect;
  const QRect target(origin.x() + static_cast<int>((capture.left - canvas.left) * scale),
                     origin.y() + static_cast<int>((capture.top - canvas.top) * scale),
                     static_cast<int>(screen_.width() * scale), static_cast<int>(screen_.height() * scale));
  p.setClipRect(page);
  p.drawImage(target, screen_);
}

void CZorView::Repaint() { viewport()->update(); }

vistrel* CZorView::GetMovie() const { return project_->movie(); }
int CZorView::GetViewMode() const { return project_->view_mode(); }
void CZorView::SetViewMode(int mode) { project_->SetViewMode(mode); }
bool CZorView::IsModified() const { return project_->IsModified() != 0; }

int CZorView::SetModified(int value) {
  const int previous = project_->SetModified(value);
  if (previous != value && g_main_frame) g_main_frame->SetModifiedMark(value != 0);
  return previous;
}

int CZorView::GetZoom() const { return project_->zoom(); }

void CZorView::SetZoom(int percent) {
  if (!project_->SetZoom(percent)) return;
  UpdateScrollSizes();
  viewport()->update();
}

int CZorView::GetMouseMode() const { return project_->mouse_mode(); }
void CZorView::SetMouseMode(int mode) { project_->SetMouseMode(mode); }
bool CZorView::IsAtEnd() const { return project_->current_time_ms() >= project_->duration_ms(); }
bool CZorView::IsAtBeginning() const { return project_->current_time_ms() == 0; }
bool CZorView::GetShowMouseTrack() const { return project_->show_mouse_track(); }
void CZorView::SetShowMouseTrack(bool show) { project_->SetShowMouseTrack(show); }
bool CZorView::GetShowViewRect() const { return project_->show_view_rect(); }
void CZorView::SetShowViewRect(bool show) { project_->SetShowViewRect(show); }
void CZorView::GoToBeginning() { SetCurrentTime(0); }
void CZorView::GoToEnd() { SetCurrentTime(project_->duration_ms()); }
