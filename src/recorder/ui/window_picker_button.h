#pragma once
// The finder of the capture finish page. In window mode the user presses it,
// drags over the screen and releases over the window to record; the window
// under the pointer is framed and described on the page as it passes. In
// area mode a click opens the area-selection overlay. Results go to the
// finish page through its program-wide pointer.
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "platform/message_service.h"
#include "platform/rect.h"

class AreaSelectWnd;

namespace platform {
class Profile;
class X11WindowTree;
}  // namespace platform

// A frame 5 pixels wide in (0, 128, 255) around a rectangle of the screen,
// made of four small override-redirect windows, so it shows over every
// window without drawing into them.
class WindowFrameMarker {
 public:
  WindowFrameMarker();
  ~WindowFrameMarker();
  // `rect` in root-window pixels.
  void Show(const platform::Rect& rect);
  void Hide();
  bool visible() const { return visible_; }
  // Shows the frame twice and ends hidden.
  void Flash(const platform::Rect& rect);
  // The four windows (tests look at them).
  const std::array<QWidget*, 4>& pieces() const { return pieces_; }

 private:
  std::array<QWidget*, 4> pieces_{};
  bool visible_ = false;
  QTimer flash_;
  int flash_step_ = 0;
  platform::Rect flash_rect_;
};

// What the finder reports as the user picks; whoever shows the finder says
// where each report goes (an empty function drops it).
struct WindowPickReport {
  std::function<void(platform::WindowHandle)> window_picked;
  std::function<void(const platform::Rect&)> area_picked;
  std::function<void(const QString&, const QString&, const QString&)> info_lines;
};

class WindowPickerButton : public QPushButton {
 public:
  WindowPickerButton(platform::Profile& profile, QWidget* parent);
  ~WindowPickerButton() override;

  // 0 window, 1 area.
  void SetMode(int mode);
  int mode() const { return mode_; }
  // The overlay's report (its tracker's corners, as they are held).
  void SetArea(int x1, int y1, int x2, int y2);
  // The window-mode steps, in root-window pixels (also what the mouse
  // events call).
  void BeginWindowDrag();
  void DragOver(int x, int y);
  void EndWindowDrag();
  platform::WindowHandle picked_window() const { return picked_; }
  platform::WindowHandle framed_window() const { return framed_; }
  bool pressed_flag() const { return pressed_; }
  AreaSelectWnd* Overlay() const { return overlay_.get(); }
  WindowFrameMarker& Marker() { return marker_; }
  // The window of the sheet the finder sits in; a point over it never picks.
  void SetIgnoredWindow(QWidget* window) { ignored_ = window; }
  void SetReport(WindowPickReport report) { report_ = std::move(report); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void ShowWindowInfo(platform::WindowHandle window);
  platform::X11WindowTree* Tree();

  platform::Profile& profile_;
  int mode_ = 0;
  platform::WindowHandle picked_ = 0, framed_ = 0;
  bool dragging_ = false;
  bool pressed_ = false;
  int area_[4] = {0, 0, 0, 0};
  std::unique_ptr<platform::X11WindowTree> tree_;
  std::unique_ptr<AreaSelectWnd> overlay_;
  WindowFrameMarker marker_;
  QWidget* ignored_ = nullptr;
  WindowPickReport report_;
};

// The finder while its page exists (null otherwise).
extern WindowPickerButton* g_window_picker;
