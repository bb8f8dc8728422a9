/*
 * Loads the tags of a ready-made control bar so they can be copied into a movie. The constructor
 * does all the reading and counting, and Write only hands the stored bytes on, so a file that
 * could not be read leaves an empty tag with no shown frames.
 */
#include "swf/playbar.h"

#include <cstdio>
#include <vector>

#include "platform/app_folder.h"

int PlayBarHeight(int kind) { return kind >= 1 && kind <= PlayBarKindCount ? 25 : 0; }

int PlayBarFirstDepth(int kind) { return kind >= 1 && kind <= PlayBarKindCount ? 64 : 0; }

std::string PlayBarFileName(int kind) {
  return kind >= 1 && kind <= PlayBarKindCount ? "playbar" + std::to_string(kind) + ".swf" : "";
}

namespace {

// The ShowFrame tags (code 1) among whole tag records; a record running
// past the end ends the count.
int count_show_frames(const std::vector<uint8_t>& tags) {
  int count = 0;
  size_t at = 0;
  while (at + 2 <= tags.size()) {
    const uint16_t head = uint16_t(tags[at] | tags[at + 1] << 8);
    // The low 6 bits hold the length and the upper 10 the code, so the bytes 40 00 are code 1 with
    // length 0. A length of 0x3F means that the real one follows in 4 bytes.
    uint64_t length = head & 0x3F;
    at += 2;
    if (length == 0x3F) {
      if (at + 4 > tags.size()) break;
      length = uint64_t(tags[at]) | uint64_t(tags[at + 1]) << 8 | uint64_t(tags[at + 2]) << 16 |
               uint64_t(tags[at + 3]) << 24;
      at += 4;
    }
    if (length > tags.size() - at) break;
    count += (head >> 6) == 1;
    at += size_t(length);
  }
  return count;
}

}  // namespace

SwfPlayBarTag::SwfPlayBarTag(int32_t width, int32_t height, int kind) : width_(width), height_(height), kind_(kind) {
  // Comes before the early returns, so the ids are taken even when no file is found.
  for (int i = 0; i < 256; ++i) NextCharacterId();
  const std::string name = PlayBarFileName(kind_);
  if (name.empty()) return;
  const auto path = platform::find_data_file(name);
  if (path.empty()) return;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long length = std::ftell(f);
    // The lower bound keeps the unsigned subtraction below from wrapping and also rejects the -1
    // of a failed ftell. A file of 100 bytes gives 70 bytes of tags.
    if (length > static_cast<long>(kPlayBarCopyStart + kPlayBarTrailer) && length < (1L << 30)) {
      tags_.resize(static_cast<size_t>(length) - kPlayBarCopyStart - kPlayBarTrailer);
      if (std::fseek(f, kPlayBarCopyStart, SEEK_SET) != 0 || std::fread(tags_.data(), 1, tags_.size(), f) != tags_.size())
        tags_.clear();
    }
  }
  std::fclose(f);
  shown_frames_ = count_show_frames(tags_);
}

void SwfPlayBarTag::Write(SwfStream& stream) { stream.WriteBytes(tags_.data(), tags_.size()); }
