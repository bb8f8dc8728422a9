#include "mainframe/object_dialogs.h"

#include <QApplication>
#include <QWidget>

QWidget* ObjectDialogs::DialogParent(platform::WindowHandle parent) const {
  if (parent != 0)
    for (QWidget* w : QApplication::allWidgets())
      if (reinterpret_cast<platform::WindowHandle>(static_cast<QObject*>(w)) == parent) return w;
  return owner_;
}
