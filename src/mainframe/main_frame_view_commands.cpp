// Commands the frame forwards to the active view, the time ruler strip and
// the object tree: editing, tools, playing, zoom, colours, align and size,
// markers, moving objects to a frame and hidden frames. Each does nothing
// while its target is missing, and an error inside the view is dropped.
#include <QCoreApplication>
#include <QToolBar>

#include <mutex>

#include "app/translation.h"
#include "editor/ui/editor_pointers.h"
#include "items/timeline_object.h"
#include "objectui/ui/bcg_color_menu_button.h"
#include "objectui/ui/bcg_line_type_menu_button.h"
#include "mainframe/frame_algorithms.h"
#include "mainframe/main_frame.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"
#include "platform/ui/qt_message_service.h"
#include "res/private_messages.h"
#include "res/commands.h"

namespace {

// Runs the frame's editing commands on whichever view, time strip or object tree is active.
// Registration ties command ids to handlers; a handler takes the global pointer, returns early if
// it or the project it needs is null, makes the call, then marks the project modified or refreshes
// what shows the change. Guarded wraps most calls into the view: a std::exception is logged under
// the given name and goes no further, so the lines after Guarded still run. Other exception types
// pass through.
template <class F>
void Guarded(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    platform::log_line(std::string(what) + ": " + e.what());
  }
}

}  // namespace

void CMainFrame::RegisterViewHandlers() {
  using namespace cmd;
  for (int id : {kUndo, kCut, kCopy, kPaste, kLayerUp, kLayerDown, kLayerTop, kLayerBottom, kGroup, kUngroup,
                 kSelectTool, kLine, kRectangle, kEllipse, kTextField, kControlBarTool, kPause, kBeginning, kEnd,
                 kStepForward, kStepBackward, kStepForwardKey, kStepBackwardKey, kClearMultiSelection})
    RegisterHandler(id, &CMainFrame::OnViewForward);
  for (int id : {kNote, kButton, kText, kSound, kImages, kColorfulNote}) RegisterHandler(id, &CMainFrame::OnInsertCommand);
  for (int id : {kZoomIn, kZoomOut, kZoom25, kZoom50, kZoom75, kZoom100, kZoom200, kZoom400})
    RegisterHandler(id, &CMainFrame::OnZoom);
  for (int id : {kLineColour, kFillColour, kTextColour, kLineWidth}) RegisterHandler(id, &CMainFrame::OnColourButton);
  // The loop needs the align and size ids to be consecutive from kAlignLeft to kSameSize; an
  // unrelated id placed between them would be sent to OnAlign too.
  for (int id = kAlignLeft; id <= kSameSize; ++id) RegisterHandler(id, &CMainFrame::OnAlign);
  for (int id : {kInsertStopFlag, kInsertAction, kModifyAction, kInsertFrameLabel, kRenameFrameLabel, kDeleteFlag,
                 kRemoveAllFlags, kToggleTimelineHeight})
    RegisterHandler(id, &CMainFrame::OnMarker);
  RegisterHandler(kNextFlag, &CMainFrame::OnNextFlag);
  RegisterHandler(kPrevFlag, &CMainFrame::OnPrevFlag);
  RegisterHandler(kMoveToFrame, &CMainFrame::OnMoveToFrame);
  RegisterHandler(kShowAllFrames, &CMainFrame::OnShowAllFrames);
  RegisterHandler(kHideFrame, &CMainFrame::OnHideFrame);
  RegisterHandler(kShowFrame, &CMainFrame::OnShowFrame);
  RegisterHandler(kCopyFrame, &CMainFrame::OnCopyFrame);
  RegisterHandler(kPlay, &CMainFrame::OnPlay);
  RegisterHandler(kScreenShot, &CMainFrame::OnScreenShot);
  RegisterHandler(kLoadingScreen, &CMainFrame::OnLoadingScreen);
  RegisterHandler(kLeaveLoadingScreen, &CMainFrame::OnLeaveLoadingScreen);
  for (int id : {kDelete, kNudgeUp, kNudgeDown, kNudgeLeft, kNudgeRight}) RegisterHandler(id, &CMainFrame::OnEditObjects);
}

void CMainFrame::OnEditObjects(int id) {
  ViewCommands* v = g_active_view;
  if (!v || !current_movie_) return;
  using namespace cmd;
  Guarded("edit command", [&] {
    switch (id) {
      case kDelete:
        // A time range selected on the timeline is the movie's own delete.
        if (g_time_strip && g_time_strip->HasTimeRange()) {
          DeleteSelectedTimeRange();
          // Leaves only the lambda, so UpdateCommands below still runs. The selected objects are
          // not deleted along with the time range.
          return;
        }
        v->DeleteSelection(true);
        break;
      // Each nudge is one unit, with y growing downwards: up is (0, -1) and down is (0, 1).
      case kNudgeUp: v->NudgeSelection(0, -1); break;
      case kNudgeDown: v->NudgeSelection(0, 1); break;
      case kNudgeLeft: v->NudgeSelection(-1, 0); break;
      case kNudgeRight: v->NudgeSelection(1, 0); break;
    }
  });
  UpdateCommands();
}

// One handler serves many ids. Undo, clipboard, layer and group commands also need an open
// project, while tools and playback need only the view.
void CMainFrame::OnViewForward(int id) {
  ViewCommands* v = g_active_view;
  if (!v) return;
  using namespace cmd;
  // Commands that need the project as well as the view check it here too.
  const bool project = current_movie_ != nullptr;
  Guarded("view command", [&] {
    switch (id) {
      case kUndo: if (project) v->Undo(); break;
      // The modified mark comes after the call, so a cut that throws jumps to the handler in
      // Guarded and doesn't set it here. Paste and the layer moves follow the same order.
      case kCut: if (project) { v->CutSelection(); SetActiveViewModified(1); } break;
      case kCopy: if (project) v->CopySelection(); break;
      case kPaste: if (project) { v->Paste(); SetActiveViewModified(1); } break;
      case kLayerUp: if (project) { v->MoveSelectedUp(); SetActiveViewModified(1); } break;
      case kLayerDown: if (project) { v->MoveSelectedDown(); SetActiveViewModified(1); } break;
      case kLayerTop: if (project) { v->MoveSelectedToTop(); SetActiveViewModified(1); } break;
      case kLayerBottom: if (project) { v->MoveSelectedToBottom(); SetActiveViewModified(1); } break;
      case kGroup:
        // Grouping works on the multi-selection; a single selected object alone does nothing.
        if (project && !v->GetMultiSelection().empty()) v->GroupSelection();
        break;
      case kUngroup:
        // The opposite case: no multi-selection, and one selected object whose type is 21. The
        // pointer is tested before its type is read.
        if (project && v->GetMultiSelection().empty() && v->GetSelectedObject() && v->GetSelectedObject()->type() == 21)
          v->UngroupSelection();
        break;
      case kSelectTool: v->SetSelectTool(); break;
      case kLine: v->SetLineTool(); break;
      case kRectangle: v->SetRectangleTool(); break;
      case kEllipse: v->SetEllipseTool(); break;
      case kTextField: v->SetTextFieldTool(); break;
      case kControlBarTool: v->SetControlBarTool(); break;
      case kPause: v->StopPlayback(); break;
      case kBeginning: v->GoToBeginning(); break;
      case kEnd: v->GoToEnd(); break;
      case kStepForward:
      case kStepForwardKey: v->StepForward(); break;
      case kStepBackward:
      case kStepBackwardKey: v->StepBackward(); break;
      case kClearMultiSelection: v->ClearMultiSelection(); break;
    }
  });
  // Outside Guarded, so the button is refreshed even if stopping threw.
  if (id == kPause) UpdatePlayButton();
}

// Turns the command into an insert mode and passes both on: kText, for instance, gives
// QueueInsert(12, kText). Both note kinds share mode 13, so the id is what tells them apart. Each
// id registered for this handler needs a case here, or it would be queued with mode 0.
void CMainFrame::OnInsertCommand(int id) {
  using namespace cmd;
  // The note drop-down shows the kind chosen last.
  if (id == kNote || id == kColorfulNote) SetNoteButton(id);
  int mode = 0;
  switch (id) {
    case kNote:
    case kColorfulNote: mode = 13; break;
    case kButton: mode = 15; break;
    case kText: mode = 12; break;
    case kSound: mode = 16; break;
    case kImages: mode = 14; break;
  }
  QueueInsert(mode, id);
}

void CMainFrame::OnZoom(int id) {
  ViewCommands* v = g_active_view;
  if (!v || !current_movie_) return;
  using namespace cmd;
  // Starting from the current zoom lets the two step commands work from it, and an id without a
  // case leaves the zoom alone.
  int zoom = v->GetZoom();
  switch (id) {
    case kZoomIn: zoom = ZoomInStep(zoom); break;
    case kZoomOut: zoom = ZoomOutStep(zoom); break;
    case kZoom25: zoom = 25; break;
    case kZoom50: zoom = 50; break;
    case kZoom75: zoom = 75; break;
    case kZoom100: zoom = 100; break;
    case kZoom200: zoom = 200; break;
    case kZoom400: zoom = 400; break;
  }
  // Choosing the zoom already in force does nothing: at 100, kZoom100 never reaches SetZoom.
  if (zoom != v->GetZoom()) Guarded("zoom", [&] { v->SetZoom(zoom); });
}

void CMainFrame::OnColourButton(int id) {
  ViewCommands* v = g_active_view;
  if (!v || !current_movie_) return;
  Guarded("colour", [&] {
    // Line width has a button class of its own, so it is handled before the colour button lookup.
    // If the button is missing, nothing is sent to the view.
    if (id == cmd::kLineWidth) {
      if (width_button_) v->SetLineWidth(width_button_->GetLineWidth());
    } else if (CBCGColorMenuButton* b = ColourButton(id)) {
      // Colour and transparency are joined into one word, which goes to the one setter that
      // matches the id.
      const uint32_t word = ColourWordFromButton(b->GetColor(), b->GetTransparency());
      if (id == cmd::kLineColour) v->SetLineColor(word);
      if (id == cmd::kFillColour) v->SetFillColor(word);
      if (id == cmd::kTextColour) v->SetTextColor(word);
    }
  });
  SetActiveViewModified(1);
}

void CMainFrame::OnAlign(int id) {
  ViewCommands* v = g_active_view;
  if (!v || !current_movie_) return;
  const std::vector<timeline_object*> multi = v->GetMultiSelection();
  // Aligning needs a multi-selection; a single selected object is not enough.
  if (multi.empty()) return;
  // The objects are changed directly, not through the view, so on a true result the view must
  // recompute its selection bounds before it repaints.
  if (AlignObjects(id, multi, AlignReference<timeline_object>(v->GetSelectedObject(), multi)))
    Guarded("align", [&] {
      v->RecalcSelectionBounds();
      v->Repaint();
    });
}

void CMainFrame::OnMarker(int id) {
  // The target is the time strip, not the view, so these commands don't ask for an active view.
  TimeStripCommands* s = g_time_strip;
  if (!s) return;
  using namespace cmd;
  // The flag and label commands need the project; the height toggle does not.
  if (id != kToggleTimelineHeight && !current_movie_) return;
  Guarded("timeline", [&] {
    switch (id) {
      case kInsertStopFlag: s->InsertStopFlag(); SetActiveViewModified(1); break;
      case kInsertAction: s->InsertAction(); break;
      case kModifyAction: s->ModifyAction(); break;
      case kInsertFrameLabel: s->InsertFrameLabel(); break;
      case kRenameFrameLabel: s->RenameFrameLabel(); break;
      case kDeleteFlag: s->DeleteFlag(); SetActiveViewModified(1); break;
      case kRemoveAllFlags: s->RemoveAllFlags(); break;
      case kToggleTimelineHeight: s->ToggleTimelineHeight(); break;
    }
  });
}

void CMainFrame::OnNextFlag() {
  if (!g_active_view || !current_movie_ || !g_time_strip) return;
  const vistrel& m = *current_movie_;
  // The search covers stop flags and event times together, starting from the current playhead and
  // given the movie's start and end. OnPrevFlag does the same backwards.
  g_time_strip->SetPlayheadTime(
      NextMarkerTime(m.stop_flags, MovieEventTimes(m), m.start_ms, m.end_ms, g_time_strip->GetPlayheadTime()));
}

void CMainFrame::OnPrevFlag() {
  if (!g_active_view || !current_movie_ || !g_time_strip) return;
  const vistrel& m = *current_movie_;
  g_time_strip->SetPlayheadTime(
      PrevMarkerTime(m.stop_flags, MovieEventTimes(m), m.start_ms, m.end_ms, g_time_strip->GetPlayheadTime()));
}

void CMainFrame::OnMoveToFrame() {
  ViewCommands* v = g_active_view;
  if (!v || !current_movie_) return;
  std::vector<timeline_object*> objects;
  // A single selected object takes precedence; the multi-selection is used only when there is
  // none.
  if (timeline_object* selected = v->GetSelectedObject()) objects.push_back(selected);
  else objects = v->GetMultiSelection();
  if (objects.empty()) return;
  const vistrel& m = *current_movie_;
  const timeline_object* first = objects.front();
  // The dialog opens with the first object's place relative to the movie's start. With a movie
  // starting at 2000 ms, an object from 5000 to 8000 gives offset 3000 and duration 3000. An
  // object that starts before the movie, or ends before it starts, gives 0 instead of a difference
  // below zero.
  MoveToTimeData data{first->start_ms >= m.start_ms ? first->start_ms - m.start_ms : 0,
                      first->end_ms >= first->start_ms ? first->end_ms - first->start_ms : 0, &m};
  // Nothing has been touched yet, so any answer but OK leaves the objects as they were.
  if (dialogs_->RunMoveToTimeDlg(data) != platform::IDOK) return;
  const uint32_t offset = MoveObjectsToOffset(objects, m, data.offset_ms, data.duration_ms);
  // Objects at new times are a change to save, or a close would drop them.
  SetActiveViewModified(1);
  // The playhead goes to the offset MoveObjectsToOffset returned, which need not be taken as the
  // one typed in the dialog.
  if (g_time_strip) g_time_strip->SetPlayheadTime(offset);
  if (g_object_tree) g_object_tree->Repaint();
  v->Repaint();
}

void CMainFrame::OnShowAllFrames() {
  // The movie comes from the active view here, not from current_movie_ as in the hide and show
  // commands.
  if (!g_active_view || !g_active_view->GetMovie()) return;
  ShowAllFrames(*g_active_view->GetMovie());
  if (g_object_tree) g_object_tree->Repaint();
  // The page shows the frames that are back.
  Guarded("show all frames", [&] { g_active_view->FramesChanged(); });
}

void CMainFrame::OnHideFrame() {
  if (!g_object_tree) return;
  // The command acts on the frame picked in the object tree, whatever is selected in the view.
  rect_item* frame = g_object_tree->GetPickedFrame();
  if (!frame || !current_movie_) return;
  bool changed;
  {
    // The frame's record is the frame lists' to guard.
    FrameLock lists(&current_movie_->frame_lists);
    // The lock covers only this change. The block ends before the tree and view are called, so
    // neither runs while the frame lists are held.
    changed = HideFrameChanges(*frame);
  }
  g_object_tree->Repaint();
  // Only a real change marks the project; if the call reports none, the tree is repainted and
  // nothing more happens.
  if (changed) SetActiveViewModified(1);
  if (changed && g_active_view) Guarded("frames", [&] { g_active_view->FramesChanged(); });
}

void CMainFrame::OnShowFrame() {
  if (!g_object_tree) return;
  rect_item* frame = g_object_tree->GetPickedFrame();
  if (!frame || !current_movie_) return;
  bool changed;
  {
    FrameLock lists(&current_movie_->frame_lists);
    // The mirror of OnHideFrame, with the same short lock and the same test for a real change.
    changed = ShowFrameChanges(*frame);
  }
  g_object_tree->Repaint();
  if (changed) SetActiveViewModified(1);
  if (changed && g_active_view) Guarded("frames", [&] { g_active_view->FramesChanged(); });
}

void CMainFrame::OnCopyFrame() {
  if (current_movie_ && g_active_view) Guarded("copy frame", [&] { g_active_view->CopyFrameToClipboard(); });
}

void CMainFrame::OnPlay() {
  ViewCommands* v = g_active_view;
  if (!v) return;
  Guarded("play", [&] {
    // The same command starts and stops: a playing view is stopped, any other is toggled.
    if (v->IsPlaying()) v->StopPlayback();
    else v->TogglePlayback();
  });
  // Read back after Guarded, so the button is updated whether or not the call threw.
  UpdatePlayButton();
}

void CMainFrame::PostPlayStateChanged() {
  // Only queues the message and returns. It comes back through event() to OnPrivateMessage, which
  // ends a narration whose movie has stopped and refreshes the play button and commands. Qt takes
  // ownership of the event, and postEvent may be called from any thread.
  QCoreApplication::postEvent(this, new platform::PrivateMessageEvent(kMsgPlayState, 0, 0));
}

void CMainFrame::OnScreenShot() {
  if (!current_movie_ || !g_active_view) return;
  const std::string path = dialogs_->RunScreenShotDlg();
  // An empty path means there is no file to write, so the command ends without a message.
  if (path.empty()) return;
  if (!g_active_view->SaveFrameImage(path))
    ShowMessage(FormatTranslated("Can't write the picture %s.", path.c_str()),
                platform::MB_OK | platform::MB_ICONWARNING);
}

void CMainFrame::OnLoadingScreen() {
  ViewCommands* v = g_active_view;
  // Requiring view mode 0 also keeps a second call from entering again, which would store the
  // "Loading screen" title as the one to go back to.
  if (!v || !v->GetMovie() || !g_time_strip || v->GetViewMode() != 0 || v->IsPlaying()) return;
  // The strip's pane does not collapse in this program, so it stays as it is.
  v->GoToBeginning();
  if (QToolBar* b = Toolbar(cmd::kLoadingBar)) b->show();
  v->SetViewMode(1);
  vistrel* movie = v->GetMovie();
  // The screen is inserted once per movie; later visits find the flag at 1, go straight to the
  // title and leave the project's modified mark alone.
  if (movie->has_loading_screen != 1) {
    Guarded("loading screen", [&] { v->InsertLoadingScreen(); });
    movie->has_loading_screen = 1;
    SetActiveViewModified(1);
  }
  // The title must be saved before SetFrameTitle replaces it, as OnLeaveLoadingScreen restores it
  // from here.
  saved_title = title_part_;
  SetFrameTitle(TranslateText("Loading screen"));
  v->Repaint();
}

// Takes back what OnLoadingScreen set: view mode, title and toolbar. The inserted screen and the
// movie's flag stay. It relies on saved_title having been filled on the way in.
void CMainFrame::OnLeaveLoadingScreen() {
  ViewCommands* v = g_active_view;
  if (!v) return;
  v->SetViewMode(0);
  SetFrameTitle(saved_title);
  if (QToolBar* b = Toolbar(cmd::kLoadingBar)) b->hide();
  v->Repaint();
}
