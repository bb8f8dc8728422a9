#pragma once
// One recorded frame: the time at which the screen changed and up to seven
// changed rectangles, each with its picture as an encoded frame. A frame is
// active (`disabled_count` 255, `count` entries) or switched off (`count` 0,
// `disabled_count` = its number of entries); a switched-off frame keeps its
// pictures and is skipped when the screen is painted.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "platform/rect.h"

namespace platform {
class Archive;
}

// How a slot's picture is coded.
inline constexpr uint8_t ENTRY_JPEG = 1;     // JPEG data (working copies of the SWF export)
inline constexpr uint8_t ENTRY_ENCODED = 2;  // an encoded frame
inline constexpr int kFrameSlots = 8;
inline constexpr int kMaxFrameEntries = 7;  // the most a project file holds
inline constexpr uint8_t kFrameActive = 255;

// The pixels of one changed rectangle of a shared-memory grab, in the
// screen's layout (top row first), waiting in a frame record until the
// encoding worker encodes them.
struct captured_pixels {
  // Not cleared when sized: the capture writes every byte.
  template <class T>
  struct uncleared_allocator : std::allocator<T> {
    template <class U>
    struct rebind {
      using other = uncleared_allocator<U>;
    };
    uncleared_allocator() = default;
    template <class U>
    uncleared_allocator(const uncleared_allocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
      ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
  };
  std::vector<uint8_t, uncleared_allocator<uint8_t>> bytes;
  int width = 0, height = 0, pitch = 0, bits = 0;
  uint8_t* row(int y) { return bytes.data() + static_cast<size_t>(y) * pitch; }
};

// The plain capture's copy of one changed rectangle: a 24-bit bitmap, bottom
// row first, with the place and layout of its bits.
struct captured_dib {
  std::unique_ptr<Bitmap> bitmap;
  uint8_t* bits = nullptr;  // bottom row first
  int stride = 0, width = 0, height = 0;
  DibBits view() const { return DibBits{bitmap.get(), bits, stride, width, height}; }
};

class rect_item {
 public:
  rect_item();
  ~rect_item();  // release_images
  rect_item(const rect_item&) = delete;
  rect_item& operator=(const rect_item&) = delete;

  uint8_t count = 0;
  platform::Rect rects[kFrameSlots];  // screen pixels, right and bottom exclusive
  uint32_t time_ms = 0;
  uint8_t entry_kind[kFrameSlots];
  // Each slot's picture: a malloc block owned by the record (an
  // EncodedFrame for kind 2), freed with std::free.
  uint8_t* images[kFrameSlots] = {};
  uint32_t sizes[kFrameSlots] = {};
  uint8_t disabled_count = kFrameActive;
  // Recorder scratch, never stored or copied: the pictures grabbed for slots
  // 0 and 1 and the plain capture's bitmaps, not yet encoded. The record owns
  // them until the encoding worker takes them, so a frame discarded before
  // that frees them.
  std::unique_ptr<captured_pixels> dd_surfaces[2];
  captured_dib dib_sections[kFrameSlots];

  // Slots that hold data: `count` when active, else `disabled_count`.
  int entries() const { return disabled_count == kFrameActive ? count : disabled_count; }
  bool is_switched_off() const { return disabled_count != kFrameActive; }

  // Puts a malloc block (a record from lossless_encode) into a slot; the
  // record takes it over and frees what the slot held.
  void set_image(int slot, void* block, uint32_t size);
  // Frees every slot's picture and the grabbed surfaces.
  void release_images();
  // A copy that shares nothing; null when memory runs out.
  std::unique_ptr<rect_item> clone() const;
  // The archive record; 1, or 0 for a refused record (logged). Archive
  // errors (a short file) pass through. A frame read is checked
  // (check_bug) unless `check` is false.
  int serialize(platform::Archive& ar, bool check = true);
  // Decodes every active entry; an entry that cannot be decoded empties
  // the frame (`count` 0) with a message. True when the frame is sound.
  bool check_bug();

  // check_bug in two halves, for checking many frames on other threads:
  // what it would find (nothing is shown or changed; `scratch` is the
  // decoding space, kept between calls), then what it would show.
  struct damage {
    int entry = -1;   // the first entry found damaged; -1 none
    int verdict = 0;  // 1 no usable record, 2 and 3 lossless_verify's 1 and 2
  };
  damage find_damage(DecodeScratch& scratch) const;
  struct message {
    std::string text;
    unsigned flags;
  };
  std::vector<message> damage_messages(const damage& d) const;

  // The movie commands that switch a frame off and on again.
  void switch_off();
  void switch_on();
};
