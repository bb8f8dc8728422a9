#pragma once
// A WAV file of the project folder placed on the timeline; it has no place
// on the page.
#include <cstdint>
#include <string>

#include "items/timeline_object.h"

class SwfEventSound;

enum SoundKind : uint32_t { SOUND_PLAIN = 0, SOUND_CLICK = 1000, SOUND_KEY = 1001 };

class sound_object : public timeline_object {
 public:
  sound_object(uint32_t start_ms, uint32_t end_ms);
  void serialize(platform::Archive& ar) override;
  void draw_handles(QPainter*, int, int, double) override {}
  uint8_t type() const override { return OBJ_SOUND; }
  // The sound dialog over this sound: on OK the file it chose or recorded
  // (the old one when it gave none) and the synchronised flag.
  bool edit_properties(platform::WindowHandle parent) override;
  ObjectPtr clone() const override;
  // The export of an event sound: starts the sound made from this object's
  // file in the frame of the start time. The exporter sets end_ms to the
  // movie start and the sound's speed factor first. Only the object marked
  // first_use writes the sound's definition. Returns 1 (one depth).
  int export_swf_sound(int x_origin, int y_origin, SwfTimeline& timeline, SwfEventSound& sound, int depth,
                       int first_frame);

  std::string wav_name;  // relative to the project folder
  uint32_t sample_rate = 0;
  uint32_t sample_count = 0;
  uint32_t sound_kind = SOUND_PLAIN;
  uint32_t sample_count_2 = 0;
  uint32_t first_use = 0;  // set by the exporter; not stored
  uint8_t generated = 0;   // made by the movie for a recorded click or key; not stored, not copied
};

// Playing time of a WAV file in ms (all channels counted, truncated); 1000
// when the file cannot be read or parsed.
int64_t wav_duration_ms(const std::string& path);

// A name from a project that the program may open, write or delete beside
// the project: a plain file name (no separators, no drive, not "." or "..").
bool is_plain_file_name(const std::string& name);
