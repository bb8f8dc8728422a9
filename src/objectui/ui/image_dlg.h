#pragma once
// The "Image" dialog: the movie's pictures in a sorted list, a preview on a
// checkerboard (animated GIFs step on a 100 ms timer), the chosen file and
// "Browse...". On OK `data` holds the chosen path and the movie's cache
// entry for it. The state lives in ImageDlgState; this widget shows it.
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "items/image_dlg_state.h"
#include "items/property_dialogs.h"

class QLineEdit;
class QListWidget;
class object_store;

class CImagePreview : public QWidget {
 public:
  CImagePreview(const ImageDlgState* state, QWidget* parent);
  QSize sizeHint() const override { return {144, 115}; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  const ImageDlgState* state_;
};

class CImageDlg : public QDialog {
 public:
  // `store` is the current movie's pictures, null without a movie.
  CImageDlg(QWidget* parent, object_store* store);
  ~CImageDlg() override;
  ImageDlgData data;
  int DoModal();
  void LoadControls();

  // The clock of the animation (ms); tests put their own.
  std::function<uint64_t()> clock;
  // The open-file dialog; tests put their own. Returns the chosen path or
  // nothing.
  std::function<std::string(QWidget*)> ask_file;

  void OnBrowse();
  void OnTimer();
  void accept() override;
  void reject() override;

  ImageDlgState& state() { return state_; }
  QTimer& timer() { return timer_; }
  CImagePreview* preview() const { return preview_; }

 private:
  void OnSelection();
  void ShowPath();
  ImageDlgState state_;
  QListWidget* list_;        // 1069
  CImagePreview* preview_;   // 1071
  QLineEdit* path_;          // 1072
  QTimer timer_;             // 781
  QElapsedTimer elapsed_;
};
