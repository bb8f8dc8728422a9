// The menus the frame rebuilds: Window, Language, recent files, and the
// context menus; the project-window list and its modified marks.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/language_list.h"
#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "editor/ui/editor_pointers.h"
#include "mainframe/command_table.h"
#include "mainframe/main_frame.h"
#include "mainframe/project_window.h"
#include "platform/message_service.h"
#include "res/commands.h"
#include "res/menus.h"

// Only the actions recorded in window_actions_ are taken out, so the menu's fixed items survive
// every rebuild. Item texts are copies of the titles, so this has to run again whenever a window
// comes, goes or changes its title.
void CMainFrame::RebuildWindowMenu() {
  if (!window_menu_) return;
  for (QAction* a : window_actions_) {
    window_menu_->removeAction(a);
    // Deletion waits for the event loop, because the rebuild can be reached from a command whose
    // own action is still emitting.
    a->deleteLater();
  }
  window_actions_.clear();
  // The menu keeps its first five items.
  if (project_windows_.empty() && !preview_window_) return;
  window_actions_.push_back(window_menu_->addSeparator());
  int id = cmd::kFirstWindow;
  for (ProjectWindow* w : project_windows_) {
    // A window without a view uses up no id: with three windows and the second one lacking a view,
    // the third gets kFirstWindow + 1. An id is therefore not an index into project_windows_.
    if (!w->View() || id > cmd::kLastWindow) continue;
    QAction* a = commands_->MakeAlias(id++, w->StoredTitle(), window_menu_);
    MarkUserText(a);
    window_menu_->addAction(a);
    window_actions_.push_back(a);
  }
  // The movie preview comes after the projects.
  if (preview_window_ && id <= cmd::kLastWindow) {
    QAction* a = commands_->MakeAlias(id, preview_window_->windowTitle(), window_menu_);
    MarkUserText(a);
    window_menu_->addAction(a);
    window_actions_.push_back(a);
  }
}

// Nothing is removed first, so a second call would append all the languages again.
void CMainFrame::BuildLanguageMenu() {
  if (!language_menu_) return;
  // The first id is left out because OnLanguage treats it as the default and stores -1. Entry n
  // gets kFirstLanguage + 1 + n, which OnLanguage turns back into n.
  int id = cmd::kFirstLanguage + 1;
  for (const LanguageEntry& entry : languages_) {
    if (id > cmd::kLastLanguage) {
      // The commands end at 4932: more entries would be items that do nothing.
      platform::log_line("lang.txt: more languages than the menu holds; the rest are left out");
      break;
    }
    QAction* a = commands_->MakeAlias(id++, QString::fromStdString(entry.display_name), language_menu_);
    MarkUserText(a);
    language_menu_->addAction(a);
    language_actions_.push_back(a);
  }
}

void CMainFrame::AddRecentFile(const std::string& path) {
  recent_.Add(path);
  RebuildRecentMenu();
}

void CMainFrame::RebuildRecentMenu() {
  if (!file_menu_) return;
  for (QAction* a : recent_actions_) {
    file_menu_->removeAction(a);
    a->deleteLater();
  }
  recent_actions_.clear();
  if (recent_.entries().empty()) return;
  // After the item that follows "Convert swf to exe...".
  const QList<QAction*> items = file_menu_->actions();
  // The anchor is looked up after the old entries are gone. With the command at index 6 of 10
  // items, it is item 8; at index 8 there is no item 10, so it stays null and the entries go to
  // the end.
  QAction* before = nullptr;
  for (qsizetype i = 0; i < items.size(); ++i)
    if (items[i]->data().toInt() == cmd::kSwfToExe && !items[i]->isSeparator())
      before = i + 2 < items.size() ? items[i + 2] : nullptr;
  // Inserting each action before the same anchor keeps them in call order, separator first.
  auto insert = [&](QAction* a) {
    if (before) file_menu_->insertAction(before, a);
    else file_menu_->addAction(a);
    recent_actions_.push_back(a);
  };
  auto* separator = new QAction(file_menu_);
  separator->setSeparator(true);
  insert(separator);
  int id = cmd::kFirstRecent;
  for (const std::string& path : recent_.entries()) {
    QAction* a = commands_->MakeAlias(id++, QString::fromStdString(path), file_menu_);
    MarkUserText(a);
    insert(a);
  }
}

void CMainFrame::LoadRecentFiles() {
  recent_.Load(profile_);
  if (!recent_.entries().empty()) RebuildRecentMenu();
}

void CMainFrame::SaveRecentFiles() { recent_.Save(profile_); }

// Builds only the first top-level node, and returns null for an unknown or empty resource. The
// caller must delete the menu, even when a parent is given.
QMenu* CMainFrame::BuildPopupMenu(int resource, QWidget* parent) {
  const std::vector<MenuNode>* nodes = MenuResource(resource);
  if (!nodes || nodes->empty()) return nullptr;
  QMenu* menu = BuildMenu(nodes->front(), parent);
  TranslatePopupMenu(menu);
  return menu;
}

void CMainFrame::ShowPopupMenu(int resource, int screen_x, int screen_y) {
  QMenu* menu = BuildPopupMenu(resource, this);
  if (!menu) return;
  UpdateCommands();
  menu->exec(QPoint(screen_x, screen_y));
  delete menu;
}

// The list holds plain pointers that later rebuilds dereference, so a window must go through
// RemoveProjectWindow before it is destroyed.
void CMainFrame::AddProjectWindow(ProjectWindow* window) {
  project_windows_.push_back(window);
  RebuildWindowMenu();
}

void CMainFrame::RemoveProjectWindow(ProjectWindow* window) {
  std::erase(project_windows_, window);
  RebuildWindowMenu();
}

ProjectWindow* CMainFrame::ActiveProjectWindow() const {
  // The current one stays while a dialog of the program has the focus.
  QMdiSubWindow* active = mdi_->currentSubWindow();
  if (!active) return nullptr;
  for (ProjectWindow* w : project_windows_)
    if (w->SubWindow() == active) return w;
  return nullptr;
}

// The title itself carries the mark, and the endsWith tests make repeated calls harmless: "Demo"
// becomes "Demo*" once and stays so until cleared.
void CMainFrame::SetModifiedMark(bool modified) {
  if (!g_active_view) return;
  ProjectWindow* w = ActiveProjectWindow();
  if (w && w->View() == g_active_view) {
    QString title = w->StoredTitle();
    if (modified && !title.endsWith(QLatin1Char('*'))) title += QLatin1Char('*');
    if (!modified && title.endsWith(QLatin1Char('*'))) title.chop(1);
    w->SetStoredTitle(title);
    w->SubWindow()->setWindowTitle(title);
  }
  ShowFrameTitle();
  RebuildWindowMenu();
}
