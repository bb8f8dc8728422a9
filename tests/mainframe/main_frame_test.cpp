// The main frame on Qt's offscreen platform: its bars and menus, keys,
// routing, the deferred insertion, private messages and settings that
// survive a restart.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <QPalette>
#include <QStyleHints>

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QDockWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include <QMessageBox>

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/ui/splash_wnd.h"
#include "editor/ui/editor_pointers.h"
#include "frame_fakes.h"
#include "imaging/bitmap.h"
#include "items/shape_objects.h"
#include "mainframe/command_table.h"
#include "objectui/ui/bcg_color_menu_button.h"
#include "objectui/ui/bcg_line_type_menu_button.h"
#include "objectui/ui/switch_button.h"
#include "mainframe/main_frame.h"
#include "mainframe/object_dialogs.h"
#include "mainframe/tray_notify_icon.h"
#include "items/button_object.h"
#include "items/text_objects.h"
#include "items/timeline_object.h"
#include "movie/mouse_track.h"
#include "movie/vistrel.h"
#include "platform/app_folder.h"
#include "platform/profile.h"
#include "platform/ui/qt_message_service.h"
#include "project_fixture.h"
#include "recorder/recorder_control.h"
#include "recorder/ui/addin_sheet.h"
#include "res/commands.h"
#include "res/private_messages.h"
#include "test_support.h"

namespace {

// On the screen and not minimised.
bool Shown(const QWidget& w) { return w.isVisible() && !w.isMinimized(); }

namespace fs = std::filesystem;

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = new QApplication(argc_, argv_);
    messages_ = new platform::QtMessageService;
    platform::set_app_folder(ORV_PROGRAM_DIR);
  }
  void TearDown() override {
    delete messages_;
    delete app_;
  }

 private:
  int argc_ = 1;
  char name_[19] = "mainframe_ui_tests";
  char* argv_[2] = {name_, nullptr};
  QApplication* app_ = nullptr;
  platform::QtMessageService* messages_ = nullptr;
};
const auto* const g_qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class Dialogs final : public FrameDialogs {
 public:
  bool RunAboutDlg() override {
    ++about;
    return true;
  }
  std::string RunScreenShotDlg() override { return screenshot; }
  int RunLoadingSetDlg(LoadingSetData& data) override {
    loading_shown = data;
    if (!loading_answer) return platform::IDCANCEL;
    data = *loading_answer;
    return platform::IDOK;
  }
  int RunPlayBarDlg(PlayBarData& data, void (*preview)(int kind, bool chosen, void* context), void* context) override {
    return play_bar ? play_bar(data, [&](int kind) { preview(kind, true, context); }) : platform::IDCANCEL;
  }
  int about = 0;
  std::string screenshot;  // the file chosen, empty for Cancel
  LoadingSetData loading_shown;
  std::optional<LoadingSetData> loading_answer;  // none: Cancel
  std::function<int(PlayBarData&, const std::function<void(int kind)>& preview)> play_bar;
};

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    profile_ = std::make_unique<platform::Profile>(dir_ / "profile.ini");
    Make();
  }
  void TearDown() override {
    g_active_view = nullptr;
    frame_.reset();
  }
  void Make() {
    frame_ = std::make_unique<CMainFrame>(profile_.get(), &dialogs_);
    frame_->resize(900, 600);
  }
  void Restart() {
    frame_->close();
    frame_.reset();
    Make();
  }
  // A shown frame with one project window holding the fake view.
  FakeProjectWindow* OpenProject() {
    frame_->show();
    frame_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    auto* w = new FakeProjectWindow(&view_, QStringLiteral("demo"));
    frame_->MdiArea()->addSubWindow(w);
    w->show();
    frame_->MdiArea()->setActiveSubWindow(w);
    frame_->AddProjectWindow(w);
    view_.movie = &movie_;
    g_active_view = &view_;
    frame_->SetCurrentMovie(&movie_);
    frame_->recorder_state = 104;
    frame_->UpdateCommands();
    return w;
  }
  QAction* Act(int id) { return frame_->Commands().Action(id); }

  testsupport::TempDir dir_;
  std::unique_ptr<platform::Profile> profile_;
  Dialogs dialogs_;
  std::unique_ptr<CMainFrame> frame_;
  FakeView view_;
  vistrel movie_;
};

TEST_F(FrameTest, StartsWithoutATrayAndBuildsItsBars) {
  // The offscreen platform has no notification area.
  EXPECT_FALSE(frame_->HasTray());
  ASSERT_NE(frame_->TrayIcon(), nullptr);
  EXPECT_FALSE(frame_->TrayIcon()->ShowBalloon(QStringLiteral("t"), QStringLiteral("x"), 1000));
  for (int id : {128, 147, 212, 284, 301, 325, 341})
    EXPECT_NE(frame_->findChild<QToolBar*>(QStringLiteral("toolbar%1").arg(id)), nullptr) << id;
  QDockWidget* timeline = frame_->findChild<QDockWidget*>(QStringLiteral("timeline"));
  ASSERT_NE(timeline, nullptr);
  EXPECT_EQ(frame_->dockWidgetArea(timeline), Qt::BottomDockWidgetArea);
  EXPECT_EQ(timeline->allowedAreas(), Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
  // The main bar lost the zoom, Delete and Pause buttons; Play has its picture.
  QToolBar* main = frame_->Toolbar(cmd::kMainBar);
  for (QAction* a : main->actions())
    for (int gone : {cmd::kZoomIn, cmd::kZoomOut, cmd::kDelete, cmd::kPause})
      EXPECT_NE(a->data().toInt(), gone) << gone;
  EXPECT_FALSE(Act(cmd::kPlay)->icon().isNull());
  EXPECT_NE(frame_->ColourButton(cmd::kFillColour), nullptr);
  // The note drop-down stands for both notes; the colourful note has no own button.
  EXPECT_EQ(frame_->NoteButtonCommand(), cmd::kColorfulNote);
  for (QAction* a : frame_->Toolbar(cmd::kObjectBar)->actions()) EXPECT_NE(a, Act(cmd::kColorfulNote));
  // Nine menus; the Control menu has Play but not Pause; the Window menu
  // holds its first five items only.
  ASSERT_EQ(frame_->menuBar()->actions().size(), 9);
  bool pause_in_control = false;
  for (QAction* a : frame_->TopMenu(4)->actions()) pause_in_control |= a->data().toInt() == cmd::kPause;
  EXPECT_FALSE(pause_in_control);
  EXPECT_EQ(frame_->WindowMenu()->actions().size(), 5);
}

// Clicks are classified with the desktop's double-click time and the
// selection handles drawn in its highlight colour.
TEST_F(FrameTest, TakesTheDesktopsDoubleClickTimeAndHighlight) {
  QStyleHints* hints = QGuiApplication::styleHints();
  const int interval = hints->mouseDoubleClickInterval();
  const QPalette palette = QApplication::palette();
  hints->setMouseDoubleClickInterval(345);
  QPalette changed = palette;
  changed.setColor(QPalette::Highlight, QColor(0x12, 0x34, 0x56));
  QApplication::setPalette(changed);
  Restart();
  EXPECT_EQ(mouse_track::double_click_time(), 345u);
  EXPECT_EQ(handle_color(), 0x123456u);
  hints->setMouseDoubleClickInterval(interval);
  QApplication::setPalette(palette);
  Restart();
}

// Commands no resource places have a menu item beside their siblings, and
// the item reaches the command.
TEST_F(FrameTest, CommandsWithoutAResourcePlaceHaveTheirMenuItems) {
  struct Row {
    int menu;             // top menu
    const char* submenu;  // or null
    int id;
  } rows[] = {{5, nullptr, cmd::kLoadingScreen},   {5, nullptr, cmd::kRemoveLoadingScreen},
              {5, nullptr, cmd::kRemoveControlBar}, {2, nullptr, cmd::kShowAllFrames},
              {1, nullptr, cmd::kCopyFrame},        {2, "&Zoom", cmd::kZoom25},
              {2, "&Zoom", cmd::kZoom50},           {2, "&Zoom", cmd::kZoom75},
              {2, "&Zoom", cmd::kZoom100},          {2, "&Zoom", cmd::kZoom200},
              {2, "&Zoom", cmd::kZoom400}};
  OpenProject();
  movie_.has_loading_screen = 1;
  movie_.control_bar_kind = 2;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    QMenu* menu = frame_->TopMenu(r.menu);
    if (r.submenu) {
      QMenu* sub = nullptr;
      for (QAction* a : menu->actions())
        if (a->menu() && a->text() == QString::fromUtf8(r.submenu)) sub = a->menu();
      ASSERT_NE(sub, nullptr);
      menu = sub;
    }
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
      if (!a->menu() && !a->isSeparator() && a->data().toInt() == r.id) item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->text().isEmpty());
    emit menu->aboutToShow();
    EXPECT_TRUE(item->isEnabled());
  }
  // A zoom level chosen from the menu reaches the view and carries the mark.
  QAction* fifty = Act(cmd::kZoom50);
  fifty->trigger();
  EXPECT_EQ(view_.zoom, 50);
  frame_->UpdateCommands();
  EXPECT_TRUE(fifty->isChecked());
  EXPECT_FALSE(Act(cmd::kZoom100)->isChecked());
  // The loading screen from its item, with its bar.
  Act(cmd::kLoadingScreen)->trigger();
  EXPECT_EQ(view_.mode, 1);
  EXPECT_TRUE(frame_->Toolbar(cmd::kLoadingBar)->isVisible());
}

// A stored modifier code outside 0..7 is read as Ctrl+Alt, never as no
// modifier: the bare key would be taken from every program.
TEST_F(FrameTest, AModifierCodeOutOfRangeIsReadAsCtrlAlt) {
  for (int code : {8, 9, 255, -1}) {
    SCOPED_TRACE(code);
    profile_->write_int("application", "begin_ac", code);
    profile_->write_int("application", "end_ac", code);
    frame_->LoadHotKeySettings();
    EXPECT_EQ(frame_->start_modifier, 3);
    EXPECT_EQ(frame_->pause_modifier, 3);
  }
}

TEST_F(FrameTest, KeysGiveTheFirstCommandOfTheirAcceleratorRow) {
  FakeProjectWindow* w = OpenProject();
  w->handles = {cmd::kTextField, cmd::kControlBarTool, cmd::kClearMultiSelection, cmd::kSelectTool};
  QTest::keyClick(frame_.get(), Qt::Key_9, Qt::ControlModifier);
  ASSERT_EQ(w->offered, std::vector<int>{cmd::kTextField});
  w->offered.clear();
  w->widget()->setFocus();
  QTest::keyClick(w->widget(), Qt::Key_Escape);
  EXPECT_EQ(w->offered, std::vector<int>{cmd::kClearMultiSelection});
  // No command has a key another one has too.
  std::map<QString, int> owner;
  for (int id : frame_->Commands().Ids())
    for (const QKeySequence& k : Act(id)->shortcuts())
      EXPECT_TRUE(owner.emplace(k.toString(), id).second) << k.toString().toStdString() << " " << id;
}

TEST_F(FrameTest, CommandsReachTheActiveWindowFirst) {
  FakeProjectWindow* w = OpenProject();
  w->handles = {cmd::kCopy};
  Act(cmd::kCopy)->trigger();
  EXPECT_EQ(w->offered, std::vector<int>{cmd::kCopy});
  EXPECT_EQ(view_.Calls("CopySelection"), 0);
  w->handles.clear();
  Act(cmd::kCopy)->trigger();
  EXPECT_EQ(view_.Calls("CopySelection"), 1);
  // With no view, a forward does nothing whatever its rule said.
  g_active_view = nullptr;
  Act(cmd::kUndo)->trigger();
  EXPECT_EQ(view_.Calls("Undo"), 0);
}

TEST_F(FrameTest, TwoInsertsWithinTheDelayInsertOnce) {
  OpenProject();
  Act(cmd::kNote)->trigger();
  Act(cmd::kButton)->trigger();
  EXPECT_EQ(view_.mouse_mode, 13);
  EXPECT_TRUE(frame_->InsertPending());
  QTRY_VERIFY(!frame_->InsertPending());
  EXPECT_EQ(view_.Calls("InsertNote"), 1);
  EXPECT_EQ(view_.Calls("InsertButton"), 0);
  Act(cmd::kColorfulNote)->trigger();  // once the first ran, the next one runs
  QTRY_COMPARE(view_.Calls("InsertColorfulNote"), 1);
  EXPECT_EQ(frame_->NoteButtonCommand(), cmd::kColorfulNote);
}

TEST_F(FrameTest, AnyCommandButThePlayingOnesStopsThePreview) {
  OpenProject();
  const int exempt[] = {cmd::kPlay, cmd::kPause, cmd::kBeginning, cmd::kEnd, cmd::kStepForward, cmd::kStepBackward};
  for (int id : {cmd::kCopy, cmd::kZoom50, cmd::kPlay, cmd::kPause, cmd::kBeginning, cmd::kEnd, cmd::kStepForward,
                 cmd::kStepBackward, cmd::kViewObjectTips, cmd::kHelp}) {
    view_.playing = true;
    const int before = view_.Calls("StopPlayback");
    frame_->SetUrlOpener([](const QUrl&) { return true; });
    frame_->OnCommand(id);
    const bool is_exempt = std::find(std::begin(exempt), std::end(exempt), id) != std::end(exempt);
    // Pause and Play stop a playing preview themselves: that is their own
    // work, not the preview stop.
    const int want = is_exempt ? (id == cmd::kPause || id == cmd::kPlay ? 1 : 0) : 1;
    EXPECT_EQ(view_.Calls("StopPlayback") - before, want) << id;
  }
}

TEST_F(FrameTest, RulesAreAppliedToTheActions) {
  OpenProject();
  frame_->UpdateCommands();
  EXPECT_FALSE(Act(cmd::kUndo)->isEnabled());
  view_.undo = true;
  frame_->UpdateCommands();
  EXPECT_TRUE(Act(cmd::kUndo)->isEnabled());
  view_.mouse_mode = 10;
  view_.zoom = 200;
  frame_->UpdateCommands();
  EXPECT_TRUE(Act(cmd::kLine)->isChecked());
  EXPECT_FALSE(Act(cmd::kSelectTool)->isChecked());
  EXPECT_TRUE(Act(cmd::kZoom200)->isChecked());
  Act(cmd::kZoomIn)->trigger();
  EXPECT_EQ(view_.zoom, 400);
  EXPECT_FALSE(Act(cmd::kZoomIn)->isEnabled());
}

TEST_F(FrameTest, PrivateMessagesReachTheirHandlers) {
  OpenProject();
  const platform::WindowHandle h = frame_->handle();
  // 1953: transparency of the fill colour.
  ASSERT_TRUE(platform::post_message(h, kMsgColourAlpha, cmd::kFillColour, 128));
  QTRY_COMPARE(view_.Calls("SetFillAlpha"), 1);
  EXPECT_EQ(view_.last_alpha, 128);
  // 1944: a double click on the tray icon opens the About box.
  ASSERT_TRUE(platform::post_message(h, kMsgTray, cmd::kTrayMenu, CTrayNotifyIcon::kLButtonDblClk));
  QTRY_COMPARE(dialogs_.about, 1);
  // A message of another topic goes to the handler it registered.
  int opened = 0;
  frame_->RegisterMessageHandler(kMsgOpenFile, [&](uintptr_t, intptr_t) { ++opened; });
  platform::post_message(h, kMsgOpenFile);
  QTRY_COMPARE(opened, 1);
  // Accepted without effect.
  EXPECT_TRUE(platform::post_message(h, kMsgIgnored));
  EXPECT_TRUE(platform::post_message(h, kMsgAviDone));
  QCoreApplication::processEvents();
}

TEST_F(FrameTest, ColourButtonsGiveAndTakeColourWords) {
  OpenProject();
  rect_object r(0, 100);
  view_.selected = &r;  // the colour buttons act on a selected object
  frame_->UpdateCommands();
  CBCGColorMenuButton* fill = frame_->ColourButton(cmd::kFillColour);
  ASSERT_TRUE(fill->isEnabled());
  fill->SetTransparency(128);
  // A pick in the panel: the colour, then the command, which reads it back.
  fill->ShowDropDown();
  CColorPopupBar* bar = fill->popup()->bar();
  ASSERT_NE(bar, nullptr);
  const colours::PopupCell& red = bar->cells()[1 + 13];
  ASSERT_EQ(red.colour, 0x0000FFu);
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(red.rect.left + 8, red.rect.top + 8));
  EXPECT_EQ(view_.Calls("SetFillColor"), 1);
  EXPECT_EQ(view_.last_colour, (0x0000FFu << 8) | 0x80);
  fill->SetColor(0x030201, true);  // "no colour"
  Act(cmd::kFillColour)->trigger();
  EXPECT_EQ(view_.last_colour, 0u);
  timeline_object* none = nullptr;
  frame_->SyncColorButtons(none);
  r.fill_color = 0x11223344;
  frame_->SyncColorButtons(&r);
  EXPECT_EQ(fill->GetColor(), 0x112233u);
  EXPECT_EQ(fill->GetTransparency(), 0x44);

  // A transparency drag reaches the view at every step, at once and before
  // any command; the buttons then show the object's colours again.
  fill->ShowDropDown();
  bar = fill->popup()->bar();
  const int before = view_.Calls("SetFillColor");
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(20, 10));
  QMouseEvent move(QEvent::MouseMove, QPointF(46, 10), bar->mapToGlobal(QPointF(46, 10)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &move);
  EXPECT_EQ(view_.Calls("SetFillAlpha"), 1);
  EXPECT_EQ(view_.last_alpha, 129);
  EXPECT_EQ(view_.Calls("SetFillColor"), before);
  fill->popup()->close();

  // The line width comes from its drop-down.
  CBCGLineTypeMenuButton* width = frame_->LineWidthButton();
  width->ShowDropDown();
  QTest::mouseClick(width->popup()->bar(), Qt::LeftButton, {}, QPoint(30, 76));
  EXPECT_EQ(view_.last_width, 5);
}

TEST_F(FrameTest, TheNoteButtonInsertsOnAClickAndOpensItsMenuWhenHeld) {
  OpenProject();
  CSwitchButton* note = frame_->NoteButton();
  ASSERT_NE(note, nullptr);
  ASSERT_TRUE(note->isEnabled());
  // It starts as the colourful note; a click inserts one.
  QTest::mouseClick(note, Qt::LeftButton);
  QTRY_COMPARE(view_.Calls("InsertColorfulNote"), 1);
  QTest::mousePress(note, Qt::LeftButton);
  QTRY_VERIFY(note->DropDown()->isVisible());
  QTest::mouseRelease(note, Qt::LeftButton);
  note->DropDown()->actions()[0]->trigger();  // "Note"
  QTRY_COMPARE(view_.Calls("InsertNote"), 1);
  EXPECT_EQ(view_.Calls("InsertColorfulNote"), 1);
  EXPECT_EQ(frame_->NoteButtonCommand(), cmd::kNote);
}

TEST_F(FrameTest, InstallsThePropertyDialogsWhileItLives) {
  EXPECT_EQ(&property_dialogs(), &frame_->ObjectDialogService());
  // The rectangle's dialog opens over the window its handle names.
  RectDlgData rect;
  QWidget* opened_over = nullptr;
  QTimer::singleShot(0, [&] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      opened_over = d->parentWidget();
      d->reject();
    }
  });
  EXPECT_EQ(property_dialogs().RunRectDlg(rect, frame_->handle()), platform::IDCANCEL);
  EXPECT_EQ(opened_over, frame_.get());
  // The note's dialog too: Cancel answers as Cancel, not as a dialog missing.
  NoteDlgData note;
  QTimer::singleShot(0, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
  });
  EXPECT_EQ(property_dialogs().RunNoteDlg(note, frame_->handle()), platform::IDCANCEL);
  // Dialogs open over the window a handle names, else over the frame; an
  // unknown handle is never taken for an address.
  QWidget other;
  EXPECT_EQ(frame_->ObjectDialogService().DialogParent(reinterpret_cast<uintptr_t>(&other)), &other);
  EXPECT_EQ(frame_->ObjectDialogService().DialogParent(frame_->handle()), frame_.get());
  EXPECT_EQ(frame_->ObjectDialogService().DialogParent(0x1234), frame_.get());
  // A closed frame leaves what was there before.
  frame_.reset();
  EXPECT_EQ(dynamic_cast<ObjectDialogs*>(&property_dialogs()), nullptr);
}

TEST_F(FrameTest, RenamedTextFieldCarriesItsNameIntoTheMoviesActions) {
  OpenProject();
  auto action = [](uint8_t kind, const char* variable) {
    auto a = std::make_unique<event_action>();
    a->kind = kind;
    a->variable = variable;
    return a;
  };
  auto* button = new button_object(0, 100);
  button->click.actions.push_back(action(ACTION_IF, "edit1"));
  button->click.actions.push_back(action(ACTION_IF, "other"));
  movie_.objects.add_object(ObjectPtr(button));
  auto event = std::make_unique<event_object>();
  event->actions.push_back(action(ACTION_SET_VARIABLE, "edit1"));
  movie_.events.push_back(std::move(event));
  auto* field = new text_field_object(0, 100);
  field->variable_name = "edit1";
  movie_.objects.add_object(ObjectPtr(field));
  // The dialog answers OK with a new name.
  struct Rename final : PropertyDialogs {
    int RunTextFieldDlg(TextFieldDlgData& d, platform::WindowHandle) override {
      d.variable_name = "name";
      return platform::IDOK;
    }
  } rename;
  PropertyDialogs* previous = set_property_dialogs(&rename);
  EXPECT_TRUE(field->edit_properties(frame_->handle()));
  set_property_dialogs(previous);
  EXPECT_EQ(field->variable_name, "name");
  EXPECT_EQ(button->click.actions.front()->variable, "name");
  EXPECT_EQ(button->click.actions.back()->variable, "other");
  EXPECT_EQ(movie_.events.front()->actions.front()->variable, "name");
}

TEST(ProgramDialogsTest, LoadingScreenSettingsGoThroughTheirDialog) {
  ProgramDialogs dialogs(nullptr);
  LoadingSetData data{0, 0x123456, 0x654321, 1, 40};
  QString title;
  QTimer::singleShot(0, [&] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      title = d->windowTitle();
      d->accept();
    }
  });
  ASSERT_EQ(dialogs.RunLoadingSetDlg(data), platform::IDOK);
  EXPECT_EQ(title, QStringLiteral("Loading screen"));
  EXPECT_EQ(data.border_width, 1u) << "widths open clamped to 1-6";
  EXPECT_EQ(data.fill_colour, 0x123456u);
  EXPECT_EQ(data.border_colour, 0x654321u);
  EXPECT_EQ(data.alpha, 1u);
  EXPECT_EQ(data.percent, 40u);
  // Cancel gives the data back untouched.
  LoadingSetData kept{9, 1, 2, 0, 0};
  QTimer::singleShot(0, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
  });
  EXPECT_EQ(dialogs.RunLoadingSetDlg(kept), platform::IDCANCEL);
  EXPECT_EQ(kept.border_width, 9u);
}

TEST_F(FrameTest, ModifiedMarkAndWindowMenu) {
  FakeProjectWindow* w = OpenProject();
  frame_->SetModifiedMark(true);
  frame_->SetModifiedMark(true);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("demo*"));
  frame_->SetModifiedMark(false);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("demo"));
  // Separator and one entry, ticked for the active view's window.
  const QList<QAction*> items = frame_->WindowMenu()->actions();
  ASSERT_EQ(items.size(), 7);
  EXPECT_TRUE(items[5]->isSeparator());
  EXPECT_EQ(items[6]->text(), QStringLiteral("demo"));
  frame_->UpdateCommands();
  EXPECT_TRUE(items[6]->isChecked());
  frame_->RemoveProjectWindow(w);
  EXPECT_EQ(frame_->WindowMenu()->actions().size(), 5);
}

// Window > Arrange Icons puts the minimised project windows back in a row
// along the bottom of the project area, after one was dragged away; the
// window that is not minimised stays as it is.
TEST_F(FrameTest, ArrangeIconsLinesTheMinimisedWindowsUpAlongTheBottom) {
  OpenProject();
  std::vector<FakeProjectWindow*> windows;
  for (const char* title : {"first", "second", "third"}) {
    auto* w = new FakeProjectWindow(&view_, QString::fromLatin1(title));
    frame_->MdiArea()->addSubWindow(w);
    w->show();
    frame_->AddProjectWindow(w);
    windows.push_back(w);
  }
  windows[2]->setGeometry(40, 30, 300, 200);
  windows[0]->showMinimized();
  windows[1]->showMinimized();
  windows[1]->move(200, 40);  // dragged away by its title
  frame_->UpdateCommands();
  ASSERT_TRUE(Act(cmd::kArrangeIcons)->isEnabled());
  Act(cmd::kArrangeIcons)->trigger();

  const QRect area = frame_->MdiArea()->viewport()->rect();
  const QRect a = windows[0]->geometry(), b = windows[1]->geometry();
  EXPECT_TRUE(windows[0]->isMinimized() && windows[1]->isMinimized());
  EXPECT_EQ(a.bottom(), area.bottom()) << a.y();
  EXPECT_EQ(b.bottom(), area.bottom()) << b.y();
  EXPECT_EQ(a.left(), 0);
  EXPECT_EQ(b.left(), a.right() + 1) << "side by side";
  EXPECT_FALSE(windows[2]->isMinimized());
  EXPECT_EQ(windows[2]->geometry(), QRect(40, 30, 300, 200));
  const QImage shot = frame_->grab().toImage();
  shot.save(QString::fromStdString((dir_ / "arranged-icons.png").string()));
  testsupport::keep_artefact(dir_ / "arranged-icons.png", "arranged-icons.png");
}

TEST_F(FrameTest, RecentFilesFollowConvertSwfToExe) {
  frame_->AddRecentFile("/home/ann/demo/demo.mvq");
  frame_->AddRecentFile("/home/ann/b/b.mvq");
  const QList<QAction*> items = frame_->TopMenu(0)->actions();
  int convert = -1;
  for (int i = 0; i < items.size(); ++i)
    if (items[i]->data().toInt() == cmd::kSwfToExe) convert = i;
  ASSERT_GE(convert, 0);
  ASSERT_GT(items.size(), convert + 5);
  EXPECT_TRUE(items[convert + 2]->isSeparator());
  EXPECT_EQ(items[convert + 3]->data().toInt(), cmd::kFirstRecent);
  EXPECT_EQ(items[convert + 3]->text(), QStringLiteral("/home/ann/b/b.mvq"));
  EXPECT_EQ(items[convert + 4]->text(), QStringLiteral("/home/ann/demo/demo.mvq"));
  std::string opened;
  frame_->RegisterRangeHandler(cmd::kFirstRecent, cmd::kLastRecent, [&](int id) {
    opened = frame_->Recent().entries()[id - cmd::kFirstRecent];
  });
  items[convert + 4]->trigger();
  EXPECT_EQ(opened, "/home/ann/demo/demo.mvq");
}

// Play starts and stops the view's preview; when the preview ends by
// itself, its message brings back the commands refused while it played.
// ScreenShot writes the file the user chose; Loading screen puts the view
// in its mode, inserts the screen's objects once and names the mode in the
// title until it is left.
TEST_F(FrameTest, PlayScreenShotAndTheLoadingScreenReachTheView) {
  OpenProject();
  const QString play_text = Act(cmd::kPlay)->text();
  frame_->OnCommand(cmd::kPlay);
  EXPECT_EQ(view_.Calls("TogglePlayback"), 1);
  EXPECT_FALSE(Act(cmd::kCropMovie)->isEnabled());
  EXPECT_NE(Act(cmd::kPlay)->text(), play_text) << "the menu offers Pause while it plays";
  // The preview ends by itself: the menu offers Play again.
  view_.playing = false;
  QApplication::postEvent(frame_.get(), new platform::PrivateMessageEvent(kMsgPlayState, 0, 0));
  QApplication::processEvents();
  EXPECT_TRUE(Act(cmd::kCropMovie)->isEnabled());
  EXPECT_EQ(Act(cmd::kPlay)->text(), play_text);
  view_.playing = true;
  frame_->OnCommand(cmd::kPlay);
  EXPECT_FALSE(view_.playing);
  EXPECT_EQ(view_.Calls("TogglePlayback"), 1);

  frame_->OnCommand(cmd::kScreenShot);
  EXPECT_EQ(view_.Calls("SaveFrameImage"), 0) << "cancelled";
  dialogs_.screenshot = (dir_ / "frame.bmp").string();
  frame_->OnCommand(cmd::kScreenShot);
  EXPECT_EQ(view_.saved_frame, dialogs_.screenshot);

  const QString title = frame_->windowTitle();
  movie_.has_loading_screen = 0;
  frame_->OnCommand(cmd::kLoadingScreen);
  EXPECT_EQ(view_.mode, 1);
  EXPECT_EQ(view_.Calls("GoToBeginning"), 1);
  EXPECT_EQ(view_.Calls("InsertLoadingScreen"), 1);
  EXPECT_EQ(movie_.has_loading_screen, 1);
  EXPECT_EQ(frame_->windowTitle(), QStringLiteral("[Loading screen] - Orvanto2"));
  EXPECT_TRUE(frame_->Toolbar(cmd::kLoadingBar)->isVisible());
  frame_->OnCommand(cmd::kLeaveLoadingScreen);
  EXPECT_EQ(view_.mode, 0);
  EXPECT_EQ(frame_->windowTitle(), title);
  EXPECT_FALSE(frame_->Toolbar(cmd::kLoadingBar)->isVisible());
  frame_->OnCommand(cmd::kLoadingScreen);
  EXPECT_EQ(view_.Calls("InsertLoadingScreen"), 1) << "the movie has its loading screen already";
  frame_->OnCommand(cmd::kLeaveLoadingScreen);
}

// The loading screen's settings, the control bar's dialog and the two
// Remove commands change the movie as their dialogs and rules say.
TEST_F(FrameTest, LoadingScreenAndControlBarCommandsChangeTheMovie) {
  OpenProject();
  // Settings: colour words (0xBBGGRRAA) shown as colours, stored back opaque.
  movie_.loading.fill_color = 0x11223344;
  movie_.loading.border_color = 0x556677FF;
  dialogs_.loading_answer = LoadingSetData{4, 0xAABBCC, 0x010203, 1, 40};
  view_.modified = false;
  frame_->OnCommand(cmd::kLoadingScreenDlg);
  EXPECT_EQ(dialogs_.loading_shown.fill_colour, 0x112233u);
  EXPECT_EQ(dialogs_.loading_shown.border_colour, 0x556677u);
  EXPECT_EQ(movie_.loading.fill_color, 0xAABBCCFFu);
  EXPECT_EQ(movie_.loading.border_color, 0x010203FFu);
  EXPECT_EQ(movie_.loading.border_width, 4u);
  EXPECT_EQ(movie_.loading.alpha, 1u);
  EXPECT_EQ(movie_.loading.percent, 40u);
  EXPECT_TRUE(view_.modified);
  // Cancel changes nothing.
  dialogs_.loading_answer.reset();
  view_.modified = false;
  frame_->OnCommand(cmd::kLoadingScreenDlg);
  EXPECT_EQ(movie_.loading.border_width, 4u);
  EXPECT_FALSE(view_.modified);

  // The control bar: a kind chosen shows at once; Cancel puts it back.
  movie_.control_bar_kind = 2;
  int shown_kind = -1;
  dialogs_.play_bar = [&](PlayBarData& d, const std::function<void(int)>& preview) {
    EXPECT_EQ(d.kind, 2);
    preview(3);
    shown_kind = movie_.control_bar_kind;
    return platform::IDCANCEL;
  };
  frame_->OnCommand(cmd::kPlayControlBar);
  EXPECT_EQ(shown_kind, 3);
  EXPECT_EQ(movie_.control_bar_kind, 2);
  EXPECT_FALSE(view_.modified);
  dialogs_.play_bar = [&](PlayBarData& d, const std::function<void(int)>& preview) {
    preview(1);
    d.kind = 1;
    d.on_top = 1;
    d.preload_percent = 55;
    return platform::IDOK;
  };
  frame_->OnCommand(cmd::kPlayControlBar);
  EXPECT_EQ(movie_.control_bar_kind, 1);
  EXPECT_EQ(movie_.control_bar_on_top, 1u);
  EXPECT_EQ(movie_.preload_percent, 55u);
  EXPECT_TRUE(view_.modified);

  // Remove control bar, then Remove loading screen; each marks the change
  // once, and its rule refuses it afterwards.
  movie_.has_loading_screen = 1;
  struct Row {
    int command;
    std::function<bool()> gone;
  } rows[] = {{cmd::kRemoveControlBar, [&] { return movie_.control_bar_kind == 0; }},
              {cmd::kRemoveLoadingScreen, [&] { return movie_.has_loading_screen == 0; }}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    frame_->UpdateCommands();
    ASSERT_TRUE(Act(r.command)->isEnabled());
    view_.modified = false;
    Act(r.command)->trigger();
    EXPECT_TRUE(r.gone());
    EXPECT_TRUE(view_.modified);
    frame_->UpdateCommands();
    EXPECT_FALSE(Act(r.command)->isEnabled());
  }
}

TEST_F(FrameTest, HelpOpensOnlyWebAndMailAddresses) {
  std::vector<QUrl> opened;
  frame_->SetUrlOpener([&](const QUrl& u) {
    opened.push_back(u);
    return true;
  });
  Act(cmd::kHelp)->trigger();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
  EXPECT_TRUE(frame_->OpenInBrowser("/tmp/a b/\"x\".htm"));
  EXPECT_EQ(opened.back(), QUrl::fromLocalFile(QStringLiteral("/tmp/a b/\"x\".htm")));
  EXPECT_FALSE(frame_->OpenInBrowser("javascript:alert(1)"));
  EXPECT_FALSE(frame_->OpenInBrowser("ftp://host/x"));
}

TEST_F(FrameTest, ABarHiddenFromTheViewMenuStaysHiddenAfterARestart) {
  frame_->show();
  ASSERT_TRUE(frame_->Toolbar(cmd::kObjectBar)->isVisible());
  Act(cmd::kViewEditBar)->trigger();
  Act(cmd::kViewStatusBar)->trigger();
  EXPECT_FALSE(frame_->Toolbar(cmd::kObjectBar)->isVisible());
  Restart();
  frame_->show();
  EXPECT_FALSE(frame_->Toolbar(cmd::kObjectBar)->isVisible());
  EXPECT_TRUE(frame_->Toolbar(cmd::kMainBar)->isVisible());
  EXPECT_FALSE(frame_->statusBar()->isVisible());
  // The mode bars are hidden at start whatever the layout said.
  EXPECT_FALSE(frame_->Toolbar(cmd::kCropBar)->isVisible());
  frame_->UpdateCommands();
  EXPECT_FALSE(Act(cmd::kViewEditBar)->isChecked());
}

TEST_F(FrameTest, AboutAndTheHandedOverMessagesReachTheFramesHandlers) {
  frame_->show();
  frame_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
  QTest::keyClick(frame_.get(), Qt::Key_F1, Qt::ControlModifier);
  EXPECT_EQ(dialogs_.about, 1);

  testsupport::RecordingMessages messages;
  auto deliver = [&](uint32_t msg) {
    platform::PrivateMessageEvent e(msg, 0, 0);
    QCoreApplication::sendEvent(frame_.get(), &e);
  };
  // 1958: the file named in the profile goes the frame's open road (this
  // one is not there).
  profile_->write_string("application", "ddefilename", "/home/ann/a b/demo.mvq");
  deliver(kMsgOpenFile);
  const std::vector<std::string> boxes = messages.boxes();
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Open file error!"), 1);
  // 1960 arms a presentation recording and hides the frame; 1959 before the
  // start disarms and brings it back.
  profile_->write_string("config", "ppt_dir", (dir_ / "docs").string());
  profile_->write_int("config", "ppt_showmode", 1);
  profile_->write_int("config", "ppt_show_note", 0);
  SetSlideShowPollForTest(0, 3);
  deliver(kMsgBeginPresentation);
  // Without a notification area (as here) minimised, the hot key named in a
  // hint of its own.
  EXPECT_FALSE(Shown(*frame_));
  ASSERT_NE(frame_->RecordHint(), nullptr);
  EXPECT_TRUE(static_cast<QLabel*>(frame_->RecordHint())->text().contains(
      QString::fromStdString("Press " + frame_->HotKeyText(false))))
      << static_cast<QLabel*>(frame_->RecordHint())->text().toStdString();
  EXPECT_EQ(frame_->recorder_state, kRecorderArmed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return profile_->get_int("config", "ppt_run", 0) == 1; }, 5000));
  deliver(kMsgEndPresentation);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(*frame_); }, 5000));
  EXPECT_EQ(frame_->hotkeys_armed, 0);
  EXPECT_TRUE(frame_->ProjectWindows().empty());
  SetSlideShowPollForTest(-1, -1);
}

TEST_F(FrameTest, TheLanguageMenuListsTheLanguagesTheApplicationRead) {
  // Without entries only the built-in English.
  EXPECT_EQ(frame_->LanguageMenu()->actions().size(), 1);
  const LanguageList languages = {{9, 1, "English (US)", "english.res"}, {7, 1, "Deutsch", "german.res"}};
  CMainFrame with(profile_.get(), &dialogs_, &languages);
  const QList<QAction*> items = with.LanguageMenu()->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[2]->text(), QStringLiteral("Deutsch"));
  EXPECT_EQ(items[2]->data().toInt(), cmd::kFirstLanguage + 2);
}

// The pop-up list as the splash uses it: any mouse button pressed in the
// program removes a kind-2 entry; a kind-1 entry goes when the mouse leaves
// its rectangle.
class SplashEntry final : public PopupDismissEntry {
 public:
  SplashEntry(CSplashWnd& splash, CMainFrame& frame, uint32_t kind) : splash_(splash), frame_(frame) {
    flags = kind;
    frame_.AddPopupDismiss(this);
  }
  ~SplashEntry() override { frame_.RemovePopupDismiss(this); }
  void Dismiss() override {
    ++dismissed;
    splash_.DestroyWindow();
    frame_.RemovePopupDismiss(this);
  }
  int dismissed = 0;

 private:
  CSplashWnd& splash_;
  CMainFrame& frame_;
};

TEST_F(FrameTest, PopUpEntriesGoOnAButtonOrWhenTheMouseLeavesThem) {
  frame_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  auto send_mouse = [&](QWidget* to, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    QMouseEvent e(type, QPointF(at), QPointF(to->mapToGlobal(at)), button,
                  type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &e);
  };
  CSplashWnd splash(frame_.get(), make_bitmap(40, 30, 24));
  splash.Create();
  SplashEntry on_button(splash, *frame_, PopupDismissEntry::kOnButton);
  send_mouse(frame_->MdiArea(), QEvent::MouseMove, Qt::NoButton, {5, 5});
  EXPECT_TRUE(splash.IsWindow());
  send_mouse(frame_->MdiArea(), QEvent::MouseButtonPress, Qt::MiddleButton, {5, 5});
  EXPECT_FALSE(splash.IsWindow());
  EXPECT_FALSE(splash.isVisible());
  EXPECT_EQ(on_button.dismissed, 1);
  // Removed with its dismissal: later clicks find nothing to do.
  send_mouse(frame_->MdiArea(), QEvent::MouseButtonPress, Qt::LeftButton, {5, 5});
  EXPECT_EQ(on_button.dismissed, 1);

  CSplashWnd tip(frame_.get(), make_bitmap(40, 30, 24));
  tip.Create();
  SplashEntry on_leave(tip, *frame_, PopupDismissEntry::kOnMoveOutside);
  const QPoint corner = frame_->MdiArea()->mapToGlobal(QPoint(0, 0));
  on_leave.left = corner.x(), on_leave.top = corner.y();
  on_leave.right = corner.x() + 50, on_leave.bottom = corner.y() + 50;
  send_mouse(frame_->MdiArea(), QEvent::MouseButtonPress, Qt::RightButton, {10, 10});
  send_mouse(frame_->MdiArea(), QEvent::MouseMove, Qt::NoButton, {49, 49});
  EXPECT_TRUE(tip.IsWindow());
  send_mouse(frame_->MdiArea(), QEvent::MouseMove, Qt::NoButton, {50, 10});
  EXPECT_FALSE(tip.IsWindow());
  EXPECT_EQ(on_leave.dismissed, 1);
}

// The frame's recorder with an engine that writes a one-colour project
// when the capture ends (start code `start_code`).
class ProjectWritingEngine final : public RecorderEngine {
 public:
  void Configure(int, uint32_t) override {}
  void SetRecordingNames(const std::string& name, const std::string& folder) override {
    name_ = name;
    folder_ = folder;
  }
  int Start(int, platform::WindowHandle, const platform::Rect&, bool*) override { return start_code; }
  void Run(const std::atomic<bool>& stop) override {
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Finish(bool) override { projectfix::MakeProject(folder_, name_, 0x3366CC); }
  void Pause() override { ++pauses; }
  void Resume(uint32_t) override { ++resumes; }
  void RecordInput(const InputEvent&) override { ++inputs; }
  std::atomic<int> start_code{6};
  int pauses = 0, resumes = 0, inputs = 0;

 private:
  std::string name_, folder_;
};

// The tray menu's commands drive the armed recorder, each enabled only in
// its state; stopping shows the message window until the recording opens
// as a modified project. A start that fails says why from a box and the
// recorder is armed again.
TEST_F(FrameTest, TheTrayMenuDrivesTheRecorderAndTheRecordingOpens) {
  auto owned = std::make_unique<ProjectWritingEngine>();
  ProjectWritingEngine* engine = owned.get();
  frame_->SetRecorderEngine(std::move(owned));
  frame_->show();
  CMainFrame& f = *frame_;
  f.project_name = "rec";
  f.project_folder = (dir_ / "rec").string();
  f.capture_mode = 3;
  f.capture_rect = {0, 0, 64, 48};
  f.recorder_state = kRecorderArmed;
  f.hotkeys_armed = 1;
  const auto enabled = [&] {
    f.UpdateCommands();
    std::string e;
    for (int id : {cmd::kStartRecord, cmd::kPauseRecord, cmd::kResumeRecord, cmd::kStopRecord})
      e += Act(id)->isEnabled() ? '1' : '0';
    return e;
  };
  EXPECT_EQ(enabled(), "1000");
  f.OnCommand(cmd::kStartRecord);
  EXPECT_EQ(f.recorder_state, kRecorderRecording);
  EXPECT_EQ(f.started_by_hotkey, 0);
  EXPECT_EQ(enabled(), "0101");
  f.OnCommand(cmd::kPauseRecord);
  EXPECT_EQ(f.recorder_state, kRecorderPaused);
  EXPECT_EQ(enabled(), "0010");
  f.OnCommand(cmd::kResumeRecord);
  EXPECT_EQ(enabled(), "0101");
  EXPECT_EQ(engine->pauses, 1);
  EXPECT_EQ(engine->resumes, 1);
  f.OnCommand(cmd::kStopRecord);
  EXPECT_EQ(f.hotkeys_armed, 0);
  ASSERT_NE(f.MessageDlg(), nullptr);
  EXPECT_TRUE(f.MessageDlg()->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.recorder_state == kRecorderProjectOpen; }, 20000));
  EXPECT_EQ(f.MessageDlg(), nullptr);
  ASSERT_EQ(f.ProjectWindows().size(), 1u);
  ASSERT_NE(f.CurrentMovie(), nullptr);
  EXPECT_EQ(f.CurrentMovie()->name, "rec");
  EXPECT_EQ(f.CurrentMovie()->unsaved_recording, 1);
  EXPECT_EQ(f.IsActiveViewModified(), 1);
  EXPECT_EQ(enabled(), "0000");

  // Armed again; the engine refuses to start.
  engine->start_code = 5;
  f.project_name = "rec2";
  f.recorder_state = kRecorderArmed;
  f.hotkeys_armed = 1;
  QString box;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      box = m->text();
      m->accept();
    }
  });
  closer.start(20);
  f.OnCommand(cmd::kStartRecord);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !box.isEmpty(); }, 20000));
  EXPECT_EQ(box, QStringLiteral("init_shot_dx 5 error"));
  EXPECT_EQ(f.recorder_state, kRecorderArmed);
  EXPECT_FALSE(f.Recorder().CaptureThreadExists());
  EXPECT_EQ(enabled(), "1000");
}

// The presentation road with a stand-in add-in writing the profile: 1960
// claims the next free PPT folder and arms a recording of the slide-show
// area; the add-in's answer starts it; 1959 ends it and the recording opens
// with the pointer hidden. An end that comes during the handshake is
// handled after it, and a recording started from the tray ends on 1959 too.
TEST_F(FrameTest, ThePresentationRoadArmsStartsAndEnds) {
  auto owned = std::make_unique<ProjectWritingEngine>();
  frame_->SetRecorderEngine(std::move(owned));
  CMainFrame& f = *frame_;
  const fs::path root = dir_ / "docs" / "PowerPoint";
  fs::create_directories(root / "PPT0");
  fs::create_directories(root / "PPT1");
  platform::Profile& p = *profile_;
  p.write_string("config", "ppt_dir", (dir_ / "docs").string());
  p.write_int("config", "ppt_show_note", 0);
  p.write_int("config", "ppt_left", 10);
  p.write_int("config", "ppt_top", 20);
  p.write_int("config", "ppt_width", 64);
  p.write_int("config", "ppt_height", 48);
  p.write_int("application", "capture_rate", 25);
  SetSlideShowPollForTest(5, 2000);
  auto deliver = [&](uint32_t msg) {
    platform::PrivateMessageEvent e(msg, 0, 0);
    QCoreApplication::sendEvent(frame_.get(), &e);
  };
  auto answer = [&] {
    platform::Profile addin(dir_ / "profile.ini");
    addin.write_int("config", "ppt_record", 1);
    addin.sync();
  };
  f.show();
  deliver(kMsgBeginPresentation);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.recorder_state, kRecorderArmed);
  EXPECT_EQ(f.project_name, "PPT2");
  EXPECT_EQ(fs::path(f.project_folder), root / "PPT2");
  EXPECT_TRUE(fs::is_directory(root / "PPT2"));
  EXPECT_EQ(f.capture_mode, 3);
  EXPECT_EQ(f.capture_rect, (platform::Rect{10, 20, 74, 68}));
  EXPECT_EQ(f.presentation_recording, 1);
  EXPECT_EQ(f.windowTitle(), QStringLiteral("[PPT2] - Orvanto2"));
  EXPECT_EQ(p.get_int("config", "ppt_run", 0), 1);
  EXPECT_EQ(p.get_int("config", "ppt_record", -1), 0);
  // The add-in moves the show before it reports it running.
  p.write_int("config", "ppt_left", 100);
  QTest::qWait(50);
  EXPECT_EQ(f.recorder_state, kRecorderArmed);
  answer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.recorder_state == kRecorderRecording; }, 10000));
  EXPECT_EQ(f.started_by_hotkey, 1);
  EXPECT_EQ(f.capture_rect, (platform::Rect{100, 20, 164, 68}));
  deliver(kMsgEndPresentation);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.recorder_state == kRecorderProjectOpen; }, 20000));
  ASSERT_NE(f.CurrentMovie(), nullptr);
  EXPECT_EQ(f.CurrentMovie()->name, "PPT2");
  EXPECT_EQ(f.CurrentMovie()->track.show_pointer, 0);
  EXPECT_EQ(f.presentation_recording, 0);
  EXPECT_TRUE(f.isVisible());

  // Started by the hot key: an end during the handshake waits for it.
  p.write_int("config", "ppt_showmode", 1);
  deliver(kMsgBeginPresentation);
  EXPECT_EQ(f.project_name, "PPT3");
  deliver(kMsgEndPresentation);
  QTest::qWait(30);
  EXPECT_EQ(f.hotkeys_armed, 1);
  answer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.hotkeys_armed == 0; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(f); }, 5000));
  EXPECT_EQ(f.recorder_state, kRecorderArmed);
  EXPECT_EQ(f.ProjectWindows().size(), 1u);

  // Started from the tray, ended by the add-in.
  deliver(kMsgBeginPresentation);
  EXPECT_EQ(f.project_name, "PPT4");
  answer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.get_int("config", "ppt_run", 0) == 1 && !Shown(f); }, 5000));
  QTest::qWait(50);
  f.OnCommand(cmd::kStartRecord);
  EXPECT_EQ(f.recorder_state, kRecorderRecording);
  EXPECT_EQ(f.started_by_hotkey, 0);
  deliver(kMsgEndPresentation);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.recorder_state == kRecorderProjectOpen; }, 20000));
  EXPECT_EQ(f.ProjectWindows().size(), 2u);
  SetSlideShowPollForTest(-1, -1);
}

// Options (291) opens the sheet with all three pages; OK hands the page's
// hot keys and rate to the frame and 1825 brings the open sheet up.
TEST_F(FrameTest, OptionsOpensTheWholeSheet) {
  profile_->write_int("application", "capture_rate", 25);
  frame_->show();
  int tabs = 0;
  bool brought = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* sheet = dynamic_cast<CAddinSheet*>(QApplication::activeModalWidget());
    if (!sheet) return;
    tabs = sheet->Tabs()->count();
    platform::PrivateMessageEvent e(kMsgAddinFront, 0, 0);
    QCoreApplication::sendEvent(frame_.get(), &e);
    brought = sheet->isVisible();
    sheet->accept();
  });
  closer.start(20);
  frame_->OnCommand(cmd::kOptions);
  closer.stop();
  EXPECT_EQ(tabs, 3);
  EXPECT_TRUE(brought);
  EXPECT_EQ(frame_->capture_rate, 10);
  EXPECT_EQ(profile_->get_int("application", "capture_rate", 0), 10);
}

TEST(TrayIcon, AnimationContinuesWhereItStoppedAndTipIsCut) {
  CTrayNotifyIcon tray;
  const std::vector<QIcon> icons(3);
  tray.CreateAnimated(0, cmd::kTrayMenu, QString(200, QLatin1Char('x')), icons, 400, kMsgTray);
  EXPECT_EQ(tray.tip().size(), CTrayNotifyIcon::kMaxTip);
  tray.AnimationTick();
  tray.AnimationTick();
  EXPECT_EQ(tray.AnimationIndex(), 2);
  tray.StopAnimation();
  tray.AnimationTick();
  EXPECT_EQ(tray.AnimationIndex(), 2);
  tray.StartAnimation();
  tray.AnimationTick();
  EXPECT_EQ(tray.AnimationIndex(), 0);
  EXPECT_FALSE(tray.ShowBalloon(QStringLiteral("a"), QStringLiteral("b"), 100));  // not added
  EXPECT_FALSE(tray.OnTrayNotification(99, CTrayNotifyIcon::kLButtonDblClk));    // another icon
}

}  // namespace
