/*
 * Ties one open project to its view, its rulers and the frame. Activation publishes the view
 * through the shared g_active_view and its movie through the frame; deactivation withdraws both.
 * The old window must therefore be deactivated before the new one is activated, or it would clear
 * what the new one had just set. Calls to the frame are skipped once the frame has been forgotten.
 */
#include "mainframe/mdi_zor_child.h"

#include <QCloseEvent>
#include <QGridLayout>

#include "editor/ui/editor_pointers.h"
#include "editor/ui/ruler_wnd.h"
#include "editor/ui/zor_view.h"
#include "editor/zor_project.h"
#include "mainframe/main_frame.h"
#include "mainframe/my_status_bar.h"

CMDIZorChild::CMDIZorChild(CMainFrame* frame) : frame_(frame), project_(std::make_unique<ZorProject>()) {
  setObjectName(QStringLiteral("122"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  top_ruler_ = new RulerWnd(body, true);
  top_ruler_->setFixedHeight(kRulerThickness);
  left_ruler_ = new RulerWnd(body, false);
  left_ruler_->setFixedWidth(kRulerThickness);
  view_ = new CZorView(project_.get(), body);
  view_->SetRulers(this);
  // Until the mouse moves, the rulers count from the page's corner.
  UpdateHorzRuler(-2 * kRulerThickness, 0);
  // The top ruler also spans the corner above the left one, and its origin lies one thickness
  // further out: -32 against -16.
  UpdateVertRuler(-kRulerThickness, 0);
  grid->addWidget(top_ruler_, 0, 0, 1, 2);
  grid->addWidget(left_ruler_, 1, 0);
  grid->addWidget(view_, 1, 1);
  setWidget(body);
}

CMDIZorChild::~CMDIZorChild() {
  // The view shows the project: it goes first.
  if (g_active_view == view_) g_active_view = nullptr;
  if (view_) view_->SetRulers(nullptr);
  // Deleting the container here destroys the view while project_ still exists. Left to the base
  // class, that would happen after the members, and so the project, were gone.
  delete widget();
  view_ = nullptr;
  if (frame_) frame_->ProjectWindowDestroyed(this);
}

ViewCommands* CMDIZorChild::View() { return view_; }

bool CMDIZorChild::OnCmdMsg(int) {
  // The view takes its commands from the frame; the window has none of its own.
  return false;
}

void CMDIZorChild::OnMDIActivate(bool activating) {
  if (activating) {
    if (view_ && view_->GetMovie()) {
      g_active_view = view_;
      if (frame_) frame_->SetCurrentMovie(view_->GetMovie());
      if (g_time_strip) g_time_strip->SetPlayheadTime(view_->GetCurrentTime());
    }
    if (g_active_view) {
      if (frame_) frame_->SyncModeBars();
      view_->SetActive(true);
    }
    if (frame_ && tab_) frame_->StatusBar()->ActivateTab(tab_);
  } else {
    if (g_active_view) {
      // Playback stops before the last picture is composed and before the view turns inactive; the
      // shared pointer is cleared last because these steps still use it.
      if (g_active_view->IsPlaying()) g_active_view->StopPlayback();
      // Composed once more now: an inactive view only shows its last picture.
      if (view_) view_->PaintImmediately();
      else g_active_view->Repaint();
      if (view_) view_->SetActive(false);
    }
    g_active_view = nullptr;
    if (frame_) frame_->SetCurrentMovie(nullptr);
  }
  setWindowTitle(title_);
}

namespace {

void UpdateRuler(RulerWnd* ruler, int origin, int cursor) {
  if (!ruler) return;
  // The view may report the same values again; a ruler is repainted only when its origin or guide
  // has moved.
  if (ruler->scroll_origin() == origin && ruler->guide_position() == cursor) return;
  ruler->set_scroll_origin(origin);
  ruler->set_guide_position(cursor);
  ruler->update();
}

}  // namespace

void CMDIZorChild::UpdateHorzRuler(int origin_x, int cursor_x) { UpdateRuler(top_ruler_, origin_x, cursor_x); }

void CMDIZorChild::UpdateVertRuler(int origin_y, int cursor_y) { UpdateRuler(left_ruler_, origin_y, cursor_y); }

void CMDIZorChild::closeEvent(QCloseEvent* e) {
  // A refusal from the frame keeps the window open, and the frame hears of the closing only after
  // it has agreed. Without a frame the window closes unasked.
  if (frame_ && !frame_->QueryCloseProjectWindow(this)) {
    e->ignore();
    return;
  }
  if (frame_) frame_->ProjectWindowClosing(this);
  QMdiSubWindow::closeEvent(e);
}
