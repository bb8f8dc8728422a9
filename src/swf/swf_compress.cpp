/*
 * Turns uncompressed movies of version 6 or later into the compressed form: an 8-byte plain
 * header, then everything after it as one zlib stream. One path loads a whole file, compresses it
 * in memory and replaces the destination through a temporary file. The other deflates a stream
 * piece by piece straight into an open file and can be cancelled, so a result other than kWritten
 * may leave partial output there.
 */
#include "swf/swf_compress.h"

#include <zlib.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/safe_file.h"
#include "swf/swf_stream.h"

namespace {
bool BuildCws(const std::vector<uint8_t>& fws, std::vector<uint8_t>& cws) {
  const size_t n = fws.size();
  // The length test comes first because it guards the header reads and keeps n - 8 from wrapping
  // around.
  if (n < 8 || fws[0] != 'F' || fws[1] != 'W' || fws[2] != 'S' || fws[3] < 6) return false;
  uLongf size = compressBound(static_cast<uLong>(n - 8));
  cws.assign(8 + size, 0);
  if (compress2(cws.data() + 8, &size, fws.data() + 8, static_cast<uLong>(n - 8), 9) != Z_OK) return false;
  cws.resize(8 + size);
  cws[0] = 'C';
  cws[1] = 'W';
  cws[2] = 'S';
  cws[3] = fws[3];
  // The length is that of the uncompressed movie with its header, low byte first: 1000 bytes give
  // E8 03 00 00.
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

CwsWrite WriteCwsTo(const SwfStream& stream, std::FILE* file, std::string* why,
                    const std::function<bool()>& cancelled) {
  const std::vector<uint8_t>& own = stream.OwnBytes();
  if (own.size() < 8 || own[0] != 'F' || own[1] != 'W' || own[2] != 'S' || own[3] < 6) {
    *why = "only movies of version 6 or later can be compressed";
    return CwsWrite::kNotCompressible;
  }
  // The length bytes are copied from the stream, so they must be final before this call.
  const uint8_t header[8] = {'C', 'W', 'S', own[3], own[4], own[5], own[6], own[7]};
  if (std::fwrite(header, 1, sizeof header, file) != sizeof header) return CwsWrite::kWriteFailed;

  z_stream z{};
  if (deflateInit(&z, 9) != Z_OK) {
    *why = "the compressor could not be started";
    return CwsWrite::kNotCompressible;
  }
  std::vector<uint8_t> out(1 << 18);
  CwsWrite result = CwsWrite::kWritten;
  // Deflates what is in z.next_in and writes what comes out; false on a failure.
  auto pump = [&](int flush) {
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      const int status = deflate(&z, flush);
      // Z_BUF_ERROR is not a failure: if the output exactly filled the buffer, the next call may
      // find nothing to do, and the loop then ends.
      if (status == Z_STREAM_ERROR) {
        *why = "the compressor failed";
        result = CwsWrite::kNotCompressible;
        return false;
      }
      const size_t n = out.size() - z.avail_out;
      if (n > 0 && std::fwrite(out.data(), 1, n, file) != n) {
        result = CwsWrite::kWriteFailed;
        return false;
      }
      if (status == Z_STREAM_END) return true;
    } while (z.avail_out == 0 || z.avail_in > 0);
    return true;
  };
  size_t skip = 8;  // the header, written above
  bool ok = stream.ForEachPiece([&](const uint8_t* p, size_t n) {
    // The header may span pieces: if the first has 5 bytes, all 5 are dropped and 3 more from the
    // next.
    const size_t drop = std::min(skip, n);
    skip -= drop;
    p += drop;
    n -= drop;
    while (n > 0) {
      // Pieces of a few megabytes: a cancel is seen within a fraction of a second.
      if (cancelled && cancelled()) {
        result = CwsWrite::kCancelled;
        return false;
      }
      const size_t part = std::min<size_t>(n, 4u << 20);
      z.next_in = const_cast<Bytef*>(p);
      z.avail_in = static_cast<uInt>(part);
      if (!pump(Z_NO_FLUSH)) return false;
      p += part;
      n -= part;
    }
    return true;
  });
  if (ok) {
    // No input is left, but deflate still holds buffered data; Z_FINISH drains it and ends the
    // zlib stream.
    z.next_in = nullptr;
    z.avail_in = 0;
    ok = pump(Z_FINISH);
  }
  // Failures and cancels inside the lambdas come back through ok, so the deflate state is released
  // on those paths too.
  deflateEnd(&z);
  return ok ? CwsWrite::kWritten : result;
}
