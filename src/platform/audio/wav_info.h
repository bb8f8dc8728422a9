#pragma once
// The program's reading of a WAV image, as the sound engine, the sound-file
// edits and the movie's MP3 encoding all take it: the first "fmt " and the
// first "data" chunk, whatever other chunks (LIST, cue, fact ...) lie around
// them, and a format chunk of any size from 16 bytes on. The samples are then
// decoded by the one WAV reader (libsndfile).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the parser found; all zeros for an image it refuses.
struct snd_wav_info_t {
  int rate = 0;
  int width = 0;        // bytes per sample
  int channels = 0;
  int loop_start = -1;  // -1 without a cue point
  int samples = 0;      // data bytes / width, all channels counted
  int data_offset = 0;  // bytes from the start of the image to the first sample
};

// Parses a WAV image; refusals are logged with `name` (the caller's context).
// The samples never reach past the image, whatever the chunks claim.
snd_wav_info_t snd_get_wav_info(const std::string& name, const uint8_t* image, size_t size);

// The samples the parser found in `image`, decoded to interleaved 16-bit
// (8, 16, 24 or 32-bit PCM); false when there are none or they cannot be
// decoded.
bool snd_decode_wav_samples(const snd_wav_info_t& info, const uint8_t* image, size_t size,
                            std::vector<int16_t>* samples);
