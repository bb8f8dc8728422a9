/*
 * Gives a dialog its two closing buttons in one call.
 */
#pragma once
// OK (id 1) and Cancel (id 2) of the property dialogs, wired to accept and
// reject.
#include <QDialogButtonBox>
#include <QPushButton>

// The box is a child of dlg, so the caller only places it in a layout. The captions are set by
// hand to replace Qt's own, and because accept and reject are virtual, a dialog's overrides run.
inline QDialogButtonBox* MakeOkCancel(QDialog* dlg, Qt::Orientation orientation = Qt::Vertical) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, orientation, dlg);
  box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
  box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
  QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
  return box;
}
