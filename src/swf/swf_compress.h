#pragma once
// The zlib-compressed "CWS" form of a finished "FWS" movie.
#include <filesystem>

// Compresses the file in place; false (the FWS file left as it was) when it
// could not.
bool CompressSwfFile(const std::filesystem::path& path);
// Writes the CWS form of the FWS file at source to destination.
bool CompressSwfFileTo(const std::filesystem::path& destination, const std::filesystem::path& source);
