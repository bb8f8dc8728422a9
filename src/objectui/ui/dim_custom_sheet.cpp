/*
 * Builds a three-page wizard whose first page takes a name and a background file. Two radio
 * buttons on that page decide whether the list or the entry fields can be used, and browsing
 * remembers the last folder in the profile. QWizard calls validatePage before it leaves the page,
 * so an empty name stops the user there. The other two pages only lay out their controls.
 */
#include "objectui/ui/dim_custom_sheet.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "platform/message_service.h"
#include "platform/profile.h"
#include "items/object_profile.h"

namespace {

// An MFC filter "a|b|c|d||" as Qt's "a;;c" (the patterns are in the names).
QString qt_filter(const QString& mfc) {
  // Skipping empty parts removes the closing "||", so names and patterns alternate from the start.
  const QStringList parts = mfc.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList out;
  // Takes name and pattern in pairs and drops a last name that has no pattern.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // "Images|*.tga;*.bmp" becomes "Images (*.tga *.bmp *.TGA *.BMP)". The upper-case copy matters
    // where file names are matched by case.
    out << parts[i] + QStringLiteral(" (") + patterns + QStringLiteral(" ") + patterns.toUpper() + QStringLiteral(")");
  }
  return out.join(QStringLiteral(";;"));
}

}  // namespace

CDimCustomPage1::CDimCustomPage1() {
  setTitle(QStringLiteral("Custom"));
  setObjectName(QStringLiteral("461"));
  select = new QRadioButton(QStringLiteral("Select"), this);
  select->setObjectName(QStringLiteral("1038"));
  fresh = new QRadioButton(QStringLiteral("New"), this);
  fresh->setObjectName(QStringLiteral("1039"));
  list = new QListWidget(this);
  list->setObjectName(QStringLiteral("1062"));
  name = new QLineEdit(this);
  name->setObjectName(QStringLiteral("1005"));
  background = new QLineEdit(this);
  background->setObjectName(QStringLiteral("1007"));
  browse = new QPushButton(QStringLiteral("&Browse"), this);
  browse->setObjectName(QStringLiteral("1076"));
  auto* name_label = new QLabel(QStringLiteral("Name"), this);
  name_label->setObjectName(QStringLiteral("1263"));
  auto* bg_label = new QLabel(QStringLiteral("Background"), this);
  bg_label->setObjectName(QStringLiteral("1264"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(select, 0, 0);
  grid->addWidget(list, 1, 0, 4, 1);
  grid->addWidget(fresh, 0, 1);
  grid->addWidget(name_label, 1, 1);
  grid->addWidget(name, 2, 1, 1, 2);
  grid->addWidget(bg_label, 3, 1);
  grid->addWidget(background, 4, 1);
  grid->addWidget(browse, 4, 2);
  // The signals are not connected yet, so OnChoice does not run and the list has to be disabled by
  // hand to match.
  fresh->setChecked(true);
  list->setEnabled(false);

  // Gives an empty string when the user cancels, which OnBrowse takes as no choice.
  choose_file = [this](const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(this, QString(), folder, qt_filter(filter));
  };
  // One connection is enough: the two buttons exclude each other, so this one toggles whichever of
  // them is picked.
  connect(select, &QRadioButton::toggled, this, [this] { OnChoice(); });
  connect(fresh, &QRadioButton::clicked, this, [this] { name->setFocus(); });
  connect(browse, &QPushButton::clicked, this, &CDimCustomPage1::OnBrowse);
}

void CDimCustomPage1::OnChoice() {
  const bool fresh_on = fresh->isChecked();
  list->setEnabled(!fresh_on);
  // The two labels are not kept as members and are found by their object names; changing those
  // names would leave the labels enabled.
  for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(background), static_cast<QWidget*>(browse),
                     findChild<QWidget*>(QStringLiteral("1263")), findChild<QWidget*>(QStringLiteral("1264"))})
    if (w) w->setEnabled(fresh_on);
}

void CDimCustomPage1::OnBrowse() {
  platform::Profile& profile = object_profile();
  QString folder = QString::fromStdString(profile.get_string("application", "custom_pic_dir"));
  // Before a folder has been stored, browsing starts in the user's documents.
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QString filter = QStringLiteral("Backbround files (*.tga)|*.tga|All Files (*.*)|*.*||");
  // Translated while still in the "|" form; the default choose_file converts it to Qt's form
  // afterwards.
  TranslateString(filter);
  const QString path = choose_file ? choose_file(folder, filter) : QString();
  // A cancel leaves both the field and the remembered folder as they were.
  if (path.isEmpty()) return;
  background->setText(path);
  // Stored with a closing slash: "/art/sky.tga" leaves "/art/".
  profile.write_string("application", "custom_pic_dir", QFileInfo(path).absolutePath().toStdString() + "/");
}

// Returning false keeps the wizard on this page, and the focus goes to the field to be filled.
bool CDimCustomPage1::validatePage() {
  if (!name->text().isEmpty()) return true;
  std::string text = "Name can't empty";
  TranslateString(text);
  platform::show_message(text, platform::MB_OK | platform::MB_ICONWARNING);
  name->setFocus();
  return false;
}

CDimCustomSheet::CDimCustomSheet(QWidget* parent) : QWizard(parent) {
  setWizardStyle(QWizard::ClassicStyle);
  // Pages are created without a parent because addPage hands them to the wizard; the order of the
  // addPage calls is the order in which they appear.
  first = new CDimCustomPage1;
  addPage(first);
  auto* picture = new QWizardPage;
  picture->setTitle(QStringLiteral("Custom"));
  picture->setObjectName(QStringLiteral("459"));
  auto* frame = new QGroupBox(picture);
  auto* import = new QPushButton(QStringLiteral("Import picture"), frame);
  import->setObjectName(QStringLiteral("1043"));
  auto* pl = new QVBoxLayout(picture);
  pl->addWidget(frame, 1);
  pl->addWidget(import);
  addPage(picture);
  auto* test = new QWizardPage;
  test->setTitle(QStringLiteral("Test area"));
  test->setObjectName(QStringLiteral("460"));
  auto* tl = new QVBoxLayout(test);
  tl->addWidget(new QGroupBox(test), 1);
  addPage(test);
  // Comes last so that the controls of all three pages exist when the window is translated.
  TranslateWindow(this);
}
