#pragma once
// The object tips popup: while the mouse rests on an object's row in the
// timeline and the play-head is outside the object's time, a small window
// shows the object at 100 % with the hint that a double click jumps to its
// start. It shows 800 ms after the mouse came to a new object, without
// taking the focus, and goes when the mouse leaves the row, at any mouse
// button, when switched off, and at once when its object is removed.
#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "editor/object_tip_schedule.h"
#include "editor/ui/frame_services.h"

class timeline_object;

class CObjView : public QWidget {
 public:
  CObjView();
  ~CObjView() override;
  // Screen coordinates; the hot area is where the mouse may move without
  // dismissing the popup.
  void Show(int x, int y, timeline_object* object, const QRect& hot);
  void HideTip();
  timeline_object* object() const { return object_; }
  // The popup's own picture (what it paints).
  QImage Picture();
  QTimer& timer() { return timer_; }
  // What the timer does when it fires: once the mouse rested long enough
  // on the object, the popup shows where it was placed.
  void Tick();
  // Milliseconds of a steady clock; tests put in their own.
  std::function<int64_t()> clock;
  const QRect& final_rect() const { return final_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  class DismissEntry final : public PopupDismissEntry {
   public:
    explicit DismissEntry(CObjView* tip) : tip_(tip) {}
    void Dismiss() override;

   private:
    CObjView* tip_;
  };
  void Unregister();

  timeline_object* object_ = nullptr;
  ObjectTipSchedule schedule_;
  QRect final_;
  QRect hot_;
  QTimer timer_;
  // Kept for the popup's life, so a dismiss list walked at the moment never
  // meets a freed entry.
  DismissEntry dismiss_{this};
  bool registered_ = false;
};

// The program's one popup, made on first use.
void ShowObjectTip(int x, int y, timeline_object* object, const QRect& hot);
void HideObjectTip();
// The switch of the View menu's "Object Tips": on at every start.
bool IsObjectTipsOn();
void SetObjectTipsOn(bool on);
// An object that is removed or freed: the popup showing it hides first.
void ObjectTipObjectGone(const timeline_object* object);
// The popup, or null before its first use.
CObjView* ObjectTipWindow();
void DestroyObjectTips();
