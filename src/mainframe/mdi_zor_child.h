#pragma once
// A project window: the sub-window of the project area that owns one open
// project (ZorProject) and shows it in its editing view, with a ruler along
// the top and one down the left, 16 pixels each. Activating it makes its
// view and movie the ones every command works on; closing it asks about
// unsaved changes (the frame's file commands answer).
#include <QMdiSubWindow>

#include <memory>

#include "editor/ui/ruler_wnd.h"
#include "editor/ui/zor_view.h"
#include "mainframe/mdi_tab_wnd.h"
#include "mainframe/project_window.h"

class CMainFrame;
class ZorProject;

class CMDIZorChild : public QMdiSubWindow, public ProjectWindow, public ViewRulers {
 public:
  static constexpr int kRulerThickness = 16;

  explicit CMDIZorChild(CMainFrame* frame);
  ~CMDIZorChild() override;

  ZorProject& Project() { return *project_; }
  CZorView* ZorView() const { return view_; }
  CMdiTabWnd::Tab* Tab() const { return tab_; }
  void SetTab(CMdiTabWnd::Tab* tab) { tab_ = tab; }
  // The frame goes away before its windows: nothing is asked of it then.
  void ForgetFrame() { frame_ = nullptr; }

  // The frame's activation and deactivation steps for this window.
  void OnMDIActivate(bool activating);
  // The view reports its scroll origin and the mouse; the rulers follow.
  void UpdateHorzRuler(int origin_x, int cursor_x) override;
  void UpdateVertRuler(int origin_y, int cursor_y) override;
  RulerWnd* TopRuler() const { return top_ruler_; }
  RulerWnd* LeftRuler() const { return left_ruler_; }

  // --- ProjectWindow
  QMdiSubWindow* SubWindow() override { return this; }
  bool OnCmdMsg(int id) override;
  QString StoredTitle() const override { return title_; }
  void SetStoredTitle(const QString& title) override { title_ = title; }
  ViewCommands* View() override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  CMainFrame* frame_;
  // Declared before the view's container, which is deleted first.
  std::unique_ptr<ZorProject> project_;
  QString title_;
  CMdiTabWnd::Tab* tab_ = nullptr;
  RulerWnd* top_ruler_ = nullptr;
  RulerWnd* left_ruler_ = nullptr;
  CZorView* view_ = nullptr;
};
