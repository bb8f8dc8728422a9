/*
 * Shows a crash report and, on request, opens a mail to support. ShowCrashReport reads the file
 * into report and runs DoModal, which copies the public fields into the edits, runs the dialog and
 * copies them back. The edits are found by object name, so the names set in the constructor have
 * to match those in LoadControls and SaveControls. ShowCrashReportBox stands apart: it shows only
 * the path and does not open the file.
 */
#include "app/ui/report_error_dlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <cstdio>

#include "app/build_info.h"
#include "app/ui/maker_links.h"
#include "app/ui/translate_window.h"
#include "platform/profile.h"

CReportErrorDlg::CReportErrorDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("340");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromStdString(AppTitle()));

  auto* icon = new QLabel;
  icon->setObjectName("1193");
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
  auto* heading = new QLabel(QString::fromStdString("Restart " + platform::product_name()));
  QFont big = heading->font();
  big.setBold(true);
  // Scales the label's own size: 10 points become 13.
  big.setPointSizeF(big.pointSizeF() * 1.3);
  heading->setFont(big);
  auto* suggest = new QLabel("Suggest:");
  suggest->setObjectName("1261");
  QFont bold = suggest->font();
  bold.setBold(true);
  suggest->setFont(bold);
  auto* request = new QLabel(
      "The program met an error and has to end. Please send the report below, together with the program "
      "version, by e-mail to our support, so that we can mend it.");
  request->setWordWrap(true);

  auto* text = new QPlainTextEdit;
  text->setObjectName("1005");
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setMinimumSize(480, 220);
  MarkUserText(text);

  auto* email_label = new QLabel("Your e-mail:");
  auto* email_edit = new QLineEdit;
  email_edit->setObjectName("1007");
  // Hidden but still created: LoadControls and SaveControls look the edit up and use the result
  // directly, so it has to exist.
  email_label->setVisible(false);
  email_edit->setVisible(false);

  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);

  auto* send = new QPushButton("&Send Email...");
  send->setObjectName("1192");
  send->setAutoDefault(false);
  auto* cancel = new QPushButton("&Cancel");
  cancel->setObjectName("2");
  // With auto-default off on the send button, Enter cancels, so a stray key does not start a mail.
  cancel->setDefault(true);
  connect(send, &QPushButton::clicked, this, &CReportErrorDlg::OnSendEmail);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* head = new QHBoxLayout;
  head->addWidget(icon, 0, Qt::AlignTop);
  auto* words = new QVBoxLayout;
  words->addWidget(heading);
  words->addWidget(suggest);
  words->addWidget(request);
  head->addLayout(words, 1);
  auto* mail = new QHBoxLayout;
  mail->addWidget(email_label);
  mail->addWidget(email_edit, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(send);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addWidget(text, 1);
  layout->addLayout(mail);
  layout->addWidget(line);
  layout->addLayout(buttons);

  // Runs while the report edit is still empty; DoModal fills it later.
  TranslateWindow(this);
}

// Copies the edits back after Cancel as well as after sending. The result is Accepted when
// OnSendEmail closed the dialog and Rejected when the user cancelled.
int CReportErrorDlg::DoModal() {
  LoadControls();
  const int result = exec();
  SaveControls();
  return result;
}

void CReportErrorDlg::LoadControls() {
  findChild<QPlainTextEdit*>("1005")->setPlainText(QString::fromStdString(report));
  findChild<QLineEdit*>("1007")->setText(QString::fromStdString(email));
}

void CReportErrorDlg::SaveControls() {
  report = findChild<QPlainTextEdit*>("1005")->toPlainText().toStdString();
  email = findChild<QLineEdit*>("1007")->text().toStdString();
}

void CReportErrorDlg::OnSendEmail() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  SaveControls();
  QUrl mail(QStringLiteral("mailto:") + QString::fromUtf8(kMakerSupportMail));
  QUrlQuery query;
  // Only the subject is filled in: the program title, a space and the build string.
  query.addQueryItem("subject", QString::fromStdString(AppTitle() + " " + GetBuildString()));
  mail.setQuery(query);
  QDesktopServices::openUrl(mail);
  QApplication::restoreOverrideCursor();
  // Closes the dialog whether or not a mail program opened.
  accept();
}

std::string ReadCrashReportText(const std::filesystem::path& file) {
  std::string bytes;
  if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
    // The size is checked before each read; with full blocks of 8192 bytes the limit of 1 << 20 is
    // met exactly after 128 reads, so the text never exceeds it.
    char buffer[8192];
    size_t n;
    while (bytes.size() < (1u << 20) && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  std::string text;
  text.reserve(bytes.size());
  // Drops a CR only when an LF follows; a lone CR stays. A zero byte inside the text becomes a
  // space, so that it cannot end the text early: a, CR, LF, b, zero, c gives a, LF, b, space, c.
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i] == '\0' ? ' ' : bytes[i];
  }
  return text;
}

int ShowCrashReport(const std::filesystem::path& file) {
  CReportErrorDlg dlg;
  // Has to be set before DoModal, which loads the edit from it. An unreadable file leaves it
  // empty, and the dialog is still shown.
  dlg.report = ReadCrashReportText(file);
  return dlg.DoModal();
}

void ShowCrashReportBox(const std::filesystem::path& file) {
  QMessageBox box(QMessageBox::Critical, "An error occurs in the program, please send below .txt file to support",
                  QString::fromStdString(file.string()), QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}
