#pragma once
// What the capture pages use of the main window, which lies above them: its
// recording hot keys, sound flag and capture rate, the hot-key registration,
// the window that is hidden while a window or area is picked, and the
// message window shown during the automatic engine choice. The main frame
// implements it; tests give a fake.
#include "platform/message_service.h"

class QString;
class QWidget;

class CaptureHost {
 public:
  virtual ~CaptureHost() = default;
  // The start/stop (pause false) or pause/resume hot key.
  virtual void GetRecordHotKey(bool pause, int* modifier, int* key) const = 0;
  virtual void SetRecordHotKey(bool pause, int modifier, int key) = 0;
  virtual void SetRecordSound(int record_sound) = 0;
  virtual int GetCaptureRate() const = 0;
  virtual void SetCaptureRate(int rate) = 0;
  // Grabs both hot keys; false (after telling the user) when one is taken.
  virtual bool RegisterRecordHotKeys() = 0;
  // The main window, hidden while a window or area is picked.
  virtual QWidget* MainWindow() = 0;
  // The window the test captures send their input messages to.
  virtual platform::WindowHandle InputWindow() const = 0;
  virtual void ShowMessageDlg(const QString& text) = 0;
  virtual void CloseMessageDlg() = 0;
  // True while a recording runs, is paused or is being ended: the
  // automatic engine choice then refuses to test.
  virtual bool RecordingInProgress() const { return false; }
  // The options sheet that holds the capture settings page.
  virtual void RunCaptureOptions(QWidget* parent) = 0;
};
