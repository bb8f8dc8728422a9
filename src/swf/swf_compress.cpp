#include "swf/swf_compress.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/safe_file.h"

namespace {
bool BuildCws(const std::vector<uint8_t>& fws, std::vector<uint8_t>& cws) {
  const size_t n = fws.size();
  if (n < 8 || fws[0] != 'F' || fws[1] != 'W' || fws[2] != 'S' || fws[3] < 6) return false;
  uLongf size = compressBound(static_cast<uLong>(n - 8));
  cws.assign(8 + size, 0);
  if (compress2(cws.data() + 8, &size, fws.data() + 8, static_cast<uLong>(n - 8), 9) != Z_OK) return false;
  cws.resize(8 + size);
  cws[0] = 'C';
  cws[1] = 'W';
  cws[2] = 'S';
  cws[3] = fws[3];
  for (int i = 0; i < 4; ++i) cws[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(n) >> (8 * i));
  return true;
}
}  // namespace

bool CompressSwfFileTo(const std::filesystem::path& destination, const std::filesystem::path& source) {
  std::vector<uint8_t> fws, cws;
  if (!platform::read_file_bytes(source, &fws) || !BuildCws(fws, cws)) return false;
  // Through a temporary file, so a failed write never leaves half a movie.
  platform::SafeFileWriter out;
  if (!out.open(destination)) return false;
  if (std::fwrite(cws.data(), 1, cws.size(), out.file()) != cws.size()) {
    out.abandon();
    return false;
  }
  return out.commit();
}

bool CompressSwfFile(const std::filesystem::path& path) {
  if (path.empty() || path.native().size() <= 2) return false;
  // The temporary file is a fresh one beside the movie, renamed over it
  // only when complete: no other file is touched.
  return CompressSwfFileTo(path, path);
}
