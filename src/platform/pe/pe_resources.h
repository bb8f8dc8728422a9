#pragma once
// The resources of a Windows program file (PE32 or PE32+): reading the
// resource tree, and adding or replacing one resource while every other one
// stays. The new tree goes into a section of its own at the end of the
// image; the section table, the image sizes, the resource data directory
// and the checksum are brought up to date. Images that are signed (a
// certificate table) or carry bytes after their last section are refused:
// both would be broken by a changed image.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::pe {

// A resource type or name: a number, or (when `name` is not empty) a
// string, as the resource tree stores it (UTF-16).
struct ResourceKey {
  uint16_t id = 0;
  std::u16string name;

  static ResourceKey Id(uint16_t id) { return ResourceKey{id, {}}; }
  static ResourceKey Name(std::u16string name) { return ResourceKey{0, std::move(name)}; }
  bool is_name() const { return !name.empty(); }
  bool operator==(const ResourceKey& o) const { return id == o.id && name == o.name; }
};

struct Resource {
  ResourceKey type;
  ResourceKey name;
  uint16_t language = 0;
  uint32_t code_page = 0;
  std::vector<uint8_t> data;
};

// Every resource of the image, in tree order; an image without resources
// gives an empty list. False, with a reason, for a malformed image or tree.
bool read_resources(const std::vector<uint8_t>& image, std::vector<Resource>* out, std::string* error);

// Adds the resource, or replaces the one of the same type, name and
// language; the image is changed only on success. False, with a reason,
// for an image that cannot be updated.
bool update_resource(std::vector<uint8_t>* image, const Resource& resource, std::string* error);

// The image checksum as the loader computes it, and the one stored in the
// optional header (false for a file that is no PE image).
uint32_t compute_checksum(const std::vector<uint8_t>& image, size_t checksum_offset);
bool stored_checksum(const std::vector<uint8_t>& image, uint32_t* stored, uint32_t* computed);

}  // namespace platform::pe
