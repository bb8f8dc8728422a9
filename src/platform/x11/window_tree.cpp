/*
 * Finds windows by asking the X server afresh on each query; only the connection, the root and
 * three atoms are kept between calls, in Impl. WindowAt works downwards, from the root's children
 * to the client inside the one that was hit, while FrameRect climbs from such a client back to the
 * window directly below the root. Replies are heap blocks that the method reading them frees, and
 * a null reply means the request failed.
 */
#include "platform/x11/window_tree.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/x11/xcb_display.h"

namespace platform {
namespace {

// Takes the error of a failed request (a window that vanished) so it does
// not pile up in the connection's event queue; frees it at the end of the
// statement.
struct DropError {
  xcb_generic_error_t* error = nullptr;
  ~DropError() { std::free(error); }
  // xcb writes the error through this address while it waits for the reply; the temporary lives
  // until the full expression ends, so the free comes after that write.
  operator xcb_generic_error_t**() { return &error; }
};

}  // namespace

struct X11WindowTree::Impl {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  xcb_atom_t wm_state = 0, net_wm_name = 0, utf8 = 0;

  // The 0 passed as only_if_exists makes the server create an unknown name, so 0 comes back only
  // when the request itself fails.
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), DropError());
    const xcb_atom_t atom = r ? r->atom : 0;
    std::free(r);
    return atom;
  }
  // Asks for zero bytes of the value: the reply's type alone tells whether the property is there,
  // whatever its type.
  bool HasWmState(xcb_window_t w) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, wm_state, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), DropError());
    const bool has = r && r->type != XCB_NONE;
    std::free(r);
    return has;
  }
  // Lists the direct children, bottom of the stack first. A failed request gives an empty list and
  // leaves *parent untouched.
  std::vector<xcb_window_t> Children(xcb_window_t w, xcb_window_t* parent = nullptr) {
    std::vector<xcb_window_t> out;
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, w), DropError());
    if (!r) return out;
    const xcb_window_t* ch = xcb_query_tree_children(r);
    // The child array lies inside the reply, so it is copied out before the free.
    out.assign(ch, ch + xcb_query_tree_children_length(r));
    if (parent) *parent = r->parent;
    std::free(r);
    return out;
  }
  // The client below a top-level window, breadth first.
  xcb_window_t Client(xcb_window_t top) {
    std::deque<xcb_window_t> queue{top};
    // Each window visited costs up to two round trips; the limit bounds the search in a huge tree,
    // which then ends with `top` as if nothing were marked.
    for (int visited = 0; !queue.empty() && visited < 4096; ++visited) {
      const xcb_window_t w = queue.front();
      queue.pop_front();
      if (HasWmState(w)) return w;
      for (xcb_window_t child : Children(w)) queue.push_back(child);
    }
    return top;
  }
};

X11WindowTree::X11WindowTree() : impl_(std::make_unique<Impl>()) {
  xcb_window_t root = 0;
  xcb_connection_t* c = x11::ConnectDefaultScreen(&root);
  // Leaving c null makes ok() false, and the public queries test that before they use the
  // connection.
  if (!c) return;
  impl_->c = c;
  impl_->root = root;
  impl_->wm_state = impl_->Atom("WM_STATE");
  impl_->net_wm_name = impl_->Atom("_NET_WM_NAME");
  impl_->utf8 = impl_->Atom("UTF8_STRING");
}

X11WindowTree::~X11WindowTree() {
  if (impl_->c) xcb_disconnect(impl_->c);
}

bool X11WindowTree::ok() const { return impl_->c != nullptr; }

uint32_t X11WindowTree::WindowAt(int x, int y) {
  if (!ok()) return 0;
  xcb_connection_t* c = impl_->c;
  const std::vector<xcb_window_t> tops = impl_->Children(impl_->root);
  // Ask for every top-level window's state and place at once.
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  std::vector<xcb_get_geometry_cookie_t> geometries;
  for (xcb_window_t w : tops) {
    attributes.push_back(xcb_get_window_attributes(c, w));
    geometries.push_back(xcb_get_geometry(c, w));
  }
  xcb_window_t hit = 0;
  std::vector<bool> contains(tops.size(), false);
  // Both replies are collected for every window, even one that cannot match, so that none stays
  // queued in the connection.
  for (size_t i = 0; i < tops.size(); ++i) {
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, attributes[i], DropError());
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, geometries[i], DropError());
    if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect) {
      // X gives the position of the border's outer corner but a size without the border. With x
      // 10, width 100 and border 2, w is 104 and columns 10 to 113 count as inside.
      const int w = g->width + 2 * g->border_width, h = g->height + 2 * g->border_width;
      contains[i] = x >= g->x && x < g->x + w && y >= g->y && y < g->y + h;
    }
    std::free(a);
    std::free(g);
  }
  // The stacking order runs from the bottom up.
  for (size_t i = tops.size(); i-- > 0;) {
    if (contains[i]) {
      hit = tops[i];
      break;
    }
  }
  return hit ? impl_->Client(hit) : 0;
}

bool X11WindowTree::FrameRect(uint32_t window, Rect* rect) {
  if (!ok() || !window) return false;
  xcb_window_t w = window;
  // Stops at the window whose parent is the root: its position, relative to its parent, is then
  // already in root pixels. The bound keeps the climb finite while windows are being reparented.
  for (int depth = 0; depth < 64; ++depth) {
    xcb_window_t parent = 0;
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(impl_->c, xcb_query_tree(impl_->c, w), DropError());
    if (!r) return false;
    parent = r->parent;
    std::free(r);
    if (parent == impl_->root || parent == XCB_NONE) break;
    w = parent;
  }
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(impl_->c, xcb_get_geometry(impl_->c, w), DropError());
  if (!g) return false;
  const int bw = g->border_width;
  *rect = {g->x, g->y, g->x + g->width + 2 * bw, g->y + g->height + 2 * bw};
  std::free(g);
  return true;
}

std::string X11WindowTree::Caption(uint32_t window) {
  if (!ok() || !window) return {};
  // The length 1024 counts 32-bit units, so at most 4096 bytes of text are read. When the property
  // has another type than the one asked for, the server sends no value and the text stays empty.
  auto read = [&](xcb_atom_t property, xcb_atom_t type) {
    std::string text;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(impl_->c, xcb_get_property(impl_->c, 0, window, property, type, 0, 1024), DropError());
    if (r && r->type != XCB_NONE && r->format == 8) {
      text.assign(static_cast<const char*>(xcb_get_property_value(r)),
                  static_cast<size_t>(xcb_get_property_value_length(r)));
    }
    std::free(r);
    return text;
  };
  std::string text = impl_->net_wm_name && impl_->utf8 ? read(impl_->net_wm_name, impl_->utf8) : std::string();
  // The bytes of WM_NAME are passed on as stored, with no conversion from their encoding.
  if (text.empty()) text = read(XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
  return text;
}

bool X11WindowTree::Exists(uint32_t window) {
  if (!ok() || !window) return false;
  xcb_get_window_attributes_reply_t* a =
      xcb_get_window_attributes_reply(impl_->c, xcb_get_window_attributes(impl_->c, window), DropError());
  const bool exists = a != nullptr;
  std::free(a);
  return exists;
}

bool X11WindowTree::ScreenSize(int* width, int* height) {
  if (!ok()) return false;
  // Asked from the server each time, since the size in the connection's setup data dates from
  // connecting.
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(impl_->c, xcb_get_geometry(impl_->c, impl_->root), DropError());
  if (!g) return false;
  *width = g->width;
  *height = g->height;
  std::free(g);
  return true;
}

// The property can outlive the manager that set it, so the window it names must also still exist.
bool X11WindowTree::WindowManagerRunning() {
  if (!ok()) return false;
  const xcb_atom_t check = impl_->Atom("_NET_SUPPORTING_WM_CHECK");
  if (check == XCB_ATOM_NONE) return false;
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      impl_->c, xcb_get_property(impl_->c, 0, impl_->root, check, XCB_ATOM_WINDOW, 0, 1), DropError());
  if (!r) return false;
  uint32_t window = 0;
  // The value length is in bytes: one 32-bit window id needs 4.
  if (r->format == 32 && xcb_get_property_value_length(r) >= 4)
    std::memcpy(&window, xcb_get_property_value(r), sizeof window);
  std::free(r);
  return window != 0 && Exists(window);
}

}  // namespace platform
