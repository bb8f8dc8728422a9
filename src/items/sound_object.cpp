/*
 * Keeps a timeline sound through its life: written to and read from the project archive, edited in
 * a dialog, copied, and started in a frame of the exported movie. The object carries only the
 * file's name and a few numbers, while the samples stay in the file. Two helpers judge file names
 * and measure playing time.
 */
#include "items/sound_object.h"

#include <vector>

#include "items/property_dialogs.h"
#include "items/sound_file_cut.h"
#include "platform/safe_file.h"
#include "swf/swf_sound.h"
#include "swf/swf_tags.h"

sound_object::sound_object(uint32_t start, uint32_t end) : timeline_object(start, end) {
  x1 = y1 = x2 = y2 = -9999;
  outline.left = outline.top = -9999;
}

void sound_object::serialize(platform::Archive& ar) {
  timeline_object::serialize(ar);
  // Both branches must keep the same fields in the same order, since the values are stored without
  // names.
  if (ar.is_storing()) {
    ar.write_string(wav_name);
    ar.write_u32(sample_rate);
    ar.write_u32(sample_count);
    ar.write_u32(sound_kind);
    ar.write_u32(sample_count_2);
    return;
  }
  wav_name = ar.read_string();
  sample_rate = ar.read_u32();
  sample_count = ar.read_u32();
  sound_kind = ar.read_u32();
  sample_count_2 = ar.read_u32();
}

bool sound_object::edit_properties(platform::WindowHandle parent) {
  SoundDlgData d;
  d.has_file = !wav_name.empty();
  d.file_name = wav_name;
  d.sync = locked != 0;
  d.object = this;
  if (property_dialogs().RunSoundDlg(d, parent) != platform::IDOK) return false;
  locked = d.sync ? 1 : 0;
  const std::string& chosen = d.has_file ? d.file_name : d.other_file;
  // A dialog that leaves no file (nothing recorded) keeps the sound's own.
  if (is_plain_file_name(chosen)) wav_name = chosen;
  return true;
}

ObjectPtr sound_object::clone() const {
  auto* copy = new sound_object(0, 0);
  copy_to(*copy);
  // first_use and generated are not copied here.
  copy->wav_name = wav_name;
  copy->sample_rate = sample_rate;
  copy->sample_count = sample_count;
  copy->sound_kind = sound_kind;
  copy->sample_count_2 = sample_count_2;
  return ObjectPtr(copy);
}

int sound_object::export_swf_sound(int, int, SwfTimeline& timeline, SwfEventSound& sound, int depth,
                                   int first_frame) {
  // A start before the movie's start plays from its first frame.
  const double elapsed = start_ms > end_ms ? static_cast<double>(start_ms - end_ms) : 0.0;
  // The fraction is dropped: 1550 ms at a factor of 1 gives 15.5, so 15 frames after first_frame.
  const int frame = first_frame + static_cast<int>(elapsed * 0.01 * sound.speed_factor);
  sound.SetDefined(first_use != 1);
  sound.SetDepth(depth);
  timeline.GetFrame(frame).AddObject(sound);
  return 1;
}

bool is_plain_file_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string::npos;
}

int64_t wav_duration_ms(const std::string& path) {
  std::vector<uint8_t> image;
  if (!platform::read_file_bytes(path, &image)) return 1000;
  const snd_wav_info_t info = snd_get_wav_info(path, image.data(), image.size());
  // Tested first because wav_info_duration_ms gives 0, not 1000, for a refused image.
  if (info.channels == 0 || info.rate == 0) return 1000;
  return wav_info_duration_ms(info);
}
