/*
 * Creates the engine radios, hot-key buttons, sound controls and rate slider, and returns pointers
 * to them in a plain struct. Nothing is connected or given a current value here; the calling page
 * does both. The widgets belong to the page through their Qt parents, so the pointers are good
 * only as long as the page lives and must not be deleted by the caller.
 */
#include "recorder/ui/recording_controls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/ui/translate_window.h"

RecordingControls AddRecordingControls(QWidget* page, QVBoxLayout* layout) {
  RecordingControls c;
  auto* middle = new QHBoxLayout;
  auto* engines = new QGroupBox(QStringLiteral("Capture mode"), page);
  auto* engine_layout = new QVBoxLayout(engines);
  static const char* const kEngineTexts[4] = {"DirectX (Default)", "GDI", "DirectX 1/2\nfast speed\nlossing",
                                              "DirectX 1/4\nfastest speed\nlossing"};
  // The radios share the group box as parent, which makes Qt keep at most one checked. The ids
  // follow the index, so GDI at index 1 is 1196.
  for (int i = 0; i < 4; ++i) {
    c.engines[i] = new QRadioButton(QString::fromUtf8(kEngineTexts[i]), engines);
    c.engines[i]->setObjectName(QString::number(1195 + i));
    engine_layout->addWidget(c.engines[i]);
  }
  // Hidden radios still exist and still take part in the exclusive choice, so a page can use all
  // four indexes without a null check. Checking one of these two by code leaves no visible radio
  // checked.
  c.engines[2]->hide();
  c.engines[3]->hide();
  c.auto_mode = new QPushButton(QStringLiteral("&Select a mode automatically..."), engines);
  c.auto_mode->setObjectName(QStringLiteral("1199"));
  engine_layout->addWidget(c.auto_mode);
  middle->addWidget(engines);

  auto* keys = new QGroupBox(QStringLiteral("Hot keys"), page);
  auto* key_layout = new QGridLayout(keys);
  key_layout->addWidget(new QLabel(QStringLiteral("Start / Stop"), keys), 0, 0);
  c.start_key = new QPushButton(keys);
  c.start_key->setObjectName(QStringLiteral("1032"));
  // The button shows the name of a key, which the page sets at run time, so it is marked as text
  // that is not a fixed caption to translate.
  MarkUserText(c.start_key);
  key_layout->addWidget(c.start_key, 0, 1);
  key_layout->addWidget(new QLabel(QStringLiteral("Pause / Resume"), keys), 1, 0);
  c.pause_key = new QPushButton(keys);
  c.pause_key->setObjectName(QStringLiteral("1047"));
  MarkUserText(c.pause_key);
  key_layout->addWidget(c.pause_key, 1, 1);
  middle->addWidget(keys);
  layout->addLayout(middle);

  auto* bottom = new QGridLayout;
  c.record_sound = new QCheckBox(QStringLiteral("Record sound"), page);
  c.record_sound->setObjectName(QStringLiteral("1023"));
  c.sound_setup = new QPushButton(QStringLiteral("&Setup..."), page);
  c.sound_setup->setObjectName(QStringLiteral("1035"));
  bottom->addWidget(c.record_sound, 0, 0);
  bottom->addWidget(c.sound_setup, 0, 1);
  bottom->addWidget(new QLabel(QStringLiteral("Capture times per sec"), page), 1, 0);
  c.rate_edit = new QLineEdit(page);
  c.rate_edit->setObjectName(QStringLiteral("1044"));
  // The field only displays the rate. The slider is the input and keeps it within 1 to 10, and the
  // page has to copy its value here.
  c.rate_edit->setReadOnly(true);
  c.rate_edit->setMaximumWidth(60);
  bottom->addWidget(c.rate_edit, 1, 1);
  c.rate_bar = new QSlider(Qt::Horizontal, page);
  c.rate_bar->setObjectName(QStringLiteral("1161"));
  c.rate_bar->setRange(1, 10);
  c.rate_bar->setPageStep(1);
  bottom->addWidget(c.rate_bar, 1, 2);
  layout->addLayout(bottom);
  return c;
}
