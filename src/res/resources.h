#pragma once
// The program's resources as one registry: the menus, the string table and
// the dialogs. The translation editor walks it to learn every text the
// program can show, also of dialogs never opened. Plain data: no Qt (a
// dialog is made through a factory the user-interface side registers).
#include <span>
#include <vector>

class QWidget;

// The menu resources that exist, in id order (each known to MenuResource).
std::span<const int> MenuResourceIds();

// The string table: id and text, in id order.
struct StringResource {
  int id;
  const char* text;
};
std::span<const StringResource> StringResources();
// The text of a string id, or null.
const char* StringResourceText(int id);

// A dialog resource: its id (0 when it has none), a unique name and a factory that makes
// it as a child of parent without showing it or touching any document.
// A dialog that cannot be made that way is not registered.
struct DialogResource {
  int id;
  const char* name;
  QWidget* (*make)(QWidget* parent);
};
// Adds (or replaces, by name) a dialog factory.
void RegisterDialogResource(const DialogResource& dialog);
const std::vector<DialogResource>& DialogResources();
