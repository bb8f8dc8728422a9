#pragma once
// A replayable desktop for the recording benchmarks: typing with a blinking
// caret in an editor window, a window dragged across the desktop, a pane
// that scrolls, and a pointer that moves, painted with core X requests onto
// the root window of a display. Step k always paints the same thing, so a
// replay of the same steps gives the same screens.
#include <cstdint>

typedef struct _XDisplay Display;

namespace activity {

// One step lasts this long on the replay's clock.
inline constexpr int kStepMs = 50;

class DesktopActivity {
 public:
  // Paints the starting desktop onto `display`'s default screen.
  explicit DesktopActivity(Display* display);
  ~DesktopActivity();
  DesktopActivity(const DesktopActivity&) = delete;
  DesktopActivity& operator=(const DesktopActivity&) = delete;

  // Paints the next step (steps are painted in order, each once) and waits
  // until the server has done it.
  void step();
  uint64_t steps_done() const { return step_; }

 private:
  void type_next();
  void draw_caret(bool on);
  void scroll_pane();
  void move_window();
  void move_pointer();

  Display* d_;
  unsigned long root_ = 0, desktop_ = 0, window_face_ = 0;
  void* gc_ = nullptr;
  int width_ = 0, height_ = 0;
  uint64_t step_ = 0;
  int column_ = 0, line_ = 0;  // the next character's place in the editor
  bool caret_on_ = false;
  int window_x_ = 0, window_y_ = 0;
  uint64_t pane_line_ = 0;
};

}  // namespace activity
