/*
 * Builds the wizard page that offers three capture kinds and the page that ends an empty project.
 * Both put their outcome into the CaptureSheetRecord they are given by reference, so the record
 * must outlive them. The chosen kind is also kept in the profile: it is read once when the page is
 * built and written when Next is accepted. Next runs through OnWizardNext, and nextId then leads
 * to the finish page if the wizard holds one.
 */
#include "recorder/ui/capture_pages.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWizard>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "platform/profile.h"
#include "recorder/ui/capture_host.h"

namespace {
QString Tr(const char* text) { return QString::fromStdString(TranslateText(text)); }
}  // namespace

CCapturePage::CCapturePage(CaptureSheetRecord& record, platform::Profile& profile, CaptureHost* host,
                           QWidget* parent)
    : QWizardPage(parent), record_(record), profile_(profile), host_(host) {
  setObjectName(QStringLiteral("132"));
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("Choose Capture Mode"), this);
  layout->addWidget(heading);
  static const char* const kTexts[3][2] = {
      {"Capture a single window", "Record what happens in one window of your choice."},
      {"Capture an area of the screen", "Record a rectangle of the screen that you drag out."},
      {"Capture full screen", "Record the whole screen."},
  };
  for (int i = 0; i < 3; ++i) {
    radios_[i] = new QRadioButton(QString::fromUtf8(kTexts[i][0]), this);
    radios_[i]->setObjectName(QString::number(1002 + i));
    QFont bold = radios_[i]->font();
    bold.setBold(true);
    radios_[i]->setFont(bold);
    auto* note = new QLabel(QString::fromUtf8(kTexts[i][1]), this);
    note->setIndent(22);
    layout->addWidget(radios_[i]);
    layout->addWidget(note);
  }
  layout->addStretch(1);
  TranslateWindow(this);
  // A stored value outside 0 to 2 checks no radio, so Next is refused until the user picks one.
  const int mode = profile_.get_int("config", "capture_mode", 0);
  if (mode >= 0 && mode <= 2) radios_[mode]->setChecked(true);
}

void CCapturePage::OnSetActive() {
  // Picking on the later page hides the main window, so coming Back here has to show it again.
  if (host_ && host_->MainWindow()) host_->MainWindow()->show();
  if (QWizard* sheet = wizard()) sheet->setWindowTitle(Tr("Choose capture mode"));
}

bool CCapturePage::OnWizardNext() {
  for (int i = 0; i < 3; ++i) {
    if (radios_[i]->isChecked()) {
      profile_.write_int("config", "capture_mode", i);
      // The profile keeps the radio's index and the record keeps the index plus 2: the area radio
      // is stored as 1 and handed on as 3.
      record_.capture_mode = 2 + i;
      return true;
    }
  }
  // Zero stands for no kind chosen, and returning false keeps the wizard on this page.
  record_.capture_mode = 0;
  return false;
}

int CCapturePage::nextId() const {
  // QWizard reads -1 as no page following, so a wizard without the finish page ends here.
  const QWizard* sheet = wizard();
  return sheet && sheet->page(capture_pages::kCaptureFinishPage) ? capture_pages::kCaptureFinishPage : -1;
}

CEmptyProjectPage::CEmptyProjectPage(CaptureSheetRecord& record, QWidget* parent)
    : QWizardPage(parent), record_(record) {
  setObjectName(QStringLiteral("131"));
  setTitle(QStringLiteral("Project finished"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(
      QStringLiteral("Click '&Finish' button to create this empty project.\n\nClick '&Back' botton to choose again."),
      this);
  text->setTextFormat(Qt::PlainText);
  layout->addWidget(text);
  layout->addStretch(1);
  setFinalPage(true);
  TranslateWindow(this);
}

bool CEmptyProjectPage::validatePage() {
  record_.finished = 1;
  return true;
}
