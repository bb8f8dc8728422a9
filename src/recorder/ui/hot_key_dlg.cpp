/*
 * Captures one key combination from the keyboard and hands it back as a virtual key code with
 * three modifier flags. The caller fills the prompt and the result fields and calls DoModal, which
 * copies them into the field before the dialog runs. In the field, event claims a key before
 * shortcuts see it and keyPressEvent then stores and shows it. Only OK copies the field back, so
 * after Cancel the caller finds its old values.
 */
#include "recorder/ui/hot_key_dlg.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "platform/message_service.h"
#include "recorder/hotkey_names.h"

int VirtualKeyForQtKey(int qt_key, bool keypad) {
  if (keypad) return 0;
  // Letters and digits use their ASCII codes, so P gives 65 + 15 = 80.
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return 'A' + (qt_key - Qt::Key_A);
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return '0' + (qt_key - Qt::Key_0);
  // F5 gives 112 + 4 = 116. Function keys above F12 fall through to the switch and yield 0.
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F12) return 112 + (qt_key - Qt::Key_F1);
  switch (qt_key) {
    case Qt::Key_Print: return 42;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Pause: return 19;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Home: return 36;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_Delete: return 46;
    case Qt::Key_End: return 35;
    case Qt::Key_Return: return 13;
    case Qt::Key_Enter: return 13;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Space: return 32;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    default: return 0;
  }
}

namespace {

// Shifted keys arrive as their shifted symbol ("!" for Shift+1); the key
// itself is what counts.
int KeyOf(const QKeyEvent* e) {
  const bool keypad = e->modifiers() & Qt::KeypadModifier;
  int vk = VirtualKeyForQtKey(e->key(), keypad);
  // The second try is for keys the table missed; a keypad key was turned down on purpose and must
  // stay at 0.
  if (!vk && !keypad) {
    // The unshifted symbol of the key the user pressed, from the X keysym.
    const quint32 sym = e->nativeVirtualKey();
    // The letter has to be raised to its capital. Left as it is, 'p' would be 112, which is the
    // code of F1, whereas the capital gives 80.
    if (sym >= 'a' && sym <= 'z') vk = 'A' + static_cast<int>(sym - 'a');
    else if (sym >= '0' && sym <= '9') vk = static_cast<int>(sym);
  }
  return vk;
}

}  // namespace

HotKeyEdit::HotKeyEdit(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  setAlignment(Qt::AlignCenter);
}

void HotKeyEdit::ShowKey() {
  // The flags are compared with 1, so a caller must set exactly 1 for a modifier to be shown.
  setText(QString::fromStdString(HotKeyEditText(ctrl == 1, shift == 1, alt == 1, key)));
}

bool HotKeyEdit::event(QEvent* e) {
  // Qt sends this event before it looks for a matching shortcut. Accepting it makes the key arrive
  // as an ordinary key press, where keyPressEvent stores it; nothing is stored here.
  if (e->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (KeyOf(k)) {
      e->accept();
      return true;
    }
  }
  return QLineEdit::event(e);
}

void HotKeyEdit::keyPressEvent(QKeyEvent* e) {
  if (const int vk = KeyOf(e)) {
    key = vk;
    // All three flags are set anew with every key taken, so a press replaces the whole combination
    // and no modifier is left over from the one before.
    ctrl = e->modifiers() & Qt::ControlModifier ? 1 : 0;
    alt = e->modifiers() & Qt::AltModifier ? 1 : 0;
    shift = e->modifiers() & Qt::ShiftModifier ? 1 : 0;
    ShowKey();
    // Enter, Esc and Tab are taken as the key, not as the dialog's buttons.
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

HotKeyDlg::HotKeyDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("144"));
  setWindowTitle(QStringLiteral("Select Hot Key"));
  auto* layout = new QVBoxLayout(this);
  prompt_label_ = new QLabel(this);
  prompt_label_->setObjectName(QStringLiteral("1048"));
  prompt_label_->setWordWrap(true);
  MarkUserText(prompt_label_);  // the caller gives it translated
  edit_ = new HotKeyEdit(this);
  edit_->setObjectName(QStringLiteral("103"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
  // The field takes Enter as a key; only a click presses OK.
  buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
  buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
  layout->addWidget(prompt_label_);
  layout->addWidget(edit_);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &HotKeyDlg::OnOK);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  TranslateWindow(this);
}

HotKeyDlg::~HotKeyDlg() = default;

void HotKeyDlg::OnInitDialog() {
  prompt_label_->setText(prompt);
  edit_->key = result_key;
  edit_->shift = result_shift;
  edit_->ctrl = result_ctrl;
  edit_->alt = result_alt;
  edit_->ShowKey();
}

void HotKeyDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The field only sees keys while it has the focus, so it takes it on every showing and the user
  // can press the combination without clicking first.
  edit_->setFocus();
}

int HotKeyDlg::DoModal() {
  // The field must be filled before exec, since the constructor leaves it empty. A second call
  // starts from the result of the first.
  OnInitDialog();
  return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void HotKeyDlg::OnOK() {
  result_key = edit_->key;
  result_ctrl = edit_->ctrl;
  result_alt = edit_->alt;
  result_shift = edit_->shift;
  accept();
}
