#pragma once
// The zlib-compressed "CWS" form of a finished "FWS" movie.
#include <cstdio>
#include <functional>
#include <filesystem>
#include <string>

class SwfStream;

// Compresses the file in place; false (the FWS file left as it was) when it
// could not.
bool CompressSwfFile(const std::filesystem::path& path);
// Writes the CWS form of the FWS file at source to destination.
bool CompressSwfFileTo(const std::filesystem::path& destination, const std::filesystem::path& source);

// Writes the CWS form of the FWS movie a stream holds to a file, deflating
// as it goes (the movie is never held twice).
enum class CwsWrite {
  kWritten,
  kNotCompressible,  // the stream is no FWS movie of version 6 or later, or zlib failed; why says why
  kWriteFailed,      // the file write failed: errno says why
  kCancelled,        // cancelled asked to stop between two pieces
};
CwsWrite WriteCwsTo(const SwfStream& stream, std::FILE* file, std::string* why,
                    const std::function<bool()>& cancelled = {});
