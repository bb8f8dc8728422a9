/*
 * Builds one QAction for each command row, gives it its keys, and later sets its state from the
 * command rules. Main actions and aliases come from the same Make, so a trigger of either reaches
 * handler_ with the command id. The constructor fills main_ before it hands out shortcuts, because
 * a key is given only to an id that already has an action. Apply then walks main_ and aliases_
 * with one shared set of conditions.
 */
#include "mainframe/command_table.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QWidget>

#include <set>

#include "app/translation.h"
#include "res/commands.h"

namespace {

QString Translated(const char* text) { return QString::fromStdString(TranslateText(text)); }

// Commands whose rule ticks them: their buttons show the tick from the start.
bool IsCheckedCommand(int id) {
  using namespace cmd;
  switch (id) {
    case kViewStandardBar: case kViewEditBar: case kViewTimeline: case kViewStatusBar: case kViewMouseTrack:
    case kViewObjectTips: case kViewRectangle: case kSelectTool: case kNote: case kButton: case kLine:
    case kRectangle: case kEllipse: case kText: case kSound: case kImages: case kTextField: case kColorfulNote:
    case kControlBarTool: case kZoom25: case kZoom50: case kZoom75: case kZoom100: case kZoom200:
    case kZoom400:
      return true;
  }
  // Window and language items can be ticked too but are not listed; Apply makes them checkable at
  // their first tick.
  return false;
}

}  // namespace

CommandTable::CommandTable(QWidget* window, QWidget* area, Handler handler) : QObject(window), handler_(std::move(handler)) {
  for (const CommandRow& row : CommandRows()) {
    QAction* a = Make(row.id, row.caption[0] ? Translated(row.caption) : QString(), this);
    main_[row.id] = a;
    if (IsCheckedCommand(row.id)) a->setCheckable(true);
    const char* tip = row.tip[0] ? row.tip : row.caption;
    if (tip[0]) a->setToolTip(PlainCaption(Translated(tip)));
  }
  // Keys: where two rows share a key only the first gets it, as Qt fires
  // neither action of an ambiguous shortcut.
  std::set<std::string> taken;
  std::map<int, QList<QKeySequence>> keys;
  std::map<int, bool> bare;
  for (const AccelRow& row : Accelerators()) {
    // insert runs before the id check, so a row claims its key even when its id has no action.
    if (!taken.insert(row.key).second || !main_.count(row.id)) continue;
    keys[row.id].append(QKeySequence(QString::fromLatin1(row.key), QKeySequence::PortableText));
    // An action has a single shortcut context, so the last accepted row of a command decides it
    // for all its keys.
    bare[row.id] = row.bare;
  }
  for (auto& [id, list] : keys) {
    QAction* a = main_[id];
    a->setShortcuts(list);
    if (bare[id]) {
      // This context fires only while the focus is in `area` or its children; addAction ties the
      // shortcut to that widget.
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      area->addAction(a);
    } else {
      a->setShortcutContext(Qt::WindowShortcut);
      window->addAction(a);
    }
  }
}

QAction* CommandTable::Make(int id, const QString& caption, QObject* parent) {
  auto* a = new QAction(caption, parent);
  a->setData(id);
  // Menus show the key text after the tab of the caption; the shortcut's own
  // text would show twice.
  a->setShortcutVisibleInContextMenu(false);
  // triggered, unlike toggled, is not emitted by setChecked, so Apply can change ticks without
  // running commands.
  connect(a, &QAction::triggered, this, [this, id] {
    if (handler_) handler_(id);
  });
  return a;
}

QAction* CommandTable::Action(int id) const {
  auto it = main_.find(id);
  return it == main_.end() ? nullptr : it->second;
}

QAction* CommandTable::MakeAlias(int id, const QString& caption, QObject* parent) {
  QAction* a = Make(id, caption, parent);
  aliases_.emplace(id, a);
  // An alias belongs to its parent and may die before the table. Dropping its entry here keeps
  // Apply from using a dead pointer.
  connect(a, &QObject::destroyed, this, [this, a] { RemoveAlias(a); });
  return a;
}

// Compares addresses only, as the action may already be in destruction, and returns at once
// because erase invalidates the iterator.
void CommandTable::RemoveAlias(QAction* action) {
  for (auto it = aliases_.begin(); it != aliases_.end(); ++it)
    if (it->second == action) {
      aliases_.erase(it);
      return;
    }
}

std::vector<QAction*> CommandTable::Actions(int id) const {
  std::vector<QAction*> out;
  if (QAction* a = Action(id)) out.push_back(a);
  auto [from, to] = aliases_.equal_range(id);
  for (auto it = from; it != to; ++it) out.push_back(it->second);
  return out;
}

std::vector<int> CommandTable::Ids() const {
  std::vector<int> ids;
  for (auto& [id, a] : main_) ids.push_back(id);
  return ids;
}

void CommandTable::Apply(const CommandConditions& conditions) {
  auto apply = [&](int id, QAction* a) {
    const CommandState s = EvaluateCommand(id, conditions);
    if (a->isEnabled() != s.enabled) a->setEnabled(s.enabled);
    if (s.checked && !a->isCheckable()) a->setCheckable(true);
    // Qt flips a checkable action when it is clicked; this sets the tick back to what the rule
    // says.
    if (a->isCheckable() && a->isChecked() != s.checked) a->setChecked(s.checked);
  };
  for (auto& [id, a] : main_) apply(id, a);
  for (auto& [id, a] : aliases_) apply(id, a);
}

QString CommandTable::PlainCaption(const QString& caption) {
  // The key text goes first so that the dots are at the end: "&Open...\tCtrl+O" becomes
  // "&Open...", then "Open...", then "Open".
  QString text = caption.section(QLatin1Char('\t'), 0, 0);
  text.remove(QLatin1Char('&'));
  if (text.endsWith(QLatin1String("..."))) text.chop(3);
  return text;
}
