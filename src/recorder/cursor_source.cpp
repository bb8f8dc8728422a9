/*
 * Reads the X server's current cursor through XFixes and turns it into a shape handle shared with
 * the cursor registry. Impl holds the connection and a cache by serial, and the calls that talk to
 * the server take its lock first. current() always reads the server, while resolve() asks the
 * registry and reads only when the id is unknown there.
 */
#include "recorder/cursor_source.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <map>
#include <mutex>
#include <vector>

#include "hook/cursor_id.h"

struct CursorSource::Impl {
  std::mutex lock;
  Display* display = nullptr;
  bool xfixes = false;
  // Shapes by the server's cursor serial: a cursor shown again is not
  // rebuilt. Bounded, as clients may make new cursors all the time.
  std::map<unsigned long, CursorHandle> by_serial;

  // The caller holds the lock. xfixes can only be true once the display has opened, so this one
  // test covers both.
  CursorHandle read(int* x, int* y) {
    if (!xfixes) return nullptr;
    XFixesCursorImage* img = XFixesGetCursorImage(display);
    if (!img) return nullptr;
    if (x) *x = img->x;
    if (y) *y = img->y;
    CursorHandle shape;
    auto known = by_serial.find(img->cursor_serial);
    // The id is computed even for a known serial: a cached shape counts only if its picture still
    // matches, otherwise it is rebuilt and its entry overwritten.
    const uint32_t id = rn_cursor_content_id(img->width, img->height, img->xhot, img->yhot, img->pixels);
    if (known != by_serial.end() && known->second->id == id) {
      shape = known->second;
    } else {
      // XFixes delivers each pixel in an unsigned long, which may be 64 bits wide, so the values
      // are narrowed one by one rather than copied as a block.
      std::vector<uint32_t> argb(static_cast<size_t>(img->width) * img->height);
      for (size_t i = 0; i < argb.size(); ++i) argb[i] = static_cast<uint32_t>(img->pixels[i]);
      const bool ibeam = img->name && cursor_name_is_ibeam(img->name);
      shape = make_cursor(img->width, img->height, img->xhot, img->yhot, std::move(argb), ibeam);
      if (CursorHandle registered = find_cursor(shape->id)) {
        shape = registered;  // the same picture met before keeps its first handle
      } else {
        register_cursor(shape);
      }
      // Emptying the map loses no registered shape: a serial met again is rebuilt once, and
      // find_cursor returns the handle it had.
      if (by_serial.size() >= 256) by_serial.clear();
      by_serial[img->cursor_serial] = shape;
    }
    XFree(img);
    return shape;
  }
};

CursorSource::CursorSource() : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(nullptr);
  if (!impl_->display) return;
  int event_base = 0, error_base = 0;
  impl_->xfixes = XFixesQueryExtension(impl_->display, &event_base, &error_base);
}

CursorSource::~CursorSource() {
  if (impl_->display) XCloseDisplay(impl_->display);
}

bool CursorSource::available() const { return impl_->xfixes; }

CursorHandle CursorSource::current(int* x, int* y) {
  std::lock_guard lock(impl_->lock);
  return impl_->read(x, y);
}

CursorHandle CursorSource::resolve(uint32_t id) {
  if (!id) return nullptr;
  if (CursorHandle known = find_cursor(id)) return known;
  std::lock_guard lock(impl_->lock);
  return impl_->read(nullptr, nullptr);
}

bool CursorSource::position(int* x, int* y) {
  std::lock_guard lock(impl_->lock);
  if (!impl_->display) return false;
  Window root_return = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  // This also fails when the pointer is on another screen than the default one; x and y then stay
  // untouched.
  if (!XQueryPointer(impl_->display, DefaultRootWindow(impl_->display), &root_return, &child, &rx, &ry, &wx, &wy,
                     &mask))
    return false;
  *x = rx;
  *y = ry;
  return true;
}
