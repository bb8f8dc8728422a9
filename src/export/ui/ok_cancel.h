#pragma once
// "&OK" (id 1) and "&Cancel" (id 2) of the export dialogs: the buttons keep
// their mnemonics (Alt+O, Alt+C), and the language file translates these
// texts, where Qt's own standard-button labels have neither.
#include <QDialogButtonBox>
#include <QPushButton>

inline QDialogButtonBox* MakeExportOkCancel(QWidget* parent, Qt::Orientation orientation = Qt::Horizontal) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, orientation, parent);
  box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
  box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
  box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
  return box;
}
