/*
 * Builds four small modal dialogs from Qt widgets and moves their values in and out. In the first
 * three, DoModal translates the window, fills the widgets through LoadControls, runs the event
 * loop and calls SaveControls only after acceptance. The frame label travels through a public
 * field, the document properties are written straight into the movie, and the paste choice goes
 * both to a field and to the stored profile.
 */
#include "objectui/ui/small_dlgs.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ui/translate_window.h"
#include "items/dialog_values.h"
#include "items/object_profile.h"
#include "movie/vistrel.h"
#include "objectui/ui/dialog_buttons.h"
#include "platform/message_service.h"

namespace {

// Blocks until the dialog closes; anything but acceptance, Esc included, counts as a cancel.
int RunModal(QDialog* dlg, bool translate) {
  if (translate) TranslateWindow(dlg);
  return dlg->exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CFrameLabelDlg::CFrameLabelDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Frame Label"));
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("1005"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Name:"), this));
  row->addWidget(edit_);
  layout->addLayout(row);
  layout->addWidget(MakeOkCancel(this, Qt::Horizontal));
}

// A null event list is replaced by an empty one, so unique_frame_label gets a valid reference
// either way.
std::string CFrameLabelDlg::FreeLabel() const {
  static const EventList none;
  return unique_frame_label(events ? *events : none);
}

int CFrameLabelDlg::DoModal() {
  // Translation runs before loading, so the user's own text is not yet in the widgets while their
  // captions are handled.
  TranslateWindow(this);
  LoadControls();
  if (exec() != QDialog::Accepted) return platform::IDCANCEL;
  SaveControls();
  return platform::IDOK;
}

// The offered name is stored in `label` as well as shown, so it stays there even when the dialog
// is cancelled.
void CFrameLabelDlg::LoadControls() {
  if (label.empty()) label = FreeLabel();
  edit_->setText(Q(label));
}

// A cleared field falls back to a free name on OK. The text is not trimmed, so a single space
// counts as a name.
void CFrameLabelDlg::SaveControls() {
  label = edit_->text().toStdString();
  if (label.empty()) label = FreeLabel();
}

CGrapDlg::CGrapDlg(QWidget* parent, vistrel* movie) : QDialog(parent), movie_(movie) {
  setWindowTitle(QStringLiteral("Document properties"));
  author_ = new QLineEdit(this);
  author_->setObjectName(QStringLiteral("1005"));
  description_ = new QPlainTextEdit(this);
  description_->setObjectName(QStringLiteral("1007"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(new QLabel(QStringLiteral("Author"), this), author_);
  form->addRow(new QLabel(QStringLiteral("Description"), this), description_);
  layout->addLayout(form);
  layout->addWidget(MakeOkCancel(this, Qt::Horizontal));
}

int CGrapDlg::DoModal() {
  TranslateWindow(this);
  LoadControls();
  if (exec() != QDialog::Accepted) return platform::IDCANCEL;
  SaveControls();
  return platform::IDOK;
}

void CGrapDlg::LoadControls() {
  if (!movie_) return;
  // A movie without an author is offered the last author given.
  author_->setText(Q(movie_->author.empty() ? profile_text("doc_autor", "", "") : movie_->author));
  description_->setPlainText(Q(movie_->description));
}

// An emptied author is cleared in the movie but not in the profile, so the last name given remains
// there to be offered again.
void CGrapDlg::SaveControls() {
  if (!movie_) return;
  movie_->author = author_->text().toStdString();
  movie_->description = description_->toPlainText().toStdString();
  if (!movie_->author.empty()) write_profile_text("doc_autor", "", movie_->author);
}

CPasteTextDlg::CPasteTextDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Paste text to:"));
  group_ = new QButtonGroup(this);
  auto* layout = new QVBoxLayout(this);
  const char* texts[] = {"Text box", "Note"};
  for (int i = 0; i < 2; ++i) {
    auto* radio = new QRadioButton(QString::fromUtf8(texts[i]), this);
    radio->setObjectName(QString::number(1038 + i));
    // The group id carries the choice: 1038 less 1038 is 0 for the text box, 1039 gives 1 for the
    // note.
    group_->addButton(radio, 1038 + i);
    layout->addWidget(radio);
  }
  layout->addWidget(MakeOkCancel(this, Qt::Horizontal));
}

int CPasteTextDlg::DoModal() {
  TranslateWindow(this);
  LoadControls();
  if (exec() != QDialog::Accepted) return platform::IDCANCEL;
  SaveControls();
  return platform::IDOK;
}

void CPasteTextDlg::LoadControls() {
  // A stored value other than 0 or 1 opens with neither chosen.
  const int32_t stored = paste_choice(profile_int("select_paste_text", "", 0));
  // An exclusive group refuses to uncheck its checked button, so the rule is lifted while the
  // states are set. With a choice of -1 the id compared is 1037, which no button has, and both end
  // up clear.
  group_->setExclusive(false);
  for (QAbstractButton* b : group_->buttons()) b->setChecked(group_->id(b) == 1038 + stored);
  group_->setExclusive(true);
}

void CPasteTextDlg::SaveControls() {
  // Neither chosen gives -1, which pastes nothing.
  choice = paste_choice(group_->checkedId() - 1038);
  write_profile_int("select_paste_text", "", choice);
}

CCmdDialog::CCmdDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Console"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("1069"));
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("1005"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(edit_);
  layout->addWidget(MakeOkCancel(this, Qt::Horizontal));
}

// Nothing is loaded or saved around the run, and the texts are shown untranslated.
int CCmdDialog::DoModal() { return RunModal(this, false); }
