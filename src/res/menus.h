#pragma once
// The menu resources: the main menu 128, the tray menu 143 and the context
// menus 191, 239, 295 and 445. Plain data: no Qt.
#include <span>
#include <vector>

// A menu item: a command (id and caption), a separator (id 0, no caption,
// no children) or a popup (caption and children).
struct MenuNode {
  int id = 0;
  const char* caption = nullptr;
  std::vector<MenuNode> children;
  bool separator() const { return id == 0 && !caption; }
  bool popup() const { return id == 0 && caption; }
};

// The resource's top level: for the main menu its popups in order (File,
// Edit, View, Insert, Control, Tools, Language, Window, Help); for the
// others one popup holding the items. Null for an unknown id.
const std::vector<MenuNode>* MenuResource(int id);
