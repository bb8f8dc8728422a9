#pragma once
// Reads members of ZIP archives (PKWARE application note): the central
// directory, and one member at a time, stored or deflated. Everything read
// is checked against what the archive says and against the file's end, so a
// damaged or hostile archive gives a refusal, never a larger buffer than
// declared.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ZipMember {
  std::string name;            // as stored, '/' separated
  uint32_t header_offset = 0;  // of the local file header
  uint32_t compressed_size = 0;
  uint32_t size = 0;  // uncompressed
  uint32_t crc32 = 0;
  uint16_t method = 0;  // 0 stored, 8 deflated
  uint16_t flags = 0;
};

// Compression can shrink data at most this much (deflate's limit is about
// 1032:1); a member declaring more is refused before anything is allocated.
constexpr uint64_t kZipMaxRatio = 1100;
// The largest member the reader decodes.
constexpr uint32_t kZipMaxMemberSize = 1u << 30;

// The central directory's file members (folders and names that could leave
// the archive's tree, such as "../x" or "/etc/x", are left out). Nullopt
// when the archive is not a readable ZIP file; error says why.
std::optional<std::vector<ZipMember>> ReadZipDirectory(const std::filesystem::path& archive,
                                                       std::string* error = nullptr);
// The same over an open archive (its position is not kept).
std::optional<std::vector<ZipMember>> ReadZipDirectory(std::FILE* archive, std::string* error = nullptr);

// True for a name that stays inside the folder it is joined to: relative,
// no ".." part, no drive, '/' or '\' as separators.
bool IsSafeMemberName(std::string_view name);

// Decodes the member whose local file header the archive stands at. The
// central directory's record of the member (when known) is checked against
// the local header and gives the sizes of members written with data
// descriptors. Nullopt for encrypted members, methods other than stored and
// deflated, sizes past the file's end, data longer or shorter than declared
// and a wrong CRC; error says why. Re-entrant.
std::optional<std::vector<uint8_t>> ZipMemberReader(std::FILE* archive, const ZipMember* central = nullptr,
                                                    std::string* error = nullptr);
