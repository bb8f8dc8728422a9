// The main frame's construction, bars and settings.
#include "mainframe/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStyleHints>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "app/build_info.h"
#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "sound/sound_engine.h"
#include "editor/ui/editor_pointers.h"
#include "editor/ui/frame_title_tip.h"
#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "imaging/image_loaders.h"
#include "imaging/image_surface.h"
#include "mainframe/command_table.h"
#include "mainframe/frame_algorithms.h"
#include "mainframe/my_status_bar.h"
#include "mainframe/object_dialogs.h"
#include "mainframe/project_window.h"
#include "items/timeline_object.h"
#include "movie/mouse_track.h"
#include "movie/pointer_set.h"
#include "movie/vistrel.h"
#include "mainframe/tray_notify_icon.h"
#include "recorder/capture_state.h"
#include "recorder/cursor_source.h"
#include "recorder/hook_receiver.h"
#include "items/note_style.h"
#include "objectui/ui/bcg_color_menu_button.h"
#include "objectui/ui/bcg_line_type_menu_button.h"
#include "objectui/ui/switch_button.h"
#include "platform/app_folder.h"
#include "platform/profile.h"
#include "platform/ui/qt_message_service.h"
#include "platform/x11/hot_keys.h"
#include "platform/x11/window_tree.h"
#include "res/commands.h"
#include "res/menus.h"
#include "res/private_messages.h"

namespace {

QString Tr(const char* text) { return QString::fromStdString(TranslateText(text)); }

QImage BitmapToImage(const Bitmap& b) {
  QImage image(b.width, b.height, QImage::Format_ARGB32);
  bool any_alpha = false;
  if (b.bits == 32)
    for (int y = 0; y < b.height && !any_alpha; ++y)
      for (int x = 0; x < b.width; ++x)
        if (b.top_row(y)[x * 4 + 3]) {
          any_alpha = true;
          break;
        }
  for (int y = 0; y < b.height; ++y) {
    const uint8_t* row = b.top_row(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < b.width; ++x) {
      const uint8_t* p = row + x * (b.bits / 8);
      int alpha = b.bits == 32 && any_alpha ? p[3] : 255;
      // Pictures without alpha mark their background in magenta.
      if (p[0] == 255 && p[1] == 0 && p[2] == 255) alpha = 0;
      out[x] = qRgba(p[2], p[1], p[0], alpha);
    }
  }
  return image;
}

}  // namespace

CMainFrame::CMainFrame(platform::Profile* profile, FrameDialogs* dialogs, const LanguageList* languages)
    : profile_(profile ? *profile : platform::app_profile()),
      own_dialogs_(dialogs ? nullptr : std::make_unique<ProgramDialogs>(this, profile)),
      dialogs_(dialogs ? dialogs : own_dialogs_.get()),
      object_dialogs_(std::make_unique<ObjectDialogs>(this)),
      languages_(languages ? *languages : LanguageList()) {
  // The objects' property dialogs open through the frame while it lives.
  previous_object_dialogs_ = set_property_dialogs(object_dialogs_.get());
  // A text field renamed in its dialog takes its old name out of the
  // actions of the movie the active view shows.
  previous_rename_source_ = set_field_rename_source([]() -> std::optional<FieldRenameScope> {
    vistrel* movie = g_active_view ? g_active_view->GetMovie() : nullptr;
    if (!movie) return std::nullopt;
    return FieldRenameScope{&movie->objects.objects(), &movie->events};
  });
  setObjectName(QStringLiteral("main_frame"));
  setWindowIcon(QIcon(QString::fromStdString((platform::GetAppFolder() / "ui" / "icon128.png").string())));
  sound_engine_started_ = snd_init(snd_read_settings(profile_));
  // Recorded clicks are told apart by the desktop's double-click time; the
  // selection handles take its highlight colour.
  mouse_track::set_double_click_time(static_cast<uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
  set_handle_color(QApplication::palette().color(QPalette::Highlight).rgb() & 0xFFFFFF);
  OnCreate();
}

CMainFrame::~CMainFrame() {
  // A recording still running ends and is saved before the window goes.
  recorder_.reset();
  // The preview goes first, while the frame that keeps its tab is whole.
  if (preview_window_) {
    disconnect(preview_window_.data(), nullptr, this, nullptr);
    delete preview_window_.data();
  }
  DestroyProjectWindows();
  OnDestroy();
  // After the windows: the timeline's rows hold copies of the engine's sounds.
  if (sound_engine_started_) snd_shutdown();
  delete record_hint_.data();
  if (&property_dialogs() == object_dialogs_.get()) set_property_dialogs(previous_object_dialogs_);
  set_field_rename_source(std::move(previous_rename_source_));
  if (g_main_frame == this) g_main_frame = nullptr;
  platform::QtMessageService::unregister_target(this);
}

std::unique_ptr<Bitmap> CMainFrame::LoadImageByExtension(const std::string& path) {
  if (path.size() <= 3) return nullptr;
  std::string ext = path.substr(path.size() - 3);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  uint32_t length = 0;
  EncodedFrame* frame = nullptr;
  if (ext == "tga") frame = lossless_from_tga_file(path, &length);
  else if (ext == "jpg") frame = lossless_from_jpeg_file(path, &length);
  else if (ext == "bmp") frame = lossless_from_bmp_file(path, &length);
  else if (ext == "png") frame = lossless_from_png_file(path, &length);
  else return nullptr;
  if (!frame) return nullptr;
  std::unique_ptr<Bitmap> bitmap = lossless_to_dib(frame, length);
  surface_free(frame);
  return bitmap;
}

void CMainFrame::RegisterToolbarImage(int resource, const std::string& file) {
  const std::filesystem::path path = platform::GetAppFolder() / "ui" / file;
  std::unique_ptr<Bitmap> bitmap = LoadImageByExtension(path.string());
  if (!bitmap) return;  // the buttons keep their texts
  const QImage strip = BitmapToImage(*bitmap);
  std::vector<QImage>& images = toolbar_images_[resource];
  images.clear();
  for (int x = 0; x + 24 <= strip.width(); x += 24) images.push_back(strip.copy(x, 0, 24, std::min(24, strip.height())));
}

QToolBar* CMainFrame::Toolbar(int resource) const {
  auto it = toolbars_.find(resource);
  return it == toolbars_.end() ? nullptr : it->second;
}

QMenu* CMainFrame::TopMenu(int index) const {
  return index >= 0 && index < static_cast<int>(top_menus_.size()) ? top_menus_[index] : nullptr;
}

bool CMainFrame::HasTray() const { return tray_ && tray_->added(); }

void CMainFrame::OnCreate() {
  for (const ImageFileDef& f : ToolbarImageFiles()) RegisterToolbarImage(f.resource, f.file);
  LoadPointerSet();
  setAcceptDrops(true);
  g_main_frame = this;
  handle_ = platform::QtMessageService::register_target(this);
  hotkeys_armed = 0;
  started_by_hotkey = 0;

  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("mdi_area"));
  mdi_->setViewMode(QMdiArea::SubWindowView);
  setCentralWidget(mdi_);
  commands_ = std::make_unique<CommandTable>(this, mdi_, [this](int id) { OnCommand(id); });
  RegisterRoutingHandlers();
  RegisterCommandHandlers();
  RegisterViewHandlers();
  RegisterFileHandlers();
  RegisterExportHandlers();
  RegisterRecorderHandlers();
  RegisterPresentationHandlers();
  CreateRecorder();
  RegisterMovieHandlers();
  RegisterLessonHandlers();

  CreateMenuBar();
  CreateToolbars();
  status_bar_ = new CMyStatusBar(this);
  setStatusBar(status_bar_);
  status_bar_->TabStrip()->SetMenuFactory([this](QWidget* parent) { return BuildPopupMenu(cmd::kTabMenu, parent); });
  CreateTrayIcon();

  timeline_ = new QDockWidget(Tr("Time line"), this);
  timeline_->setObjectName(QStringLiteral("timeline"));
  timeline_->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
  // Moved and floated, never closed by its own button.
  timeline_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  timeline_->setWidget(new CDockTimeline(timeline_));
  addDockWidget(Qt::BottomDockWidgetArea, timeline_);
  resizeDocks({timeline_}, {120}, Qt::Vertical);

  // The saved layout, then the mode bars hidden whatever it said.
  if (auto state = profile_.get_binary("cb", "state"))
    restoreState(QByteArray(reinterpret_cast<const char*>(state->data()), static_cast<int>(state->size())));
  statusBar()->setVisible(profile_.get_int("cb", "status_bar", 1) != 0);
  for (int id : {cmd::kCropBar, cmd::kLoadingBar, cmd::kAlignBar, cmd::kWindowBar}) Toolbar(id)->hide();

  BuildLanguageMenu();
  LoadHotKeySettings();
  LoadRecentFiles();
  // The hot keys are grabbed only once a recording is set up (New, the
  // presentation road), so other programs keep them until then.
  groups_.Load(platform::find_data_file("group.dat"));
  LoadNoteStyles();
  LoadRecordingFormat(profile_);
  narration_running = 0;

  // Tool bars follow the rules on a timer; menus when they open.
  update_timer_ = new QTimer(this);
  connect(update_timer_, &QTimer::timeout, this, [this] {
    if (isActiveWindow() || QApplication::activeWindow() == nullptr) UpdateCommands();
    SyncRecordHotKeys();
  });
  update_timer_->start(200);
  qApp->installEventFilter(this);
  UpdateCommands();
}

void CMainFrame::CreateMenuBar() {
  const std::vector<MenuNode>* main = MenuResource(cmd::kMainMenu);
  for (const MenuNode& node : *main) {
    QMenu* m = BuildMenu(node, menuBar());
    menuBar()->addMenu(m);
    top_menus_.push_back(m);
  }
  file_menu_ = TopMenu(0);
  language_menu_ = TopMenu(6);
  window_menu_ = TopMenu(7);
  // Play and Pause share one menu item whose text follows the playing state.
  QMenu* control = TopMenu(4);
  for (QAction* a : control->actions()) {
    if (a->data().toInt() == cmd::kPlay) play_caption_ = a->text();
    if (a->data().toInt() == cmd::kPause) {
      pause_caption_ = a->text();
      control->removeAction(a);
    }
  }
  SetFrameTitle({});
  saved_title.clear();
  TranslateToolbar(menuBar());
}

QMenu* CMainFrame::BuildMenu(const MenuNode& node, QWidget* parent) {
  auto* menu = new QMenu(Tr(node.caption), parent);
  for (const MenuNode& item : node.children) {
    if (item.separator()) {
      menu->addSeparator();
    } else if (item.popup()) {
      menu->addMenu(BuildMenu(item, menu));
    } else {
      QAction* main = commands_->Action(item.id);
      const QString caption = Tr(item.caption);
      if (main && main->text() == caption) {
        menu->addAction(main);
      } else {
        menu->addAction(commands_->MakeAlias(item.id, caption, menu));
      }
    }
  }
  connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
  return menu;
}

QToolBar* CMainFrame::MakeToolbar(int resource, const QString& title) {
  const ToolbarDef* def = FindToolbar(resource);
  auto* bar = new QToolBar(title, this);
  bar->setObjectName(QStringLiteral("toolbar%1").arg(resource));
  bar->setIconSize(QSize(24, 24));
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  const std::vector<QImage>& images = toolbar_images_[resource];
  size_t picture = 0;
  for (int id : def->buttons) {
    if (id == 0) {
      bar->addSeparator();
      continue;
    }
    QAction* a = commands_->Action(id);
    if (picture < images.size() && a->icon().isNull()) a->setIcon(QIcon(QPixmap::fromImage(images[picture])));
    ++picture;
    bar->addAction(a);
    if (QWidget* w = bar->widgetForAction(a)) w->setObjectName(QString::number(id));
  }
  toolbars_[resource] = bar;
  return bar;
}

void CMainFrame::CreateToolbars() {
  QToolBar* main = MakeToolbar(cmd::kMainBar, Tr("Standard"));
  play_icon_ = commands_->Action(cmd::kPlay)->icon();
  pause_icon_ = commands_->Action(cmd::kPause)->icon();
  ReplaceColourButtons(main);
  RemoveButton(main, cmd::kZoomIn);
  RemoveButton(main, cmd::kZoomOut);
  QToolBar* object = MakeToolbar(cmd::kObjectBar, Tr("Edit"));
  ReplaceNoteButton(object);
  addToolBar(Qt::TopToolBarArea, main);
  addToolBar(Qt::RightToolBarArea, object);
  // The other bars have no title of their own; the bar list names them so.
  const std::pair<int, const char*> others[] = {{cmd::kLayerBar, "Layer"}, {cmd::kAlignBar, "Align"},
                                                {cmd::kCropBar, "Crop"}, {cmd::kLoadingBar, "Loading screen"},
                                                {cmd::kWindowBar, "Window"}};
  for (auto [id, title] : others) addToolBar(Qt::BottomToolBarArea, MakeToolbar(id, Tr(title)));
  Toolbar(cmd::kLayerBar)->hide();
  RemoveButton(main, cmd::kDelete);
  RemoveButton(main, cmd::kPause);
}

void CMainFrame::RemoveButton(QToolBar* bar, int id) {
  for (QAction* a : bar->actions())
    if (a->data().toInt() == id && !a->isSeparator()) bar->removeAction(a);
}

void CMainFrame::ReplaceColourButtons(QToolBar* bar) {
  for (int id : {cmd::kLineColour, cmd::kFillColour, cmd::kTextColour, cmd::kLineWidth}) {
    QAction* command = commands_->Action(id);
    QAction* before = nullptr;
    const QList<QAction*> actions = bar->actions();
    for (qsizetype i = 0; i < actions.size(); ++i)
      if (actions[i] == command) before = i + 1 < actions.size() ? actions[i + 1] : nullptr;
    bar->removeAction(command);
    QToolButton* button;
    if (id == cmd::kLineWidth) {
      button = width_button_ = new CBCGLineTypeMenuButton(command, QString(), bar);
    } else {
      auto* colour = new CBCGColorMenuButton(command, QString(), nullptr, bar);
      colour->SetAutomaticButton(Tr("Transparency"), kAutomaticColour, true);
      colour->SetOtherButton(Tr("Custom "), true, true);
      // Each step of a transparency drag reaches the view at once, as a
      // sent message would.
      connect(colour, &CBCGColorMenuButton::transparencyPicked, this,
              [this](int command_id, int alpha) { OnColourAlpha(uintptr_t(command_id), alpha); },
              Qt::DirectConnection);
      colour_buttons_[id] = colour;
      button = colour;
    }
    button->setIconSize(bar->iconSize());
    QAction* holder = before ? bar->insertWidget(before, button) : bar->addWidget(button);
    holder->setData(id);
  }
}

void CMainFrame::ReplaceNoteButton(QToolBar* bar) {
  QAction* note = commands_->Action(cmd::kNote);
  QAction* colourful = commands_->Action(cmd::kColorfulNote);
  const QList<QAction*> actions = bar->actions();
  QAction* before = nullptr;
  for (qsizetype i = 0; i < actions.size(); ++i)
    if (actions[i] == note) before = i + 1 < actions.size() ? actions[i + 1] : nullptr;
  bar->removeAction(note);
  bar->removeAction(colourful);
  note_button_ = new CSwitchButton(note, QStringLiteral("..."), bar);
  note_button_->setIconSize(bar->iconSize());
  auto* menu = new QMenu(note_button_);
  menu->addAction(commands_->MakeAlias(cmd::kNote, Tr("Note\tCtrl+1"), menu));
  menu->addAction(commands_->MakeAlias(cmd::kColorfulNote, Tr("Colorful note\tCtrl+0"), menu));
  connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
  note_button_->SetDropDown(menu);
  QAction* holder = before ? bar->insertWidget(before, note_button_) : bar->addWidget(note_button_);
  holder->setData(cmd::kNote);
  SetNoteButton(cmd::kColorfulNote);
  insert_command_ = 0;
  insert_pending_ = false;
}

void CMainFrame::SetNoteButton(int command) {
  if (!note_button_) return;
  note_command_ = command;
  note_button_->setDefaultAction(commands_->Action(command));
}

void CMainFrame::CreateTrayIcon() {
  tray_ = std::make_unique<CTrayNotifyIcon>();
  tray_menu_ = BuildPopupMenu(cmd::kTrayMenu, this);
  tray_->SetMenu(tray_menu_);
  std::vector<QIcon> icons;
  for (int id : {305, 306, 307}) {
    const auto path = platform::GetAppFolder() / "ui" / ("icon" + std::to_string(id) + ".png");
    icons.emplace_back(QString::fromStdString(path.string()));
  }
  const QString tip = Tr(platform::product_name().c_str());
  // Without a notification area the program runs without its icon.
  if (!tray_->CreateAnimated(handle_, cmd::kTrayMenu, tip, icons, 400, kMsgTray))
    platform::log_line("Failed to create tray icon");
  tray_->StopAnimation();
}

void CMainFrame::ToggleBar(QWidget* bar) {
  if (bar) bar->setVisible(!bar->isVisible());
}

void CMainFrame::LoadHotKeySettings() {
  start_modifier = profile_.get_int("application", "begin_ac", 2);
  start_key = profile_.get_int("application", "begin_key", 83);
  pause_modifier = profile_.get_int("application", "end_ac", 2);
  pause_key = profile_.get_int("application", "end_key", 80);
  record_sound_flag = profile_.get_int("application", "is_record_sound", 0);
  capture_rate = profile_.get_int("application", "capture_rate", 5);
  // A modifier code outside 0..7 would grab the bare key for the whole
  // desktop; the options page shows such a code as Ctrl+Alt, so read it so.
  if (start_modifier < 0 || start_modifier > 7) start_modifier = 3;
  if (pause_modifier < 0 || pause_modifier > 7) pause_modifier = 3;
}

void CMainFrame::SaveHotKeySettings() {
  profile_.write_int("application", "begin_ac", start_modifier);
  profile_.write_int("application", "begin_key", start_key);
  profile_.write_int("application", "end_ac", pause_modifier);
  profile_.write_int("application", "end_key", pause_key);
  profile_.write_int("application", "is_record_sound", record_sound_flag);
  profile_.write_int("application", "capture_rate", capture_rate);
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  // A recording still running ends first on its usual road: it is saved and
  // opened, and then asked about like any other project. (Ending it only
  // when the window is destroyed could leave the capture thread waiting for
  // a box the window can no longer show.)
  if (recorder_ && recorder_->CaptureThreadExists()) {
    recorder_->StopRecording();
    while (recorder_->CaptureThreadExists()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  for (ProjectWindow* w : std::vector<ProjectWindow*>(project_windows_)) {
    ViewCommands* view = w->View();
    if (!view || !view->GetMovie()) continue;
    close_answer = 1;
    w->SubWindow()->close();
    if (close_answer == 2) {
      e->ignore();
      return;
    }
  }
  SaveBarState();
  if (tray_menu_) tray_menu_->close();
  e->accept();
}

void CMainFrame::SaveBarState() {
  const QByteArray state = saveState();
  profile_.write_binary("cb", "state", std::vector<uint8_t>(state.begin(), state.end()));
  profile_.write_int("cb", "status_bar", statusBar()->isVisible() ? 1 : 0);
  // The window's size and place, as the bar layout keeps it: the next start
  // opens where this one was left.
  const QByteArray geometry = saveGeometry();
  profile_.write_binary("cb", "geometry", std::vector<uint8_t>(geometry.begin(), geometry.end()));
  profile_.sync();
}

bool CMainFrame::RestoreWindowPlacement() {
  const auto geometry = profile_.get_binary("cb", "geometry");
  return geometry && restoreGeometry(QByteArray(reinterpret_cast<const char*>(geometry->data()),
                                                static_cast<int>(geometry->size())));
}

QString CMainFrame::FrameTitle(const std::string& part) const {
  if (part.empty()) return QString::fromStdString(TranslateText(AppTitle()));
  const std::string format = "[%s] - " + AppTitle();
  return QString::fromStdString(FormatTranslated(format.c_str(), part.c_str()));
}

void CMainFrame::SetFrameTitle(const std::string& part) {
  title_part_ = part;
  ShowFrameTitle();
}

void CMainFrame::ShowFrameTitle() {
  if (showing_title_ || destroyed_) return;
  QString title = FrameTitle(title_part_);
  // The maximised window's title after the frame's own, as the project area
  // shows it; the area's own retitling (its windows coming, going, changing
  // places) is put right here, so the program keeps one name in every state.
  if (const QMdiSubWindow* w = mdi_ ? mdi_->currentSubWindow() : nullptr;
      w && w->isMaximized() && !w->windowTitle().isEmpty())
    title += QStringLiteral(" - [%1]").arg(w->windowTitle());
  if (title == windowTitle()) return;
  showing_title_ = true;
  setWindowTitle(title);
  showing_title_ = false;
}

void CMainFrame::HideForRecording() {
  const bool tips = profile_.get_int("config", "record_tips", 1) == 1;
  const QString title = Tr("Start/Stop capture");
  const QString text = QString::fromStdString(FormatTranslated("Press %s", HotKeyText(false).c_str()));
  if (HasTray()) {
    hide();
    if (tips) tray_->ShowBalloon(title, text, 3000);
    return;
  }
  // No notification area: hidden, the window could not be brought back, and
  // no balloon would say which key starts the recording. Minimised, the
  // window manager keeps it reachable; without one nothing could reach it
  // anyway, and it would stay over what is recorded. A window still hidden
  // (a pick in the wizard) is mapped minimised from the start.
  if (platform::X11WindowTree().WindowManagerRunning()) showMinimized();
  else hide();
  if (!tips) return;
  delete record_hint_.data();
  auto* hint = new QLabel(QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), text.toHtmlEscaped()));
  hint->setObjectName(QStringLiteral("record_hint"));
  hint->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  hint->setAttribute(Qt::WA_ShowWithoutActivating);
  hint->setAttribute(Qt::WA_DeleteOnClose);
  hint->setWindowTitle(title);
  hint->setMargin(10);
  hint->setFrameStyle(QFrame::Box);
  hint->adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    hint->move(area.right() - hint->width() - 16, area.bottom() - hint->height() - 16);
  }
  hint->show();
  QTimer::singleShot(3000, hint, &QWidget::close);
  record_hint_ = hint;
}

void CMainFrame::OnDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  qApp->removeEventFilter(this);
  SaveRecordingFormat(profile_);
  groups_.Save(platform::writable_data_file("group.dat"));
  groups_.Clear();
  popup_dismiss_.clear();
  SaveHotKeySettings();
  SaveRecentFiles();
  profile_.sync();
  tray_.reset();
}

void CMainFrame::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) UpdateCommands();
  if (e->type() == QEvent::WindowTitleChange) ShowFrameTitle();
}

CMSGDlg::CMSGDlg(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("299"));
  auto* layout = new QVBoxLayout(this);
  message = new QLabel(this);
  message->setObjectName(QStringLiteral("1170"));
  message->setAlignment(Qt::AlignCenter);
  note = new QLabel(this);
  note->setObjectName(QStringLiteral("1171"));
  note->setAlignment(Qt::AlignRight);
  layout->addWidget(message);
  layout->addWidget(note);
  setMinimumWidth(280);
}
