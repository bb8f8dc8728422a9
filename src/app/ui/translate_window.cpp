/*
 * Replaces the texts shown by widgets and actions with their translations, in place. The public
 * walks differ in which objects they visit and how deep they go, but each text passes through
 * translated(). That function keeps the source and the last shown text as properties on the object
 * itself, so no outside list has to follow the objects' lifetimes.
 */
#include "app/ui/translate_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include "app/translation.h"

namespace {

constexpr char kUserTextProperty[] = "orvUserText";
constexpr char kSourceProperty[] = "orvSourceText";
constexpr char kShownProperty[] = "orvShownText";
// Menu buttons of the tool bars translate their items only up to this many.
constexpr int kMaxMenuButtonItems = 32;

// The translation of an object's current text. When the text is still the
// one we set last time, the remembered source is translated again;
// otherwise the program set a new text, which becomes the source.
QString translated(QObject* object, const QString& current) {
  if (current.isEmpty() || IsUserText(object)) return current;
  QString source = current;
  const QVariant shown = object->property(kShownProperty);
  // Say "Open" was shown as "Öffnen": meeting "Öffnen" again looks up "Open", while meeting
  // "Close" makes that the new source.
  if (shown.isValid() && shown.toString() == current) source = object->property(kSourceProperty).toString();
  const QByteArray utf8 = source.toUtf8();
  const QString result = QString::fromStdString(TranslateText(std::string_view(utf8.constData(), utf8.size())));
  object->setProperty(kSourceProperty, source);
  object->setProperty(kShownProperty, result);
  return result;
}

void translate_action(QAction* action) {
  if (action->isSeparator()) return;
  const QString text = translated(action, action->text());
  if (text != action->text()) action->setText(text);
}

// The limit applies to each menu by itself: one with 33 items is left alone together with its
// submenus, while a submenu that is too long is skipped and its neighbours are still translated.
void translate_menu_button(QMenu* menu) {
  const QList<QAction*> items = menu->actions();
  if (items.isEmpty() || items.size() > kMaxMenuButtonItems) return;
  for (QAction* item : items) {
    translate_action(item);
    if (item->menu()) translate_menu_button(item->menu());
  }
}

}  // namespace

void MarkUserText(QObject* object, bool user_text) {
  if (object) object->setProperty(kUserTextProperty, user_text);
}

// An object that was never marked has no such property, and the invalid QVariant reads as false;
// so does a null object.
bool IsUserText(const QObject* object) { return object && object->property(kUserTextProperty).toBool(); }

void TranslateWindow(QWidget* window) {
  if (!window) return;
  if (!window->windowTitle().isEmpty() && !IsUserText(window)) {
    const QString title = translated(window, window->windowTitle());
    if (title != window->windowTitle()) window->setWindowTitle(title);
  }
  for (QWidget* child : window->findChildren<QWidget*>()) {
    if (auto* label = qobject_cast<QLabel*>(child)) {
      const QString text = translated(label, label->text());
      if (text != label->text()) label->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(child)) {
      const QString text = translated(group, group->title());
      if (text != group->title()) group->setTitle(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
      // A tool button showing an action takes the action's text.
      if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->defaultAction()) continue;
      const QString text = translated(button, button->text());
      if (text != button->text()) button->setText(text);
    }
  }
}

void TranslateMenu(QMenu* menu) {
  if (!menu) return;
  for (QAction* action : menu->actions()) {
    translate_action(action);
    if (action->menu()) TranslateMenu(action->menu());
  }
}

void TranslatePopupMenu(QMenu* menu) {
  if (!menu) return;
  for (QAction* action : menu->actions()) {
    translate_action(action);
    if (QMenu* sub = action->menu())
      for (QAction* item : sub->actions()) translate_action(item);
  }
}

// Goes through the bar's actions and not its child buttons, because a tool button with a default
// action follows that action's text. Those are the buttons TranslateWindow skips.
void TranslateToolbar(QWidget* bar) {
  if (!bar) return;
  for (QAction* action : bar->actions()) {
    translate_action(action);
    if (action->menu()) translate_menu_button(action->menu());
  }
}
