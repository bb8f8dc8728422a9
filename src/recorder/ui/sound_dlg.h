#pragma once
// The property dialog of a sound object ("Sound"): the author imports a
// sound file (WAV, or MP3 decoded to WAV) into the project folder or
// records one there, listens to it through the sound playback engine, and
// chooses whether it is the movie's one sound synchronised with the frames.
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

#include "items/property_dialogs.h"
#include "recorder/audio_capture.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class sound_object;
class vistrel;

class CSoundDlg : public QDialog {
 public:
  explicit CSoundDlg(QWidget* parent);
  ~CSoundDlg() override;

  // In: has_file (import mode) with file_name relative to the project
  // folder, and sync. Out after OK: has_file for import mode, file_name the
  // imported file's name, other_file the recording's name (empty when
  // nothing was recorded), sync.
  SoundDlgData data;
  // The active project: where files go, and whose sounds the synchronised
  // switch looks at. Without one the dialog offers nothing to do.
  vistrel* movie = nullptr;
  // Repaints the timeline after the synchronised flag moved.
  std::function<void()> redraw_timeline;
  // How Browse asks for a file (tests put in their own); an empty answer
  // is a cancel.
  std::function<QString(QWidget*)> choose_file;

  int DoModal();      // IDOK or IDCANCEL
  void LoadControls();  // the dialog's set-up
  // OK's work: a running recording stopped and saved, the names reduced to
  // file names, data filled. False (after telling the user) when a running
  // recording could not be saved; the dialog then stays open.
  bool SaveControls();

  void OnSourceMode();
  void OnBrowse();
  void OnRecord();
  void OnStop();
  void OnPlayRecording() { OnPlay(false); }
  void OnPlayImport() { OnPlay(true); }
  void OnSetup();
  void OnSynchronized();
  void OnOK();
  void OnCancel();

  int mode() const { return mode_; }
  int synchronised() const { return synchronised_; }
  bool recording() const { return recording_; }
  bool preview_playing() const { return preview_playing_; }
  const std::filesystem::path& record_path() const { return record_path_; }
  const std::filesystem::path& import_path() const { return import_path_; }
  const audio_capture& recorder() const { return recorder_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void reject() override;

 private:
  struct PreviewLink;
  void UpdateControls(int mode);
  void StopPreview();
  void OnPlay(bool import);
  void OnPreviewEnded(unsigned generation);
  void OnPreviewTick();
  bool StopRecording();  // stop and save; false when the save failed
  std::filesystem::path Folder() const;

  int mode_ = 0;  // 0 record, 1 import
  int synchronised_ = 0;
  audio_capture recorder_;
  bool recording_ = false;
  bool recorded_ = false;  // the record path holds what this dialog recorded
  std::filesystem::path record_path_, import_path_;
  sound_object* unsync_on_ok_ = nullptr;  // the other synchronised sound, let go on OK

  bool preview_playing_ = false;
  QPushButton* preview_button_ = nullptr;
  unsigned preview_generation_ = 0;
  int tail_ticks_ = 0;
  QTimer preview_timer_;
  std::shared_ptr<PreviewLink> link_;

  QRadioButton* record_radio_ = nullptr;  // 1038
  QRadioButton* import_radio_ = nullptr;  // 1039
  QLineEdit* import_edit_ = nullptr;      // 1065
  QPushButton* browse_ = nullptr;         // 1006
  QPushButton* record_ = nullptr;         // 1066
  QPushButton* stop_ = nullptr;           // 1067
  QPushButton* play_recording_ = nullptr; // 1068
  QPushButton* play_import_ = nullptr;    // 1076
  QPushButton* setup_ = nullptr;          // 1074
  QCheckBox* sync_box_ = nullptr;         // 1146
  QWidget* import_anchor_ = nullptr;      // 1147
  QWidget* record_anchor_ = nullptr;      // 1148
  QPixmap import_picture_, record_picture_;
};
