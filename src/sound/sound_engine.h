#pragma once
// The sound playback engine: a small software mixer that plays WAV files
// through the wave-out device. It keeps a table of known sounds by file
// name, converts each sound once to the output rate, mixes up to 32 playing
// channels into a ring a fixed time ahead of the device, and queues up to
// 128 play requests that start at a given time. The preview, the sound rows
// and the sound dialogs play through it.
//
// The main frame starts it once (snd_init, with snd_read_settings) and
// stops it when it is destroyed (snd_shutdown). Without a usable sound
// device the engine runs on a silent output that keeps time by the clock,
// so sounds still load, start and end. Every other entry point does
// nothing while the engine is stopped.
//
// Every function is thread-safe: one recursive engine lock serialises them.
// End callbacks run on the thread that called snd_update, inside that lock;
// they may call the engine (snd_update excepted: it then does nothing) but
// must not wait for a thread that calls it, and must not call snd_init,
// snd_restart or snd_shutdown (which then do nothing).
//
// Parsing and writing of WAV images are items/sound_file_cut.h's
// (snd_get_wav_info and the three writers).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "items/sound_file_cut.h"
#include "platform/audio/wave_out.h"
#include "sound/vec3.h"

namespace platform {
class Profile;
}

// A loaded sound at the output rate.
struct snd_sample_cache_t {
  int length = 0;          // samples, all channels counted (a whole number of frames)
  int start_position = -1; // the file's cue point at the output rate, or -1; the last snd_play_sound's offset
  int rate = 0;            // the output rate
  int width = 0;           // bytes per sample: 1 or 2
  int stereo = 0;          // 0 after conversion
  int channels = 0;        // 1 or 2, interleaved
  int16_t min_sample = 0;  // of samples taken 120 times a second
  int16_t max_sample = 0;
  std::vector<int8_t> samples8;    // width 1: signed 8-bit
  std::vector<int16_t> samples16;  // width 2: signed 16-bit
  // Sample i (all channels counted) at its own width.
  int sample(int i) const { return width == 1 ? samples8[static_cast<size_t>(i)] : samples16[static_cast<size_t>(i)]; }
};

// An entry of the table of known sounds, or a private copy of one.
struct sfx_t {
  std::string name;       // the path the sound is known by; empty marks a free entry
  int registration = 0;   // the engine's registration counter at the last lookup
  std::unique_ptr<snd_sample_cache_t> samples;  // null until loaded
  std::string true_name;  // a path to load from instead of the name, or empty
  // The file as it was loaded, so that a file written again is loaded again.
  bool on_disk = false;
  uint64_t file_size = 0;
  int64_t file_time = 0;
};

// Called with code 0 to ask for the current origin of a sound whose request
// had none, and with code 1 once when the sound has finished.
using snd_end_callback_t = std::function<void(int code, int entity, vec3* origin)>;

struct snd_play_request_t;  // the engine's own; callers only compare it with null

// The settings of section "config" (clamped where they are used).
struct snd_settings_t {
  int volume = 100;     // "s_volume": percent, 0..100
  int khz = 22;         // "s_khz": 44 -> 44100 Hz, 22 -> 22050 Hz, else 11025 Hz
  int load_as_8bit = 0; // "s_loadas8bit"
  int mix_ahead = 20;   // "s_mixahead": hundredths of a second
  int show = 0;         // "s_show": log requests and channels
  int test_sound = 0;   // "s_testsound": a test tone instead of the mix
  int primary = 0;      // "s_primary": read, not used
};
snd_settings_t snd_read_settings(const platform::Profile& profile);
// The output rate "s_khz" asks for.
int snd_output_rate(int khz);

// Starts the engine (true when it runs); at most once until snd_shutdown.
bool snd_init(const snd_settings_t& settings = {});
// Stops it: the device closed, every sound and request dropped.
void snd_shutdown();
// Closes the device and opens it again (before a preview plays).
void snd_restart();

enum class snd_output_kind { off, device, null_output };
snd_output_kind snd_current_output();
// Frames mixed since the engine started; inside an end callback, the frame
// at which that sound ended.
int64_t snd_mix_time();

// The entry for a name; with create, a new entry when there is none. Null
// for a null, empty or too long (255 characters or more) name, a full table
// or a stopped engine.
sfx_t* snd_find_name(const char* name, bool create);
// Finds or adds the entry and loads its samples at once.
sfx_t* snd_register_sound(const char* path);
// The entry's samples, loading them when missing or when the file changed
// since. Null when the file cannot be loaded or played. The pointer stays
// valid until the entry is loaded again or the engine stops; keep a copy
// (snd_copy_sound) to hold on to the samples.
snd_sample_cache_t* snd_load_sound(sfx_t* sfx);
// Loads the file again (after it was replaced); channels playing the old
// samples stop first.
void snd_reload_sound(sfx_t* sfx);

// Plays a WAV file once: volume 0..1, from offset seconds into it, after
// delay seconds; the callback (or none) hears of its end.
void snd_play_sound(const char* path, float volume, float offset, float delay, snd_end_callback_t callback);
snd_play_request_t* snd_start_sound(const vec3* origin, int entity, int entchannel, sfx_t* sfx,
                                    snd_end_callback_t callback, float volume, float attenuation, float delay);
// Every request and channel dropped, the output silenced.
void snd_stop_all_sounds();
// Respatialises the channels and mixes ahead; called repeatedly while
// sounds play.
void snd_update(const vec3& origin, const vec3& forward, const vec3& right, const vec3& up);

// A private copy of an entry and its samples (null for null); freed with
// snd_free_sound_copy.
sfx_t* snd_copy_sound(const sfx_t* sfx);
void snd_free_sound_copy(sfx_t* copy);

// How the engine opens the sound device; tests put their own in. Null
// restores the ALSA device "default".
using snd_output_opener_t = std::function<std::unique_ptr<platform::audio::WaveOut>(
    uint32_t rate, platform::audio::WaveOut::OpenResult* result, std::string* error)>;
void snd_set_output_opener(snd_output_opener_t opener);

// How far the mix runs ahead of what the output plays now, in seconds: a
// sound started now without a delay is heard this much later. 0 while the
// engine is stopped.
double snd_output_lead();
