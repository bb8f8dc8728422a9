/*
 * Implements the host interface on plain public fields, so a test presets an answer or reads back
 * the effect of a call. Hot keys and capture rate are set and read through the same fields.
 */
#pragma once
// A stand-in for the main window the capture pages and the options sheet
// talk to: it keeps what they set and counts what they ask for.
#include <QString>
#include <QWidget>

#include "recorder/ui/capture_host.h"

class FakeHost : public CaptureHost {
 public:
  void GetRecordHotKey(bool pause, int* modifier, int* key) const override {
    *modifier = pause ? end_ac : begin_ac;
    *key = pause ? end_key : begin_key;
  }
  void SetRecordHotKey(bool pause, int modifier, int key) override {
    (pause ? end_ac : begin_ac) = modifier;
    (pause ? end_key : begin_key) = key;
  }
  void SetRecordSound(int value) override { record_sound = value; }
  int GetCaptureRate() const override { return capture_rate; }
  void SetCaptureRate(int rate) override { capture_rate = rate; }
  bool RegisterRecordHotKeys() override {
    // Counted before the result is returned, so a test that sets register_result to false still
    // sees the attempt.
    ++registrations;
    return register_result;
  }
  QWidget* MainWindow() override { return &main_window; }
  platform::WindowHandle InputWindow() const override { return 0; }
  void ShowMessageDlg(const QString& text) override { message_dlg = text; }
  // Closing wipes the text, so a test has to check message_dlg before the dialog is closed.
  void CloseMessageDlg() override { message_dlg.clear(); }
  void RunCaptureOptions(QWidget*) override { ++options_runs; }
  bool RecordingInProgress() const override { return recording; }

  int begin_ac = 2, begin_key = 83, end_ac = 2, end_key = 80;
  int record_sound = -1, capture_rate = 5;
  int registrations = 0, options_runs = 0;
  bool register_result = true;
  bool recording = false;
  QString message_dlg;
  // A real widget, so a QApplication must exist before a FakeHost is constructed.
  QWidget main_window;
};
