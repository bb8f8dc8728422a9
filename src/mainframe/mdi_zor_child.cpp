#include "mainframe/mdi_zor_child.h"

#include <QCloseEvent>
#include <QGridLayout>

#include "editor/ui/editor_pointers.h"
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
  // The rulers' places; they show a plain band until they measure.
  top_ruler_ = new QWidget(body);
  top_ruler_->setObjectName(QStringLiteral("top_ruler"));
  top_ruler_->setFixedHeight(kRulerThickness);
  top_ruler_->setAutoFillBackground(true);
  left_ruler_ = new QWidget(body);
  left_ruler_->setObjectName(QStringLiteral("left_ruler"));
  left_ruler_->setFixedWidth(kRulerThickness);
  left_ruler_->setAutoFillBackground(true);
  view_ = new CZorView(project_.get(), body);
  grid->addWidget(top_ruler_, 0, 0, 1, 2);
  grid->addWidget(left_ruler_, 1, 0);
  grid->addWidget(view_, 1, 1);
  setWidget(body);
}

CMDIZorChild::~CMDIZorChild() {
  // The view shows the project: it goes first.
  if (g_active_view == view_) g_active_view = nullptr;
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
      if (g_active_view->IsPlaying()) g_active_view->StopPlayback();
      g_active_view->Repaint();
      if (view_) view_->SetActive(false);
    }
    g_active_view = nullptr;
    if (frame_) frame_->SetCurrentMovie(nullptr);
  }
  setWindowTitle(title_);
}

void CMDIZorChild::UpdateHorzRuler(int, int) {
  // Nothing to move until the rulers measure.
}

void CMDIZorChild::UpdateVertRuler(int, int) {}

void CMDIZorChild::closeEvent(QCloseEvent* e) {
  if (frame_ && !frame_->QueryCloseProjectWindow(this)) {
    e->ignore();
    return;
  }
  if (frame_) frame_->ProjectWindowClosing(this);
  QMdiSubWindow::closeEvent(e);
}
