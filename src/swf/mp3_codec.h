#pragma once
// MP3 encoding of sounds for movies and decoding of imported MP3 files,
// through the LAME library, and reading the SWF sound fields of an MP3.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "swf/swf_sound.h"

// Sound quality of a movie: 0 high (an average of 128 kbit/s, high-quality
// encoding), 1 low (16 kbit/s mono at 11.025 kHz).
enum Mp3Quality : int { kMp3QualityHigh = 0, kMp3QualityLow = 1 };

// PCM input: interleaved samples of 8 (unsigned) or 16 bits, 1 or 2 channels.
struct PcmSound {
  const uint8_t* data = nullptr;
  uint32_t frames = 0;
  uint16_t channels = 1;
  uint32_t rate = 44100;
  uint16_t bits = 16;
};

// Asked between pieces of a long encoding; true stops it (nothing is left).
using Mp3Cancelled = std::function<bool()>;

// Encodes to mp3Path (through a temporary file, so a failed encoding leaves
// nothing behind); false when LAME refused the settings, failed or was
// cancelled.
bool EncodePcmToMp3(const PcmSound& pcm, const std::filesystem::path& mp3Path, int quality,
                    const Mp3Cancelled& cancelled = {});

// Encodes the WAV file next to a sound and describes the result in fields.
// Any PCM WAV file the editor plays is read (other chunks around "fmt " and
// "data", a longer format chunk, 8 to 32-bit samples).
// True when the WAV file exists and was encoded. Without the WAV file the
// fields come from an MP3 already at mp3Path. A failed encoding removes the
// MP3 there, so that an old one is never taken for the new sound; quality
// values other than 0 and 1 encode nothing and leave the MP3 as it is.
bool EncodeWavToMp3(SwfSoundFields& fields, const std::filesystem::path& wavPath,
                    const std::filesystem::path& mp3Path, int quality, const Mp3Cancelled& cancelled = {});

// Fills the fields from an MP3 file; unchanged when it cannot be read or
// holds no frame.
void ReadMp3Info(const std::filesystem::path& mp3Path, SwfSoundFields& fields);
// Samples (per channel) of the whole frames in a buffer of MPEG audio.
int CountMp3Samples(size_t length, const uint8_t* bytes);

// Decodes an MP3 file into a WAV file: 1 when written, 0 when the MP3 could
// not be decoded (no WAV is left then).
int DecodeMp3ToWav(const std::filesystem::path& mp3Path, const std::filesystem::path& wavPath);
