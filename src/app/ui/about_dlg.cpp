/*
 * Builds the whole About box in the constructor: first the widgets, then the nested layouts that
 * hand them to the dialog, then one TranslateWindow pass, and last the two texts filled in after
 * that pass. Each link button runs a handler that passes one of the maker's addresses to
 * open_address, while OK simply accepts. The widgets live as children of the dialog and go with
 * it.
 */
#include "app/ui/about_dlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "app/build_info.h"
#include "app/ui/maker_links.h"
#include "app/ui/translate_window.h"

namespace {

QFrame* separator(const char* id) {
  auto* line = new QFrame;
  line->setObjectName(id);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

// Auto-default is off because a dialog's push buttons otherwise become the default while focused;
// this way Enter still means OK when a link button has the focus.
QPushButton* button(const char* id, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text));
  b->setObjectName(id);
  b->setAutoDefault(false);
  return b;
}

// Asks the desktop to open an address, showing the wait cursor meanwhile.
// A failure is not reported.
void open_address(const QString& address) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QDesktopServices::openUrl(QUrl(address));
  QApplication::restoreOverrideCursor();
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("100");
  const QString title = QString::fromStdString(AppTitle());
  setWindowTitle("About " + title);

  auto* icon = new QLabel;
  icon->setObjectName("1175");
  // Icon 128: the main window's.
  const QIcon app_icon = parent ? parent->windowIcon() : QApplication::windowIcon();
  if (!app_icon.isNull()) icon->setPixmap(app_icon.pixmap(32, 32));

  auto* name = new QLabel(title);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  auto* notice = new QLabel;
  notice->setObjectName("1202");
  auto* version_label = new QLabel("Version:");
  auto* version = new QLabel;
  version->setObjectName("1259");
  version->setTextInteractionFlags(Qt::TextSelectableByMouse);
  MarkUserText(version);

  auto* ok = new QPushButton("&OK");
  ok->setObjectName("1");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  QPushButton* website = button("1144", "&Website...");
  QPushButton* bugs = button("1145", "&Bug Reports...");
  QPushButton* support = button("1152", "&Support...");
  connect(website, &QPushButton::clicked, this, &CAboutDlg::OnWebsite);
  connect(bugs, &QPushButton::clicked, this, &CAboutDlg::OnBugReports);
  connect(support, &QPushButton::clicked, this, &CAboutDlg::OnSupport);
  // Kept hidden, without handlers.
  QPushButton* local_site = button("1146", "Local Website...");
  QPushButton* local_bugs = button("1147", "Local Bug Reports...");
  QPushButton* local_support = button("1153", "Local Support...");
  auto* hidden_text = new QLabel;
  hidden_text->setObjectName("1203");
  // An explicit hide outlasts the later reparenting, so showing the dialog does not bring these
  // four back, and the layouts leave no room for them.
  for (QWidget* w : {static_cast<QWidget*>(local_site), static_cast<QWidget*>(local_bugs),
                     static_cast<QWidget*>(local_support), static_cast<QWidget*>(hidden_text)})
    w->setVisible(false);

  auto* warning = new QLabel(
      "Warning: this program is protected by copyright law. Copying or distributing it, or any part of "
      "it, without the maker's permission may be prosecuted.");
  warning->setObjectName("1204");
  warning->setWordWrap(true);

  // The icon spans three rows at the left; name and notice span columns 1 and 2, while row 1
  // splits into label and build string. Column 2 takes the spare width, which keeps those two side
  // by side.
  auto* head = new QGridLayout;
  head->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
  head->addWidget(name, 0, 1, 1, 2);
  head->addWidget(version_label, 1, 1);
  head->addWidget(version, 1, 2);
  head->addWidget(notice, 2, 1, 1, 2);
  head->setColumnStretch(2, 1);
  auto* side = new QVBoxLayout;
  side->addWidget(ok);
  side->addStretch();
  auto* top = new QHBoxLayout;
  top->addLayout(head, 1);
  top->addLayout(side);

  auto* links = new QHBoxLayout;
  for (QPushButton* b : {website, bugs, support, local_site, local_bugs, local_support}) links->addWidget(b);
  links->addStretch();

  // The widgets were created without a parent. Adding the layouts here makes them children of the
  // dialog, so this has to come before the pass over the dialog below.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(separator(""));
  layout->addLayout(links);
  layout->addWidget(hidden_text);
  layout->addWidget(separator("1205"));
  layout->addWidget(warning);

  TranslateWindow(this);
  // Set after the pass, which therefore meets these two labels still empty.
  notice->setText(QString::fromUtf8(kMakerNotice));
  version->setText(QString::fromStdString(GetBuildString()));
}

void CAboutDlg::OnWebsite() { open_address(QString::fromUtf8(kMakerWebsite)); }

// The constant is a bare mailbox; the prefix makes it an address the desktop opens in the mail
// program.
void CAboutDlg::OnBugReports() { open_address(QStringLiteral("mailto:") + QString::fromUtf8(kMakerSupportMail)); }

void CAboutDlg::OnSupport() { open_address(QString::fromUtf8(kMakerHelpPage)); }
