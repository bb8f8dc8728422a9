#pragma once
// Parsing of RIFF WAVE images and the sound-file edits that splitting a
// movie, cutting a time span out of it and joining merged narration need:
// a file cut in two at a time, a copy with a span removed, two files joined.
//
// Every edit writes a new file beside the old one and never touches the old
// file: a file is replaced only after the new one was written completely
// (temporary file, sync, rename). Offsets are kept to whole sample frames
// (all channels), so left and right never swap.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/wav_info.h"

// Milliseconds of sound the parsed image holds (64-bit, truncated); 0 for a
// refused one.
int64_t wav_info_duration_ms(const snd_wav_info_t& info);

// The writers. Each makes a canonical PCM file (44-byte header, no cue or
// list chunks) from a parsed image and writes it safely; false when nothing
// was written.
// The head (tail false: samples before split_samples) or the tail (the rest).
bool snd_write_wav_part(const std::filesystem::path& path, const snd_wav_info_t& info,
                        const std::vector<uint8_t>& image, int64_t split_samples, bool tail);
// A copy without [start_ms, start_ms + length_ms); false (nothing written)
// when the start lies beyond the data.
bool snd_write_wav_without_range(const std::filesystem::path& path, const snd_wav_info_t& info,
                                 const std::vector<uint8_t>& image, uint32_t start_ms, uint32_t length_ms);
// The first sound up to offset_ms (padded with silence when it is shorter),
// then all of the second.
bool snd_write_wav_joined(const std::filesystem::path& path, const snd_wav_info_t& info1,
                          const snd_wav_info_t& info2, const std::vector<uint8_t>& image1,
                          const std::vector<uint8_t>& image2, uint32_t offset_ms);

// A name for a new file in `folder` made from `name` by putting `letter`
// before the extension ("a.wav" + 'o' = "ao.wav"); when that file exists, a
// number follows the letter ("ao1.wav", ...), so no other file is overwritten.
std::string derived_wav_name(const std::filesystem::path& folder, const std::string& name, const std::string& letter);

// Splits the sound file at `path` (a full path), whose sound starts at
// start_ms, at split_ms into a head file (letter o) and a tail file (letter
// v) beside it. On success `path` becomes the head file's name and the
// result is the tail file's name (names only); an empty result means nothing
// was done (split not after the start, beyond the sound's end, a missing or
// unreadable file).
std::string split_wav_file(std::string& path, uint32_t start_ms, uint32_t split_ms);

// Writes a copy of the file at `path` without [start_ms, start_ms +
// length_ms) beside it (letter v); returns the new file's duration in ms
// and its name through new_name, or -1 when nothing usable was written.
int64_t cut_wav_range(const std::string& path, uint32_t start_ms, uint32_t length_ms,
                      std::string* new_name = nullptr);
