#include "movie/rect_item.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imaging/image_surface.h"
#include "platform/archive.h"
#include "platform/message_service.h"

namespace {
// An entry whose header asks for more raw data than the codec ever writes is
// corrupt. A lower bound (16 MiB) would disable the program's own frames of a
// 4K screen, or of a movie sized up to one, on the next opening; the decoder
// bounds what a record may ask for by the data it carries.
constexpr uint64_t kMaxCheckedRawSize = kMaxRawSize;
}  // namespace

rect_item::rect_item() {
  for (auto& k : entry_kind) k = ENTRY_ENCODED;
}

rect_item::~rect_item() { release_images(); }

void rect_item::set_image(int slot, void* block, uint32_t size) {
  if (slot < 0 || slot >= kFrameSlots) {
    std::free(block);
    return;
  }
  std::free(images[slot]);
  images[slot] = static_cast<uint8_t*>(block);
  sizes[slot] = size;
}

void rect_item::release_images() {
  for (auto& image : images) {
    std::free(image);
    image = nullptr;
  }
  dd_surfaces[0].reset();
  dd_surfaces[1].reset();
}

std::unique_ptr<rect_item> rect_item::clone() const {
  std::unique_ptr<rect_item> copy(new (std::nothrow) rect_item);
  if (!copy) return nullptr;
  copy->disabled_count = disabled_count;
  copy->time_ms = time_ms;
  copy->count = count;
  const int n = entries();
  for (int i = 0; i < n && i < kFrameSlots; ++i) {
    copy->entry_kind[i] = entry_kind[i];
    copy->rects[i] = rects[i];
    copy->sizes[i] = sizes[i];
    if (images[i] && sizes[i]) {
      // A copy that cannot be made stays null with its size kept.
      copy->images[i] = static_cast<uint8_t*>(std::malloc(sizes[i]));
      if (copy->images[i]) std::memcpy(copy->images[i], images[i], sizes[i]);
    }
  }
  return copy;
}

int rect_item::serialize(platform::Archive& ar, bool check) {
  if (ar.is_storing()) {
    // A switched-off frame with more entries than slots is refused like an
    // active one: its entries could not have been held.
    if (count > kMaxFrameEntries || (is_switched_off() && disabled_count > kMaxFrameEntries)) {
      platform::log_line("rect_item::serialize ERROR[0]");
      return 0;
    }
    ar.write_u8(count);
    ar.write_u8(disabled_count);
    ar.write_u32(time_ms / 100 * 100);
    const int n = entries();
    for (int i = 0; i < n; ++i) {
      ar.write_u8(entry_kind[i]);
      ar.write_i32(rects[i].left);
      ar.write_i32(rects[i].top);
      ar.write_i32(rects[i].right);
      ar.write_i32(rects[i].bottom);
      // A slot whose copy could not be made is written empty, so the
      // stream stays in step.
      const uint32_t size = images[i] ? sizes[i] : 0;
      ar.write_u32(size);
      if (size) ar.write_bytes(images[i], size);
    }
    return 1;
  }

  release_images();
  const uint8_t stored_count = ar.read_u8();
  if (stored_count > kMaxFrameEntries) {
    platform::log_line("rect_item::serialize ERROR[1]");
    return 0;
  }
  count = stored_count;
  disabled_count = ar.version() >= 4 ? ar.read_u8() : kFrameActive;
  // Eight slots hold at most seven entries from a file; anything between
  // 8 and 254 cannot be held.
  if (disabled_count != kFrameActive && disabled_count > kMaxFrameEntries) {
    platform::log_line("rect_item::serialize ERROR[1]");
    count = 0;
    disabled_count = kFrameActive;
    return 0;
  }
  if (disabled_count != kFrameActive && count != 0) {
    // Entries are read by `disabled_count`; an active count beside it would
    // point at slots the file did not fill.
    platform::log_line("rect_item::serialize: switched-off frame with active entries");
    count = 0;
  }
  if (ar.version() <= 5) ar.skip(2);
  time_ms = ar.read_u32() / 100 * 100;
  const int n = entries();
  for (int i = 0; i < n; ++i) {
    entry_kind[i] = ar.read_u8();
    rects[i].left = ar.read_i32();
    rects[i].top = ar.read_i32();
    rects[i].right = ar.read_i32();
    rects[i].bottom = ar.read_i32();
    rects[i] = platform::within_coordinate_limit(rects[i]);
    const uint32_t size = ar.read_u32();
    ar.require(size);  // before anything is allocated for it
    sizes[i] = size;
    if (size) {
      images[i] = static_cast<uint8_t*>(std::malloc(size));
      if (!images[i]) throw std::bad_alloc();
      ar.read_bytes(images[i], size);
    }
  }
  if (ar.version() <= 5) ar.skip(ar.read_u8());
  if (check) check_bug();
  return 1;
}

rect_item::damage rect_item::find_damage(DecodeScratch& scratch) const {
  for (int i = 0; i < count && i < kFrameSlots; ++i) {
    uint32_t raw_size = 0;
    if (images[i] && sizes[i] >= 8) std::memcpy(&raw_size, images[i] + 4, 4);
    if (!images[i] || sizes[i] == 0 || sizes[i] < kEncodedFrameOverhead || raw_size > kMaxCheckedRawSize)
      return {i, 1};
    if (const int failed = lossless_verify(images[i], sizes[i], scratch)) return {i, 1 + failed};
  }
  return {};
}

std::vector<rect_item::message> rect_item::damage_messages(const damage& d) const {
  if (d.entry < 0) return {};
  if (d.verdict == 1) return {{"Corrupt frame,disable", platform::MB_OK}};
  char text[64];
  std::snprintf(text, sizeof text, "rect_item::check_bug i=%d,type=%d", d.entry, entry_kind[d.entry]);
  // the decoder's own message comes first, as when it is decoded
  return {{lossless_decode_error_text(d.verdict - 1), platform::MB_OK | platform::MB_ICONWARNING},
          {text, platform::MB_OK}};
}

bool rect_item::check_bug() {
  DecodeScratch scratch;
  const damage d = find_damage(scratch);
  if (d.entry < 0) return true;
  for (const auto& m : damage_messages(d)) platform::show_message(m.text, m.flags);
  count = 0;
  return false;
}

void rect_item::switch_off() {
  if (disabled_count == kFrameActive) {
    disabled_count = count;
    count = 0;
  }
}

void rect_item::switch_on() {
  if (disabled_count != kFrameActive) {
    count = disabled_count;
    disabled_count = kFrameActive;
  }
}
