#pragma once
// One QAction per command of the command table, and the numbered actions
// that menus make (recent files, windows, languages). Each action's id is in
// its data(); triggering it calls the handler. Apply() sets every action's
// enabled and ticked state from the rules.
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

#include "mainframe/command_rules.h"

class QAction;
class QWidget;

class CommandTable : public QObject {
 public:
  using Handler = std::function<void(int id)>;
  // Makes the actions; `window` takes the Ctrl keys (whole window), `area`
  // the bare keys (Enter, Delete, Tab, Esc, arrows) so that text fields
  // elsewhere keep them.
  CommandTable(QWidget* window, QWidget* area, Handler handler);

  // The command's main action (null for an unknown id).
  QAction* Action(int id) const;
  // A further action for the same command with its own caption (a menu
  // whose text differs), or for a numbered command; it is applied and
  // routed like the main one.
  QAction* MakeAlias(int id, const QString& caption, QObject* parent);
  void RemoveAlias(QAction* action);
  // Every action of the command (the main one first).
  std::vector<QAction*> Actions(int id) const;
  std::vector<int> Ids() const;

  void Apply(const CommandConditions& conditions);

  // The caption without its key text and "&": the tool tip of a button.
  static QString PlainCaption(const QString& caption);

 private:
  QAction* Make(int id, const QString& caption, QObject* parent);
  Handler handler_;
  std::map<int, QAction*> main_;
  std::multimap<int, QAction*> aliases_;
};
