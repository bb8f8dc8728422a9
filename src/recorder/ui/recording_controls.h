#pragma once
// The capture-mode radios, the two hot-key buttons, "Record sound" with its
// set-up and the capture rate: laid out alike on the wizard's last page and
// on the options' recording page, each control named by its id.
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QVBoxLayout;
class QWidget;

struct RecordingControls {
  QRadioButton* engines[4] = {};  // the last two are made hidden
  QPushButton* auto_mode = nullptr;
  QPushButton* start_key = nullptr;
  QPushButton* pause_key = nullptr;
  QCheckBox* record_sound = nullptr;
  QPushButton* sound_setup = nullptr;
  QLineEdit* rate_edit = nullptr;
  QSlider* rate_bar = nullptr;
};

// Makes the controls on `page` and adds their two rows to `layout`.
RecordingControls AddRecordingControls(QWidget* page, QVBoxLayout* layout);
