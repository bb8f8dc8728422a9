// The command table's rules and the frame's own commands: bars, windows,
// the tray's Popup, the deferred insertion, the pop-up dismiss list and the
// dialogs of the Tools menu.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFont>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "app/translation.h"
#include "editor/ui/editor_pointers.h"
#include "editor/ui/object_tips.h"
#include "items/timeline_object.h"
#include "objectui/ui/bcg_color_menu_button.h"
#include "mainframe/command_table.h"
#include "mainframe/frame_algorithms.h"
#include "mainframe/main_frame.h"
#include "mainframe/project_window.h"
#include "movie/mouse_sounds.h"
#include "movie/vistrel.h"
#include "res/commands.h"

namespace {

// Turns the state of the frame and the active view into the conditions that decide how commands
// show, and carries out the commands for bars, windows, insertion, cropping and movie settings.
// Handlers are entered in the frame's id table, and most of them act on two shared pointers,
// g_active_view and current_movie_, giving up quietly when the one they need is null. Dialog
// commands follow one path: open through dialogs_, go on only with IDOK, then mark the project
// modified and repaint where the picture changed. Insertions take a detour through a timer, and
// pop-ups are dismissed from the event filter.
constexpr uint8_t kSoundType = 17, kGroupType = 21;

}  // namespace

// Fills handlers_, where a second registration for the same id replaces the first, so the order
// against other topics' registrations matters if they share an id. The handlers take no argument;
// one that needs the command id goes through the other RegisterHandler overload.
void CMainFrame::RegisterCommandHandlers() {
  RegisterHandler(cmd::kViewStandardBar, &CMainFrame::OnViewStandardBar);
  RegisterHandler(cmd::kViewEditBar, &CMainFrame::OnViewEditBar);
  RegisterHandler(cmd::kViewTimeline, &CMainFrame::OnViewTimeline);
  RegisterHandler(cmd::kViewStatusBar, &CMainFrame::OnViewStatusBar);
  RegisterHandler(cmd::kViewMouseTrack, &CMainFrame::OnViewMouseTrack);
  RegisterHandler(cmd::kViewObjectTips, &CMainFrame::OnViewObjectTips);
  RegisterHandler(cmd::kViewRectangle, &CMainFrame::OnViewRectangle);
  RegisterHandler(cmd::kCloseAll, &CMainFrame::OnCloseAll);
  RegisterHandler(cmd::kCascade, &CMainFrame::OnCascade);
  RegisterHandler(cmd::kTile, &CMainFrame::OnTile);
  RegisterHandler(cmd::kArrangeIcons, &CMainFrame::OnArrangeIcons);
  RegisterHandler(cmd::kPopup, &CMainFrame::OnPopup);
  RegisterHandler(cmd::kConsole, &CMainFrame::OnConsole);
  RegisterHandler(cmd::kModifDim, &CMainFrame::OnModifDim);
  // The canvas dialog answers to kVectorTest; search for that id, not for a canvas name, when
  // tracing the command.
  RegisterHandler(cmd::kVectorTest, &CMainFrame::OnCanvasDlg);
  RegisterHandler(cmd::kMouseSound, &CMainFrame::OnMouseSound);
  RegisterHandler(cmd::kDocProperties, &CMainFrame::OnDocProperties);
  RegisterHandler(cmd::kPlayControlBar, &CMainFrame::OnPlayControlBar);
  RegisterHandler(cmd::kLoadingScreenDlg, &CMainFrame::OnLoadingScreenDlg);
  RegisterHandler(cmd::kRemoveLoadingScreen, &CMainFrame::OnRemoveLoadingScreen);
  RegisterHandler(cmd::kRemoveControlBar, &CMainFrame::OnRemoveControlBar);
  RegisterHandler(cmd::kCanvasSize, &CMainFrame::OnCanvasSize);
  RegisterHandler(cmd::kCropMovie, &CMainFrame::OnCropMovie);
  RegisterHandler(cmd::kCropApply, &CMainFrame::OnCropApply);
  RegisterHandler(cmd::kCropCancel, &CMainFrame::OnCropCancel);
  RegisterHandler(cmd::kMixAudio, &CMainFrame::OnMixAudio);
}

// Takes one snapshot of everything the rules test, so all commands are judged against the same
// moment. Fields that depend on a view, movie or time strip keep their defaults when that object
// is absent; a new rule must therefore give the right answer for the default too.
CommandConditions CMainFrame::GatherConditions() const {
  CommandConditions c;
  ViewCommands* view = g_active_view;
  c.P = current_movie_ != nullptr;
  c.V = view != nullptr;
  c.T = g_time_strip != nullptr;
  c.O = g_object_tree != nullptr;
  // D is true while no narration is running, and R below is true while the view is not playing:
  // both are "free to act" conditions, the reverse of the state they read.
  c.D = narration_running == 0;
  c.recorder_state = recorder_state;
  if (view) {
    vistrel* movie = view->GetMovie();
    c.A = movie != nullptr;
    c.N = view->GetViewMode() == 0;
    c.R = !view->IsPlaying();
    c.Y = view->IsReadyToPlay();
    timeline_object* selected = view->GetSelectedObject();
    const std::vector<timeline_object*> multi = view->GetMultiSelection();
    c.S = selected != nullptr;
    c.M = !multi.empty();
    c.selected_is_group = selected && selected->type() == kGroupType;
    // Counts only the sound objects within the multiple selection; the single selected object is
    // not looked at here.
    c.multi_sound_objects = static_cast<int>(
        std::count_if(multi.begin(), multi.end(), [](timeline_object* o) { return o->type() == kSoundType; }));
    c.zoom = view->GetZoom();
    c.mouse_mode = view->GetMouseMode();
    c.view_modified = view->IsModified();
    c.can_undo = view->CanUndo();
    c.can_paste = view->CanPaste();
    c.at_end = view->IsAtEnd();
    c.at_beginning = view->IsAtBeginning();
    c.show_mouse_track = view->GetShowMouseTrack();
    c.show_view_rect = view->GetShowViewRect();
    // The view can exist without a movie, so the movie's own fields need this second check.
    if (movie) {
      c.movie_has_stop_flags = !movie->stop_flags.empty();
      c.movie_has_loading_screen = movie->has_loading_screen != 0;
      c.control_bar_kind = movie->control_bar_kind;
    }
  }
  if (g_time_strip) {
    c.time_range = g_time_strip->HasTimeRange();
    c.event_at_playhead = g_time_strip->EventAtPlayhead();
  }
  c.project_windows = static_cast<int>(project_windows_.size());
  c.project_child_active = ActiveProjectWindow() != nullptr;
  // The entry number counts only windows that have a view. With windows A, B and C where B has no
  // view, an active C gets entry 1, not its index 2 in project_windows_.
  int entry = 0;
  for (ProjectWindow* w : project_windows_) {
    if (!w->View()) continue;
    if (view && w->View() == view) c.active_window_entry = entry;
    ++entry;
  }
  // isVisible() is also false while the main window itself is hidden, so these flags describe what
  // is on screen, not which bars are switched on.
  c.standard_bar_visible = Toolbar(cmd::kMainBar) && Toolbar(cmd::kMainBar)->isVisible();
  c.edit_bar_visible = Toolbar(cmd::kObjectBar) && Toolbar(cmd::kObjectBar)->isVisible();
  c.timeline_visible = timeline_ && timeline_->isVisible();
  c.status_bar_visible = statusBar()->isVisible();
  c.object_tips_on = IsObjectTipsOn();
  c.main_window_visible = isVisible();
  c.language_entry = chosen_language_;
  return c;
}

// The guard lets callers run this at any time: nothing happens before the command table exists or
// once the frame is marked destroyed.
void CMainFrame::UpdateCommands() {
  if (commands_ && !destroyed_) commands_->Apply(GatherConditions());
}

// --- deferred insertion

void CMainFrame::QueueInsert(int mode, int command) {
  // One insertion can wait at a time. A second request within the 100 ms is dropped whole, so
  // neither its command nor its mouse mode replaces the first.
  if (insert_pending_) return;
  insert_command_ = command;
  if (g_active_view) g_active_view->SetMouseMode(mode);
  // The menu or button that sent the command closes before the dialog opens.
  insert_pending_ = true;
  // With the frame as the timer's context, Qt drops the call if the frame is destroyed before the
  // delay ends.
  QTimer::singleShot(100, this, &CMainFrame::RunPendingInsert);
}

// Second half of QueueInsert. The active view is looked up afresh, since it may have closed during
// the delay; with no view the request is simply forgotten.
void CMainFrame::RunPendingInsert() {
  const int command = insert_command_;
  // The pending state is cleared before the insertion starts, so an early return or an exception
  // can't leave later insertions blocked, and a new one can be queued while this one is still
  // running.
  insert_command_ = 0;
  insert_pending_ = false;
  ViewCommands* view = g_active_view;
  if (!view) return;
  // This runs from a timer, and exceptions must not pass through Qt's event loop. A failed
  // insertion is logged, and the commands are still refreshed below.
  try {
    switch (command) {
      case cmd::kNote: view->InsertNote(); break;
      case cmd::kButton: view->InsertButton(); break;
      case cmd::kText: view->InsertText(); break;
      case cmd::kSound: view->InsertSound(); break;
      case cmd::kImages: view->InsertImage(); break;
      case cmd::kColorfulNote: view->InsertColorfulNote(); break;
    }
  } catch (const std::exception& e) {
    platform::log_line(std::string("insert: ") + e.what());
  }
  UpdateCommands();
}

// --- pop-ups that go away with the mouse

void CMainFrame::AddPopupDismiss(PopupDismissEntry* entry) {
  // The list keeps bare pointers and does not own them: an entry must be taken out with
  // RemovePopupDismiss before it is destroyed.
  if (entry) popup_dismiss_.push_back(entry);
}

// Removes every occurrence of the entry, and does nothing when it is not listed, so it may be
// called more than once.
void CMainFrame::RemovePopupDismiss(PopupDismissEntry* entry) { std::erase(popup_dismiss_, entry); }

// Watches mouse events for the registered pop-ups without consuming them. Entries choose by flag
// whether they go when the pointer leaves their rectangle, on a button, or both.
bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
  if (!popup_dismiss_.empty()) {
    const QEvent::Type t = e->type();
    if (t == QEvent::MouseMove) {
      // Global coordinates are needed because the event may belong to any watched widget; the
      // entries' rectangles are compared in the same screen coordinates.
      const QPoint p = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
      // Loops over a copy, as Dismiss may lead to RemovePopupDismiss, which would invalidate
      // iterators into the live list. The rectangle excludes its right and bottom edges: with left
      // 10 and right 50, x = 49 is inside and x = 50 dismisses.
      for (PopupDismissEntry* entry : std::vector<PopupDismissEntry*>(popup_dismiss_))
        if ((entry->flags & PopupDismissEntry::kOnMoveOutside) &&
            !(p.x() >= entry->left && p.x() < entry->right && p.y() >= entry->top && p.y() < entry->bottom))
          entry->Dismiss();
    } else if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease) {
      // Ignoring the left release means that the click which opens a pop-up on press does not
      // close it again when the button comes up. The other buttons count on both press and
      // release.
      const auto* me = static_cast<QMouseEvent*>(e);
      // The left button counts on press only.
      if (t == QEvent::MouseButtonPress || me->button() != Qt::LeftButton)
        for (PopupDismissEntry* entry : std::vector<PopupDismissEntry*>(popup_dismiss_))
          if (entry->flags & PopupDismissEntry::kOnButton) entry->Dismiss();
    }
  }
  // The event goes on to its target even when it dismissed a pop-up, so the same click also works
  // on what lies under it.
  return QMainWindow::eventFilter(watched, e);
}

// --- display acceleration: X11 has no such setting

int CMainFrame::GetDisplayAccelerationLevel() { return -1; }

// The level is ignored and the result is the same -1 that reading gives.
int CMainFrame::SetDisplayAccelerationLevel(int /*level*/) { return -1; }

// The bold font is built from the dialog's font, not the item's, so a family or size set on the
// item alone is replaced. The dialog keeps its own font, as only a copy is changed.
bool CMainFrame::SetDlgItemBold(QWidget* dialog, QWidget* item) {
  if (!dialog || !item) return false;
  QFont f = dialog->font();
  f.setWeight(QFont::Bold);
  item->setFont(f);
  return true;
}

void CMainFrame::SetActiveViewModified(int flag) {
  if (g_active_view) g_active_view->SetModified(flag);
}

// Without an active view the answer is 0, the same as for an unmodified one.
int CMainFrame::IsActiveViewModified() const { return g_active_view && g_active_view->IsModified() ? 1 : 0; }

// --- services for the view

CBCGColorMenuButton* CMainFrame::ColourButton(int id) const {
  // Uses find because operator[] would add a null button for an unknown id, and is not available
  // in a const method.
  auto it = colour_buttons_.find(id);
  return it == colour_buttons_.end() ? nullptr : it->second;
}

// Shows the object's three colours on the fill, line and text buttons. With no object the buttons
// keep their last colours, and a button missing from the bar is skipped.
void CMainFrame::SyncColorButtons(const timeline_object* object) {
  if (!object) return;
  const std::pair<int, uint32_t> words[] = {
      {cmd::kFillColour, object->fill_color}, {cmd::kLineColour, object->line_color}, {cmd::kTextColour, object->text_color}};
  for (auto [id, word] : words)
    if (CBCGColorMenuButton* b = ColourButton(id)) {
      // Each colour word holds both colour and alpha, which the button takes separately.
      const ButtonColour c = ButtonColourFromWord(word);
      b->SetColor(c.colorref, true);
      b->SetTransparency(c.alpha);
    }
}

void CMainFrame::ShowAlignToolbar(bool show) {
  QToolBar* bar = Toolbar(cmd::kAlignBar);
  if (bar && bar->isVisible() != show) bar->setVisible(show);
}

void CMainFrame::UpdatePlayButton() {
  // Without a view the button keeps the icon and text it had last.
  if (!g_active_view) return;
  const bool playing = g_active_view->IsPlaying();
  QAction* play = commands_->Action(cmd::kPlay);
  play->setIcon(playing ? pause_icon_ : play_icon_);
  play->setText(playing ? pause_caption_ : play_caption_);
}

// Derives both bars from the view mode: 1 shows the loading bar, 2 the crop bar, and any other
// mode, or no view, hides both. Calling it again with the mode unchanged has no further effect.
void CMainFrame::SyncModeBars() {
  const int mode = g_active_view ? g_active_view->GetViewMode() : 0;
  if (QToolBar* b = Toolbar(cmd::kLoadingBar)) b->setVisible(g_active_view && mode == 1);
  if (QToolBar* b = Toolbar(cmd::kCropBar)) b->setVisible(g_active_view && mode == 2);
}

// --- View menu

void CMainFrame::OnViewStandardBar() { ToggleBar(Toolbar(cmd::kMainBar)); }
void CMainFrame::OnViewEditBar() { ToggleBar(Toolbar(cmd::kObjectBar)); }
void CMainFrame::OnViewTimeline() { ToggleBar(timeline_); }
void CMainFrame::OnViewStatusBar() { ToggleBar(statusBar()); }

void CMainFrame::OnViewMouseTrack() {
  if (!g_active_view || !g_active_view->GetMovie()) return;
  g_active_view->SetShowMouseTrack(!g_active_view->GetShowMouseTrack());
  g_active_view->Repaint();
}

// The setting is not tied to a view, so it can be switched with no project open.
void CMainFrame::OnViewObjectTips() { SetObjectTipsOn(!IsObjectTipsOn()); }

void CMainFrame::OnViewRectangle() {
  if (!g_active_view || !g_active_view->GetMovie()) return;
  g_active_view->SetShowViewRect(!g_active_view->GetShowViewRect());
  g_active_view->Repaint();
}

// --- Window menu

void CMainFrame::OnCloseAll() {
  // Closing a window takes its entry out of project_windows_, hence the copy. Windows without a
  // movie are passed over, and a window may stay open if its close request is refused.
  for (ProjectWindow* w : std::vector<ProjectWindow*>(project_windows_))
    if (w->View() && w->View()->GetMovie()) w->SubWindow()->close();
}

void CMainFrame::OnCascade() { mdi_->cascadeSubWindows(); }

void CMainFrame::OnTile() {
  // One above the other, each the full width.
  const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
  if (windows.isEmpty()) return;
  // Whole-number division can leave a few pixels free at the bottom: three windows in a height of
  // 700 get 233 each, at 0, 233 and 466, and one pixel remains. The empty list is turned away
  // above to avoid dividing by zero.
  const int h = mdi_->viewport()->height() / static_cast<int>(windows.size());
  int y = 0;
  for (QMdiSubWindow* w : windows) {
    // Maximised and minimised windows are restored first so that the geometry set next applies to
    // their normal state.
    w->showNormal();
    w->setGeometry(0, y, mdi_->viewport()->width(), h);
    y += h;
  }
}

void CMainFrame::OnArrangeIcons() {
  // The minimised project windows in creation order, in rows along the
  // bottom of the project area from the left, the next row above a full
  // one; the others stay where they are.
  QList<QMdiSubWindow*> icons;
  for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder))
    if (w->isMinimized() && !w->isHidden()) icons.push_back(w);
  if (icons.isEmpty()) return;
  const QRect area = mdi_->viewport()->rect();
  int row_height = 0;
  // The tallest icon sets the height of every row, so rows can't overlap when heights differ.
  for (QMdiSubWindow* w : icons) row_height = std::max(row_height, w->height());
  int x = 0, y = area.height() - row_height;
  for (QMdiSubWindow* w : icons) {
    // Three icons of 200 by 30 in an area of 500 by 400 start at y = 370: two fit at x = 0 and
    // 200, the third would end at 600 and moves to x = 0, y = 340. The test x > 0 keeps an icon
    // wider than the area from leaving an empty row.
    if (x > 0 && x + w->width() > area.width()) {
      x = 0;
      y -= row_height;
    }
    // Shorter icons are lined up with the bottom of their row.
    w->move(x, y + row_height - w->height());
    x += w->width();
  }
}

void CMainFrame::OnPopup() {
  show();
  // show() makes a hidden window visible but leaves a minimised one minimised, so that state is
  // undone separately before raising.
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

// --- dialogs of other parts

void CMainFrame::OnConsole() { dialogs_->RunConsoleDlg(); }
void CMainFrame::OnModifDim() { dialogs_->RunModifDimDlg(); }
void CMainFrame::OnCanvasDlg() { dialogs_->RunCanvasDlg(); }

void CMainFrame::OnMouseSound() {
  if (!current_movie_ || !g_active_view) return;
  // Stands in when the view offers no remover of its own. It lives on this stack frame, so the
  // dialog may use the reference only until it returns.
  ObjectRemover direct;
  ObjectRemover* remover = g_active_view->GetObjectRemover();
  if (dialogs_->RunMouseSoundDlg(*current_movie_, remover ? *remover : direct) == platform::IDOK) {
    SetActiveViewModified(1);
    g_active_view->Repaint();
  }
}

// Same course as OnMouseSound with the other dialog, reached from the view through FrameServices;
// keep the two in step.
void CMainFrame::OpenMouseSheet() {
  if (!current_movie_ || !g_active_view) return;
  ObjectRemover direct;
  ObjectRemover* remover = g_active_view->GetObjectRemover();
  if (dialogs_->RunMouseSheet(*current_movie_, remover ? *remover : direct) == platform::IDOK) {
    SetActiveViewModified(1);
    g_active_view->Repaint();
  }
}

void CMainFrame::OnDocProperties() {
  if (!current_movie_ || !g_active_view) return;
  if (dialogs_->RunDocPropertiesDlg(*current_movie_) == platform::IDOK) SetActiveViewModified(1);
}

// The dialog previews its choice on the live movie: each change writes control_bar_kind and
// repaints. The starting values are therefore kept, and any result but IDOK writes them back
// without marking the project modified.
void CMainFrame::OnPlayControlBar() {
  if (!current_movie_ || !g_active_view) return;
  vistrel& movie = *current_movie_;
  PlayBarData data{movie.control_bar_kind, movie.control_bar_on_top, movie.preload_percent};
  const PlayBarData old = data;
  // Captures nothing and gets the frame through the context pointer. Movie and view are checked on
  // each call because the callback runs while the dialog is open.
  auto preview = [](int kind, bool chosen, void* context) {
    auto* frame = static_cast<CMainFrame*>(context);
    if (!frame->current_movie_) return;
    frame->current_movie_->control_bar_kind = static_cast<uint8_t>(kind);
    if (!g_active_view) return;
    // A bar chosen in the list is brought into view below the canvas.
    if (chosen && kind != 0) g_active_view->ScrollToBottom();
    g_active_view->Repaint();
  };
  if (dialogs_->RunPlayBarDlg(data, preview, this) == platform::IDOK) {
    movie.control_bar_kind = static_cast<uint8_t>(data.kind);
    movie.control_bar_on_top = data.on_top;
    movie.preload_percent = data.preload_percent;
    SetActiveViewModified(1);
  } else {
    movie.control_bar_kind = static_cast<uint8_t>(old.kind);
    movie.control_bar_on_top = old.on_top;
    movie.preload_percent = old.preload_percent;
  }
  if (g_active_view) g_active_view->Repaint();
}

void CMainFrame::OnLoadingScreenDlg() {
  if (!g_active_view || !current_movie_) return;
  loading_screen& ls = current_movie_->loading;
  // The stored colours keep the colour in the upper 24 bits, while the dialog works with the bare
  // 24-bit value: 0x112233FF goes in as 0x112233.
  LoadingSetData data{ls.border_width, ls.fill_color >> 8, ls.border_color >> 8, ls.alpha, ls.percent};
  if (dialogs_->RunLoadingSetDlg(data) != platform::IDOK) return;
  ls.border_width = data.border_width;
  // Shifts the colour back and sets the low byte to 255, so 0x112233 becomes 0x112233FF. Whatever
  // the low byte held before is replaced, even if the colour was not touched.
  ls.fill_color = (data.fill_colour << 8) | 255;
  ls.border_color = (data.border_colour << 8) | 255;
  ls.alpha = data.alpha;
  ls.percent = data.percent;
  g_active_view->Repaint();
  SetActiveViewModified(1);
}

// Works only in view mode 0, with a time strip and nothing playing. Only the has_loading_screen
// flag is cleared; the settings in the movie's loading member stay as they were.
void CMainFrame::OnRemoveLoadingScreen() {
  ViewCommands* view = g_active_view;
  if (!view || !view->GetMovie() || !g_time_strip || view->GetViewMode() != 0 || view->IsPlaying()) return;
  view->StopPlayback();
  vistrel* movie = view->GetMovie();
  const bool had = movie->has_loading_screen != 0;
  movie->has_loading_screen = 0;
  // A movie that had no loading screen is not marked modified.
  if (had) SetActiveViewModified(1);
}

void CMainFrame::OnRemoveControlBar() {
  // Kind 0 means no control bar, so there is nothing to remove and the project stays unmarked.
  if (!current_movie_ || !g_active_view || current_movie_->control_bar_kind == 0) return;
  current_movie_->control_bar_kind = 0;
  SetActiveViewModified(1);
  g_active_view->Repaint();
}

void CMainFrame::OnCanvasSize() {
  if (!g_active_view || !current_movie_ || g_active_view->GetViewMode() != 0) return;
  if (dialogs_->RunCanvasSizeDlg(*current_movie_) != platform::IDOK) return;
  SetActiveViewModified(1);
  // The scroll ranges depend on the canvas size and are brought up to date before the repaint.
  g_active_view->UpdateScrollSizes();
  g_active_view->Repaint();
}

// Prepares the view in order: playback stops, the zoom returns to 100, the view enters mode 2, and
// only then does the crop begin. OnCropApply or OnCropCancel ends it by going back to mode 0.
void CMainFrame::OnCropMovie() {
  ViewCommands* view = g_active_view;
  if (!view) return;
  if (view->IsPlaying()) {
    view->StopPlayback();
    QThread::msleep(200);
  }
  if (view->GetZoom() != 100) view->SetZoom(100);
  view->SetViewMode(2);
  view->BeginCrop();
  if (QToolBar* b = Toolbar(cmd::kCropBar)) b->show();
}

void CMainFrame::OnCropApply() {
  if (!g_active_view) return;
  g_active_view->ApplyCrop();
  // The crop is a new movie: the old one is gone.
  current_movie_ = g_active_view->GetMovie();
  // current_movie_ is renewed before the mode changes, so code that runs as a result of the change
  // no longer finds the replaced movie.
  g_active_view->SetViewMode(0);
  if (QToolBar* b = Toolbar(cmd::kCropBar)) b->hide();
  SetActiveViewModified(1);
}

// Leaves crop mode like OnCropApply, but the movie is not replaced, so current_movie_ stays valid
// and the modified mark is not touched.
void CMainFrame::OnCropCancel() {
  if (!g_active_view) return;
  g_active_view->CancelCrop();
  g_active_view->SetViewMode(0);
  if (QToolBar* b = Toolbar(cmd::kCropBar)) b->hide();
}

void CMainFrame::OnMixAudio() {
  // The mixing is done by the object tree; without one the command does nothing.
  if (g_object_tree) g_object_tree->MixAudioLayers();
}
