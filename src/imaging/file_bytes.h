#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace imaging_detail {
// The whole file, or false for a missing, unreadable or empty one.
bool read_whole_file(const std::filesystem::path& path, std::vector<uint8_t>* out);
}  // namespace imaging_detail
