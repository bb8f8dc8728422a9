#include "platform/x11/screen_grabber.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/Xlib-xcb.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// Xlib has one error handler for the process. Errors on our connections are
// recorded for the grabber that caused them; errors on other connections go
// to the handler that was there before.
std::mutex g_errors_lock;
std::map<Display*, int>* g_error_codes = nullptr;  // last error code per connection
XErrorHandler g_previous_handler = nullptr;

int record_x_error(Display* display, XErrorEvent* event) {
  {
    std::lock_guard<std::mutex> lock(g_errors_lock);
    if (g_error_codes) {
      auto it = g_error_codes->find(display);
      if (it != g_error_codes->end()) {
        it->second = event->error_code;
        return 0;
      }
    }
  }
  return g_previous_handler ? g_previous_handler(display, event) : 0;
}

void watch_errors(Display* display) {
  std::lock_guard<std::mutex> lock(g_errors_lock);
  if (!g_error_codes) {
    g_error_codes = new std::map<Display*, int>;
    g_previous_handler = XSetErrorHandler(record_x_error);
  }
  (*g_error_codes)[display] = 0;
}

void unwatch_errors(Display* display) {
  std::lock_guard<std::mutex> lock(g_errors_lock);
  if (g_error_codes) g_error_codes->erase(display);
}

int take_error(Display* display) {
  std::lock_guard<std::mutex> lock(g_errors_lock);
  if (!g_error_codes) return 0;
  auto it = g_error_codes->find(display);
  if (it == g_error_codes->end()) return 0;
  const int code = it->second;
  it->second = 0;
  return code;
}

struct ImageDeleter {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDeleter>;

class PlainSurface final : public GrabSurface {
 public:
  std::unique_ptr<uint8_t[]> storage;
};

class SharedSurface final : public GrabSurface {
 public:
  Display* display = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  size_t bytes = 0;
  bool attached = false;
  bool mapped = false;  // its pages are in this process's page tables
  // After the server's first grab made the pages, they are mapped here in
  // one call, not faulted in one by one by the first comparisons (older
  // kernels refuse: they are faulted as before).
  void map_pages() {
    if (mapped) return;
#ifdef MADV_POPULATE_READ
    madvise(segment.shmaddr, bytes, MADV_POPULATE_READ);
#endif
    mapped = true;
  }
  ~SharedSurface() override {
    if (attached) {
      XShmDetach(display, &segment);
      XSync(display, False);
    }
    if (image) {
      image->data = nullptr;  // the segment is not Xlib's to free
      XDestroyImage(image);
    }
    if (segment.shmaddr && segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment.shmaddr);
  }
};

bool on_screen(const ScreenGeometry& screen, const GrabSurface& into, int x, int y) {
  return x >= 0 && y >= 0 && x + into.width <= screen.width && y + into.height <= screen.height;
}

// What a grab that got no picture tells: a resized screen no longer holds
// the area.
GrabResult failed_grab(Display* display, Window root, const ScreenGeometry& screen) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, root, &attributes) &&
      (attributes.width != screen.width || attributes.height != screen.height))
    return GrabResult::screen_gone;
  return GrabResult::failed;
}

}  // namespace

struct ScreenGrabber::Connection {
  Display* display = nullptr;
  Window root = 0;
  Visual* visual = nullptr;
  int last_error = 0;
  Damage damage = 0;             // what is drawn on the root window, when watched
  XserverRegion drawn = 0;       // where take_changes collects it
  int damage_event = 0;          // the extension's first event code
  // The server announces the damage's first drawing after each subtraction,
  // and its notice comes before any later reply: when a reply was read since
  // the last take and no notice came, nothing was drawn before that reply
  // and take_changes need not ask (what was drawn after comes next time).
  bool drawn_since_taken = true;
  bool replied_since_taken = false;
  ~Connection() {
    if (display) {
      if (damage) XDamageDestroy(display, damage);
      if (drawn) XFixesDestroyRegion(display, drawn);
      unwatch_errors(display);
      XCloseDisplay(display);
    }
  }
};

std::unique_ptr<ScreenGrabber> ScreenGrabber::open(Kind kind, OpenError* error) {
  auto fail = [&](OpenError e) {
    if (error) *error = e;
    return std::unique_ptr<ScreenGrabber>();
  };
  std::unique_ptr<ScreenGrabber> g(new ScreenGrabber);
  g->kind_ = kind;
  g->connection_ = std::make_unique<Connection>();
  Connection& c = *g->connection_;
  // a server that is resetting (Xvfb does when its last client left) refuses
  // connections for a moment
  for (int attempt = 0; attempt < 20 && !c.display; ++attempt) {
    if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    c.display = XOpenDisplay(nullptr);
  }
  if (!c.display) return fail(OpenError::no_display);
  watch_errors(c.display);
  if (kind == Kind::shared_memory && !XShmQueryExtension(c.display)) return fail(OpenError::no_extension);

  const int screen = DefaultScreen(c.display);
  c.root = RootWindow(c.display, screen);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(c.display, c.root, &attributes)) return fail(OpenError::no_display);
  c.visual = attributes.visual;
  // palette-based visuals are not recorded: every current X server offers true colour
  if (!c.visual || (c.visual->c_class != TrueColor && c.visual->c_class != DirectColor))
    return fail(OpenError::unsupported_visual);
  ScreenGeometry& geo = g->geometry_;
  geo.width = attributes.width;
  geo.height = attributes.height;
  geo.depth = attributes.depth;
  geo.red_mask = static_cast<uint32_t>(c.visual->red_mask);
  geo.green_mask = static_cast<uint32_t>(c.visual->green_mask);
  geo.blue_mask = static_cast<uint32_t>(c.visual->blue_mask);
  int count = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(c.display, &count)) {
    for (int i = 0; i < count; ++i)
      if (formats[i].depth == geo.depth) geo.bits = formats[i].bits_per_pixel;
    XFree(formats);
  }
  if (geo.bits != 16 && geo.bits != 24 && geo.bits != 32) return fail(OpenError::unsupported_visual);
  if (error) *error = OpenError::none;
  return g;
}

ScreenGrabber::~ScreenGrabber() = default;

std::unique_ptr<GrabSurface> ScreenGrabber::create_surface(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  Connection& c = *connection_;
  if (kind_ == Kind::plain) {
    auto s = std::make_unique<PlainSurface>();
    s->width = width;
    s->height = height;
    s->bits = geometry_.bits;
    s->pitch = ((width * geometry_.bits + 31) / 32) * 4;
    s->storage.reset(new (std::nothrow) uint8_t[static_cast<size_t>(s->pitch) * height]());
    if (!s->storage) return nullptr;
    s->pixels = s->storage.get();
    return s;
  }
  auto s = std::make_unique<SharedSurface>();
  s->display = c.display;
  s->image = XShmCreateImage(c.display, c.visual, geometry_.depth, ZPixmap, nullptr, &s->segment, width, height);
  if (!s->image) return nullptr;
  const size_t bytes = static_cast<size_t>(s->image->bytes_per_line) * height;
  s->bytes = bytes;
  s->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (s->segment.shmid < 0) return nullptr;
  s->segment.shmaddr = static_cast<char*>(shmat(s->segment.shmid, nullptr, 0));
  if (s->segment.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(s->segment.shmid, IPC_RMID, nullptr);
    s->segment.shmaddr = nullptr;
    return nullptr;
  }
  s->image->data = s->segment.shmaddr;
  s->segment.readOnly = False;
  take_error(c.display);
  const bool ok = XShmAttach(c.display, &s->segment);
  XSync(c.display, False);
  // the segment goes away with the last detach, also if we crash
  shmctl(s->segment.shmid, IPC_RMID, nullptr);
  if (const int e = take_error(c.display); !ok || e) {
    c.last_error = e;
    return nullptr;  // a server on another machine cannot share memory
  }
  s->attached = true;
  s->pixels = reinterpret_cast<uint8_t*>(s->image->data);
  s->width = width;
  s->height = height;
  s->pitch = s->image->bytes_per_line;
  s->bits = s->image->bits_per_pixel;
  return s;
}

GrabResult ScreenGrabber::grab(GrabSurface& into, int x, int y) {
  Connection& c = *connection_;
  take_error(c.display);
  if (!on_screen(geometry_, into, x, y)) return GrabResult::screen_gone;
  if (kind_ == Kind::shared_memory) {
    auto& s = static_cast<SharedSurface&>(into);
    const bool ok = XShmGetImage(c.display, c.root, s.image, x, y, AllPlanes);
    if (const int e = take_error(c.display)) c.last_error = e;
    c.replied_since_taken = true;
    if (ok) {
      s.map_pages();
      return GrabResult::ok;
    }
  } else {
    ImagePtr image(XGetImage(c.display, c.root, x, y, static_cast<unsigned>(into.width),
                             static_cast<unsigned>(into.height), AllPlanes, ZPixmap));
    if (const int e = take_error(c.display)) c.last_error = e;
    c.replied_since_taken = true;
    if (image) {
      const bool same_layout = image->bits_per_pixel == into.bits;
      if (same_layout) {
        const size_t row = static_cast<size_t>(into.width) * into.bits / 8;
        for (int r = 0; r < into.height; ++r)
          std::memcpy(into.pixels + static_cast<size_t>(r) * into.pitch,
                      image->data + static_cast<size_t>(r) * image->bytes_per_line, row);
        return GrabResult::ok;
      }
    }
  }
  return failed_grab(c.display, c.root, geometry_);
}

bool ScreenGrabber::watch_changes() {
  Connection& c = *connection_;
  if (c.damage) return true;
  int event_base = 0, error_base = 0, major = 1, minor = 1;
  if (!XDamageQueryExtension(c.display, &event_base, &error_base) || !XDamageQueryVersion(c.display, &major, &minor))
    return false;
  c.damage_event = event_base;
  int fixes_major = 2, fixes_minor = 0;
  if (!XFixesQueryExtension(c.display, &event_base, &error_base) ||
      !XFixesQueryVersion(c.display, &fixes_major, &fixes_minor) || fixes_major < 2)
    return false;
  take_error(c.display);
  // drawing on any window counts: the root window's damage takes in its inferiors
  c.damage = XDamageCreate(c.display, c.root, XDamageReportNonEmpty);
  c.drawn = XFixesCreateRegion(c.display, nullptr, 0);
  XSync(c.display, False);
  if (take_error(c.display) || !c.damage || !c.drawn) {
    if (c.damage) XDamageDestroy(c.display, c.damage);
    if (c.drawn) XFixesDestroyRegion(c.display, c.drawn);
    c.damage = 0;
    c.drawn = 0;
    XSync(c.display, False);
    take_error(c.display);
    return false;
  }
  return true;
}

bool ScreenGrabber::take_changes(std::vector<Rect>* areas) {
  Connection& c = *connection_;
  areas->clear();
  if (!c.damage) return false;
  // the notices only tell that something was drawn: they must not pile up;
  // those that came before the last reply are taken, wherever the library
  // holds them, without waiting for more
  while (XEventsQueued(c.display, QueuedAfterReading) > 0) {
    XEvent event;
    XNextEvent(c.display, &event);
    if (event.type == c.damage_event + XDamageNotify) c.drawn_since_taken = true;
  }
  const bool replied = c.replied_since_taken;
  c.replied_since_taken = false;
  if (replied && !c.drawn_since_taken) return true;  // nothing drawn: no round trip
  take_error(c.display);
  c.drawn_since_taken = false;
  XDamageSubtract(c.display, c.damage, None, c.drawn);
  int n = 0;
  XRectangle* rects = XFixesFetchRegion(c.display, c.drawn, &n);
  if (take_error(c.display) || (!rects && n != 0)) {
    if (rects) XFree(rects);
    c.drawn_since_taken = true;  // unknown: ask again next time
    return false;
  }
  areas->reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    areas->push_back({rects[i].x, rects[i].y, rects[i].x + rects[i].width, rects[i].y + rects[i].height});
  if (rects) XFree(rects);
  return true;
}

bool ScreenGrabber::cursor_position(int* x, int* y) {
  Connection& c = *connection_;
  Window root_return, child;
  int wx, wy;
  unsigned mask;
  const bool ok = XQueryPointer(c.display, c.root, &root_return, &child, x, y, &wx, &wy, &mask);
  c.replied_since_taken = true;
  return ok;
}

ScreenGrabber::Step ScreenGrabber::grab_step(GrabSurface& into, int x, int y, std::vector<Rect>* drawn) {
  Connection& c = *connection_;
  Step step;
  drawn->clear();
  if (kind_ != Kind::shared_memory || !c.damage) {
    step.result = grab(into, x, y);
    step.drawn_known = take_changes(drawn);
    step.pointer_known = cursor_position(&step.pointer_x, &step.pointer_y);
    return step;
  }
  if (!on_screen(geometry_, into, x, y)) {
    step.result = GrabResult::screen_gone;
    return step;
  }
  auto& s = static_cast<SharedSurface&>(into);
  // The damage notices only say something was drawn: the drawing is asked
  // for every step, so they are let go of unread. They are read off the
  // connection here: the answers below are taken through XCB, which leaves
  // events queued where Xlib's own count does not see them.
  while (XEventsQueued(c.display, QueuedAfterReading) > 0) {
    XEvent event;
    XNextEvent(c.display, &event);
  }
  take_error(c.display);
  // One flush and one wait for all three answers rather than three round
  // trips (each wait costs the thread a wake-up). Holding the server for
  // these few requests keeps other clients from drawing between the grab
  // and the subtraction, so nothing drawn is counted twice or missed.
  xcb_connection_t* xc = XGetXCBConnection(c.display);
  xcb_grab_server(xc);
  const auto image = xcb_shm_get_image(xc, static_cast<xcb_drawable_t>(c.root), static_cast<int16_t>(x),
                                       static_cast<int16_t>(y), static_cast<uint16_t>(into.width),
                                       static_cast<uint16_t>(into.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                       static_cast<xcb_shm_seg_t>(s.segment.shmseg), 0);
  const auto subtract = xcb_damage_subtract_checked(xc, static_cast<xcb_damage_damage_t>(c.damage), XCB_NONE,
                                                    static_cast<xcb_xfixes_region_t>(c.drawn));
  const auto region = xcb_xfixes_fetch_region(xc, static_cast<xcb_xfixes_region_t>(c.drawn));
  const auto pointer = xcb_query_pointer(xc, static_cast<xcb_window_t>(c.root));
  xcb_ungrab_server(xc);
  xcb_flush(xc);

  xcb_generic_error_t* error = nullptr;
  if (auto* reply = xcb_shm_get_image_reply(xc, image, &error)) {
    step.result = GrabResult::ok;
    free(reply);
  } else if (error) {
    c.last_error = error->error_code;
    free(error);
    error = nullptr;
  }
  if (auto* reply = xcb_xfixes_fetch_region_reply(xc, region, &error)) {
    const xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(reply);
    const int n = xcb_xfixes_fetch_region_rectangles_length(reply);
    drawn->reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
      drawn->push_back({rects[i].x, rects[i].y, rects[i].x + rects[i].width, rects[i].y + rects[i].height});
    step.drawn_known = true;
    step.exact = true;
    free(reply);
  } else if (error) {
    free(error);
    error = nullptr;
  }
  if (auto* reply = xcb_query_pointer_reply(xc, pointer, &error)) {
    step.pointer_known = reply->same_screen != 0;
    step.pointer_x = reply->root_x;
    step.pointer_y = reply->root_y;
    free(reply);
  } else if (error) {
    free(error);
  }
  // the later answers are in: this asks nothing more of the server
  if (xcb_generic_error_t* failed = xcb_request_check(xc, subtract)) {
    free(failed);
    step.drawn_known = step.exact = false;
    drawn->clear();
  }
  if (step.result == GrabResult::ok) s.map_pages();
  else step.result = failed_grab(c.display, c.root, geometry_);
  return step;
}

std::string ScreenGrabber::last_error() const {
  const int code = connection_->last_error;
  if (!code) return {};
  char text[128] = {};
  XGetErrorText(connection_->display, code, text, sizeof text);
  return text;
}

}  // namespace platform
