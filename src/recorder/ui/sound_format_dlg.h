#pragma once
// The recording-format dialog ("Sound"): sample size, sample rate and the
// sound source of the program-wide recording format. The channel count is
// left as it is.
#include <QDialog>

#include "recorder/capture_state.h"

class QCheckBox;
class QRadioButton;

class SoundFormatDlg : public QDialog {
 public:
  explicit SoundFormatDlg(QWidget* parent);
  ~SoundFormatDlg() override;

  recording_format_t data;  // set before LoadControls, read after SaveControls

  // Shows the program-wide format and stores the choice back into it on OK;
  // returns IDOK or IDCANCEL.
  int DoModal();
  void LoadControls();
  void SaveControls();

  void OnMicrophone() { OnSourceBox(0); }
  void OnComputer() { OnSourceBox(1); }
  void OnDefault() { OnSourceBox(2); }

 private:
  // A ticked source box clears the other two; clearing one leaves all clear.
  void OnSourceBox(int index);

  QRadioButton* bits_[2] = {};   // 1038 8 bit, 1039 16 bit
  QRadioButton* rates_[4] = {};  // 1040..1043
  QCheckBox* sources_[3] = {};   // 1060 microphone, 1061 computer, 1149 default
};
