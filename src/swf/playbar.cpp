#include "swf/playbar.h"

#include <cstdio>
#include <vector>

#include "platform/app_folder.h"

int PlayBarHeight(int kind) { return kind >= 1 && kind <= PlayBarKindCount ? 25 : 0; }

int PlayBarFirstDepth(int kind) { return kind >= 1 && kind <= PlayBarKindCount ? 64 : 0; }

std::string PlayBarFileName(int kind) {
  return kind >= 1 && kind <= PlayBarKindCount ? "playbar" + std::to_string(kind) + ".swf" : "";
}

SwfPlayBarTag::SwfPlayBarTag(int32_t width, int32_t height, int kind) : width_(width), height_(height), kind_(kind) {
  for (int i = 0; i < 256; ++i) NextCharacterId();
}

void SwfPlayBarTag::Write(SwfStream& stream) {
  const std::string name = PlayBarFileName(kind_);
  if (name.empty()) return;
  const auto path = platform::find_data_file(name);
  if (path.empty()) return;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  std::vector<uint8_t> bytes;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long length = std::ftell(f);
    if (length > static_cast<long>(kPlayBarCopyStart + kPlayBarTrailer) && length < (1L << 30)) {
      bytes.resize(static_cast<size_t>(length) - kPlayBarCopyStart - kPlayBarTrailer);
      if (std::fseek(f, kPlayBarCopyStart, SEEK_SET) != 0 ||
          std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        bytes.clear();
    }
  }
  std::fclose(f);
  stream.WriteBytes(bytes.data(), bytes.size());
}
