#pragma once
// What the main frame needs of a project window: the sub-window it lives in,
// the first offer of every command, its stored title and its view. The
// project window implements it; the frame keeps the list of open ones in
// creation order.
#include <QString>

class QMdiSubWindow;
class ViewCommands;

class ProjectWindow {
 public:
  virtual ~ProjectWindow() = default;
  virtual QMdiSubWindow* SubWindow() = 0;
  // The window's own command handling; true when it handled the command.
  virtual bool OnCmdMsg(int id) = 0;
  virtual QString StoredTitle() const = 0;
  virtual void SetStoredTitle(const QString& title) = 0;
  // Its view, or null.
  virtual ViewCommands* View() = 0;
};
