#pragma once
// Translation of widget trees, menus and tool bars through the program's
// translation table. Each translated object remembers its source text, so
// translating it again (after the translation editor changed the table)
// starts from the source, not from the previous translation.
class QAction;
class QMenu;
class QObject;
class QWidget;

// Marks a widget or action whose text is the user's data (a project name,
// a recent file): the translators never see it and it is never learned.
void MarkUserText(QObject* object, bool user_text = true);
bool IsUserText(const QObject* object);

// The window's own title, then the texts of every descendant label, button
// (push, check, radio) and group box. Edit fields, lists and combo boxes keep
// their texts.
void TranslateWindow(QWidget* window);
// Every item of the menu, recursing into its submenus.
void TranslateMenu(QMenu* menu);
// The items of a context menu and, one level down, the items of their
// submenus.
void TranslatePopupMenu(QMenu* menu);
// Every button of a tool bar or menu bar (any widget's actions); the items
// of a drop-down button only when it holds 1 to 32 of them, recursively.
void TranslateToolbar(QWidget* bar);
