/*
 * Reads the resource tree of a PE image held in memory and writes it back with one resource
 * replaced or added. parse_image turns the headers into file offsets, and the later steps rely on
 * the ranges it has checked. TreeReader flattens the tree into a list of Resource values;
 * update_resource changes that list, build_tree lays out a whole new tree from it, and the result
 * goes to the end of the file, over the old last section or as a new one. The header fields are
 * patched once the tree is placed, the checksum last because it covers the others.
 */
#include "platform/pe/pe_resources.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/le_bytes.h"

namespace platform::pe {

namespace {

constexpr uint32_t kScnInitializedData = 0x00000040;
constexpr uint32_t kScnMemRead = 0x40000000;
constexpr size_t kSectionHeaderSize = 40;
constexpr uint32_t kHighBit = 0x80000000u;
// A tree never holds more; more means entries pointing at each other.
constexpr size_t kMaxResources = 65536;
// Nor more directory entries on its three levels than that for each level:
// many entries sharing a directory would otherwise be walked over and over
// (entries squared) even when they lead to no resource.
constexpr size_t kMaxEntries = 3 * kMaxResources;

// Both writers overwrite bytes in place and never grow the buffer, so the caller must have sized
// it first.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Rounds v up to a multiple of a, which must not be zero: 0x1234 with 0x200 gives 0x1433 / 0x200 *
// 0x200 = 0x1400.
uint32_t align_up(uint64_t v, uint32_t a) { return static_cast<uint32_t>((v + a - 1) / a * a); }

struct Section {
  size_t header = 0;  // offset of its header in the image
  uint32_t virtual_size = 0, virtual_address = 0, raw_size = 0, raw_pointer = 0;
  std::string name;
};

// Holds offsets rather than pointers, so that positions found in the input still address the same
// header fields in update_resource's output buffer.
struct Image {
  bool plus = false;
  size_t coff = 0;            // COFF header
  size_t optional = 0;        // optional header
  size_t optional_size = 0;
  size_t directories = 0;     // data directory array
  uint32_t directory_count = 0;
  size_t section_table = 0;
  uint32_t file_alignment = 0, section_alignment = 0, headers_size = 0;
  std::vector<Section> sections;
  uint64_t raw_end = 0;  // end of the last section's bytes in the file

  // These three fields lie at the same distance in PE32 and PE32+, so `plus` need not be
  // consulted.
  size_t checksum_offset() const { return optional + 64; }
  size_t size_of_image_offset() const { return optional + 56; }
  size_t initialized_data_offset() const { return optional + 8; }
  size_t directory(int i) const { return directories + 8 * static_cast<size_t>(i); }
};

bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

bool parse_image(const std::vector<uint8_t>& b, Image* im, std::string* error) {
  const size_t n = b.size();
  if (n < 64 || b[0] != 'M' || b[1] != 'Z') return fail(error, "not a Windows program file");
  const uint32_t pe = le32(&b[0x3C]);
  // The subtraction is reached only when pe <= n, so it cannot wrap. The 24 bytes are the 4-byte
  // signature and the 20-byte COFF header, which makes the COFF reads below valid.
  if (pe > n || n - pe < 24 || std::memcmp(&b[pe], "PE\0\0", 4) != 0) return fail(error, "not a Windows program file");
  im->coff = pe + 4;
  const uint16_t section_count = le16(&b[im->coff + 2]);
  im->optional_size = le16(&b[im->coff + 16]);
  im->optional = im->coff + 20;
  if (im->optional_size < 2 || n - im->optional < im->optional_size) return fail(error, "truncated optional header");
  const uint16_t magic = le16(&b[im->optional]);
  if (magic == 0x10B) im->plus = false;
  else if (magic == 0x20B) im->plus = true;
  else return fail(error, "unknown optional header");
  // The fixed fields before the data directories take 96 bytes in PE32 and 112 in PE32+; the last
  // four of them hold the directory count.
  const size_t dir_base = im->plus ? 112 : 96;
  if (im->optional_size < dir_base) return fail(error, "truncated optional header");
  im->directories = im->optional + dir_base;
  const uint32_t declared = le32(&b[im->optional + dir_base - 4]);
  // The declared count is cut to the entries the optional header has room for: 240 bytes in PE32+
  // leave (240 - 112) / 8 = 16. At least three are needed because the resource entry has index 2.
  im->directory_count = std::min<uint32_t>(declared, static_cast<uint32_t>((im->optional_size - dir_base) / 8));
  if (im->directory_count < 3) return fail(error, "the image has no resource directory entry");
  im->section_alignment = le32(&b[im->optional + 32]);
  im->file_alignment = le32(&b[im->optional + 36]);
  im->headers_size = le32(&b[im->optional + 60]);
  // Clearing the lowest set bit leaves zero only for a power of two: 0x200 & 0x1FF is 0. Refusing
  // zero also keeps align_up from dividing by it.
  auto pow2 = [](uint32_t v) { return v != 0 && (v & (v - 1)) == 0; };
  if (!pow2(im->file_alignment) || !pow2(im->section_alignment) || im->file_alignment > 0x10000 ||
      im->section_alignment < im->file_alignment)
    return fail(error, "bad alignment");
  im->section_table = im->optional + im->optional_size;
  if (section_count == 0 || (n - im->section_table) / kSectionHeaderSize < section_count)
    return fail(error, "truncated section table");
  // Starts from the end of the headers, so the value holds even when no section has bytes in the
  // file. update_resource compares it with the file size to detect trailing data.
  im->raw_end = std::max<uint64_t>(im->headers_size, im->section_table + kSectionHeaderSize * section_count);
  for (uint16_t i = 0; i < section_count; ++i) {
    Section s;
    s.header = im->section_table + kSectionHeaderSize * i;
    // A name of exactly eight characters has no terminator, hence the bounded length.
    s.name.assign(reinterpret_cast<const char*>(&b[s.header]), strnlen(reinterpret_cast<const char*>(&b[s.header]), 8));
    s.virtual_size = le32(&b[s.header + 8]);
    s.virtual_address = le32(&b[s.header + 12]);
    s.raw_size = le32(&b[s.header + 16]);
    s.raw_pointer = le32(&b[s.header + 20]);
    // A section with no file bytes may carry any raw pointer; it is not checked here and must not
    // be used later.
    if (s.raw_size != 0) {
      if (static_cast<uint64_t>(s.raw_pointer) + s.raw_size > n) return fail(error, "a section lies past the end of the file");
      im->raw_end = std::max<uint64_t>(im->raw_end, static_cast<uint64_t>(s.raw_pointer) + s.raw_size);
    }
    im->sections.push_back(s);
  }
  if (im->raw_end > n) return fail(error, "truncated headers");
  return true;
}

// The file offset of `size` bytes at `rva`, all inside one section's bytes.
bool rva_to_offset(const Image& im, uint64_t rva, uint64_t size, size_t* offset) {
  for (const Section& s : im.sections) {
    if (rva < s.virtual_address) continue;
    const uint64_t rel = rva - s.virtual_address;
    // A section extends over the larger of its two sizes, but only its raw bytes can be read. With
    // a raw size of 0x200 and a virtual size of 0x1000, relative address 0x300 belongs to the
    // section, yet the lookup fails below because the file holds nothing for it.
    if (rel >= std::max(s.virtual_size, s.raw_size)) continue;
    if (rel + size > s.raw_size) return false;
    *offset = static_cast<size_t>(s.raw_pointer + rel);
    return true;
  }
  return false;
}

// Walks the type, name and language levels recursively and emits one Resource per data entry. The
// limits on entries and bytes run over the whole walk rather than per directory, so directories
// reached more than once count each time. The image and its parsed headers are held by reference
// and must outlive the reader.
class TreeReader {
 public:
  TreeReader(const std::vector<uint8_t>& b, const Image& im, uint32_t root) : b_(b), im_(im), root_(root) {}

  bool read(std::vector<Resource>* out, std::string* error) {
    total_ = 0;
    entries_ = 0;
    return directory(0, 0, Resource{}, out, error);
  }

 private:
  // Directory, string and data-entry positions count from the tree's root, unlike the data itself,
  // which a data entry locates by image address.
  bool at(uint32_t rel, uint32_t size, size_t* off) const {
    return rva_to_offset(im_, static_cast<uint64_t>(root_) + rel, size, off);
  }

  // With the high bit set, the other 31 bits locate a length-prefixed UTF-16 string: 0x80000120
  // means the string 0x120 bytes into the tree. Otherwise the low 16 bits are the number. An empty
  // name is refused.
  bool key(uint32_t field, ResourceKey* k) const {
    if (!(field & kHighBit)) {
      *k = ResourceKey::Id(static_cast<uint16_t>(field));
      return true;
    }
    size_t off;
    if (!at(field & ~kHighBit, 2, &off)) return false;
    const uint16_t len = le16(&b_[off]);
    if (len == 0 || !at((field & ~kHighBit) + 2, 2u * len, &off)) return false;
    std::u16string s(len, u'\0');
    for (uint16_t i = 0; i < len; ++i) s[i] = static_cast<char16_t>(le16(&b_[off + 2 * i]));
    *k = ResourceKey::Name(std::move(s));
    return true;
  }

  bool directory(uint32_t rel, int level, Resource path, std::vector<Resource>* out, std::string* error) {
    size_t off;
    if (!at(rel, 16, &off)) return fail(error, "malformed resource tree");
    // Named and numbered entries are counted separately but stored as one array. The sum is at
    // most 131070, so 8 * count fits in 32 bits.
    const uint32_t count = static_cast<uint32_t>(le16(&b_[off + 12])) + le16(&b_[off + 14]);
    size_t entries = 0;
    if (count != 0 && !at(rel + 16, 8 * count, &entries)) return fail(error, "malformed resource tree");
    entries_ += count;
    if (entries_ > kMaxEntries) return fail(error, "malformed resource tree");
    for (uint32_t i = 0; i < count; ++i) {
      const size_t e = entries + 8 * static_cast<size_t>(i);
      const uint32_t name = le32(&b_[e]);
      const uint32_t target = le32(&b_[e + 4]);
      ResourceKey k;
      if (!key(name, &k)) return fail(error, "malformed resource name");
      // path is this call's own copy, so keys set deeper down do not leak back, and each entry
      // overwrites the key of its level.
      if (level == 0) path.type = k;
      else if (level == 1) path.name = k;
      else if (k.is_name()) return fail(error, "a resource language given by name");
      else path.language = k.id;
      const bool sub = (target & kHighBit) != 0;
      if (level < 2) {
        // Only directories are accepted on the first two levels and only data on the third, so
        // recursion ends after three calls even when an entry points back at its own directory.
        if (!sub) return fail(error, "resource tree with an unusual depth");
        if (!directory(target & ~kHighBit, level + 1, path, out, error)) return false;
        continue;
      }
      if (sub) return fail(error, "resource tree with an unusual depth");
      size_t entry;
      if (!at(target, 16, &entry)) return fail(error, "malformed resource data entry");
      const uint32_t data_rva = le32(&b_[entry]);
      const uint32_t size = le32(&b_[entry + 4]);
      size_t data;
      if (size != 0 && !rva_to_offset(im_, data_rva, size, &data)) return fail(error, "resource data outside the image");
      // Entries sharing the same bytes are counted once each, so the copies made below cannot add
      // up to more than the file's own size.
      total_ += size;
      if (out->size() >= kMaxResources || total_ > b_.size()) return fail(error, "malformed resource tree");
      Resource r = path;
      r.code_page = le32(&b_[entry + 8]);
      // For an empty resource `data` was never set, and the vector simply stays empty.
      if (size != 0) r.data.assign(b_.begin() + static_cast<std::ptrdiff_t>(data),
                                   b_.begin() + static_cast<std::ptrdiff_t>(data + size));
      out->push_back(std::move(r));
    }
    return true;
  }

  const std::vector<uint8_t>& b_;
  const Image& im_;
  uint32_t root_;
  uint64_t total_ = 0;
  size_t entries_ = 0;  // directory entries walked
};

bool read_tree(const std::vector<uint8_t>& b, const Image& im, std::vector<Resource>* out, std::string* error) {
  out->clear();
  const uint32_t rva = le32(&b[im.directory(2)]);
  const uint32_t size = le32(&b[im.directory(2) + 4]);
  // An image without resources reads as an empty list, not as an error, which lets update_resource
  // add the first one.
  if (rva == 0 || size == 0) return true;
  return TreeReader(b, im, rva).read(out, error);
}

// Named entries first, by their UTF-16 units; then numbers, ascending.
bool key_less(const ResourceKey& a, const ResourceKey& b) {
  // When just one key is a name, that one sorts first: the name "ZZ" comes before number 1.
  // Directories must be written in this order because lookups may search them by halves.
  if (a.is_name() != b.is_name()) return a.is_name();
  if (a.is_name()) return a.name < b.name;
  return a.id < b.id;
}

struct KeyLess {
  bool operator()(const ResourceKey& a, const ResourceKey& b) const { return key_less(a, b); }
};

// The tree as the section holds it, for a section starting at `base_rva`.
std::vector<uint8_t> build_tree(const std::vector<Resource>& resources, uint32_t base_rva) {
  using Langs = std::map<uint16_t, const Resource*>;
  using Names = std::map<ResourceKey, Langs, KeyLess>;
  // The nested maps sort each level and merge equal keys; of two resources with the same type,
  // name and language the later one stays. The leaves point into `resources` and copy nothing.
  std::map<ResourceKey, Names, KeyLess> tree;
  for (const Resource& r : resources) tree[r.type][r.name][r.language] = &r;

  // Sizes: the directories (root, the type level, the name level), then the
  // data entries, the name strings and the data.
  size_t dirs = 16 + 8 * tree.size();
  size_t leaves = 0;
  for (auto& [t, names] : tree) {
    dirs += 16 + 8 * names.size();
    for (auto& [nm, langs] : names) {
      dirs += 16 + 8 * langs.size();
      leaves += langs.size();
    }
  }
  // Each distinct name is stored once, even if it serves as both a type and a resource name. The
  // mapped value becomes its offset within the tree.
  std::map<std::u16string, uint32_t> strings;
  for (auto& [t, names] : tree) {
    if (t.is_name()) strings[t.name] = 0;
    for (auto& [nm, langs] : names)
      if (nm.is_name()) strings[nm.name] = 0;
  }
  // For a single resource with numeric keys the three directories take 3 * (16 + 8) = 72 bytes,
  // its data entry fills 72 to 87, and the data starts at 88, already a multiple of 8.
  const size_t entries_at = dirs;
  size_t strings_at = entries_at + 16 * leaves;
  size_t pos = strings_at;
  for (auto& [s, at] : strings) {
    at = static_cast<uint32_t>(pos);
    pos += 2 + 2 * s.size();
  }
  pos = (pos + 7) & ~size_t{7};
  std::vector<uint8_t> out(pos, 0);
  size_t data_pos = pos;

  auto write_dir = [&](size_t at, size_t named, size_t ids) {
    put16(out, at + 12, static_cast<uint16_t>(named));
    put16(out, at + 14, static_cast<uint16_t>(ids));
  };
  // Usable only after the loop above has given the strings their offsets; before that, every name
  // would refer to offset 0.
  auto key_field = [&](const ResourceKey& k) { return k.is_name() ? (kHighBit | strings[k.name]) : uint32_t{k.id}; };
  auto count_named = [](const auto& m) {
    size_t c = 0;
    for (auto& kv : m)
      if (kv.first.is_name()) ++c;
    return c;
  };

  for (auto& [s, at] : strings) {
    put16(out, at, static_cast<uint16_t>(s.size()));
    for (size_t i = 0; i < s.size(); ++i) put16(out, at + 2 + 2 * i, static_cast<uint16_t>(s[i]));
  }

  // Breadth first: the root, then every type directory, then every name
  // directory; each one's place is known before its parent is written.
  size_t type_dir = 16 + 8 * tree.size();
  // With two types of one name each, the root takes 32 bytes, the type directories start at 32 and
  // 56, and the name directories at 80.
  size_t name_dir = type_dir;
  for (auto& [t, names] : tree) name_dir += 16 + 8 * names.size();
  size_t entry = entries_at;
  write_dir(0, count_named(tree), tree.size() - count_named(tree));
  size_t root_slot = 16;
  for (auto& [t, names] : tree) {
    put32(out, root_slot, key_field(t));
    // The high bit marks a subdirectory. Entries on the language level leave it clear, since they
    // lead to a data entry.
    put32(out, root_slot + 4, kHighBit | static_cast<uint32_t>(type_dir));
    root_slot += 8;
    write_dir(type_dir, count_named(names), names.size() - count_named(names));
    size_t type_slot = type_dir + 16;
    type_dir += 16 + 8 * names.size();
    for (auto& [nm, langs] : names) {
      put32(out, type_slot, key_field(nm));
      put32(out, type_slot + 4, kHighBit | static_cast<uint32_t>(name_dir));
      type_slot += 8;
      write_dir(name_dir, 0, langs.size());
      size_t name_slot = name_dir + 16;
      name_dir += 16 + 8 * langs.size();
      for (auto& [lang, r] : langs) {
        put32(out, name_slot, lang);
        put32(out, name_slot + 4, static_cast<uint32_t>(entry));
        name_slot += 8;
        // The buffer grows with each resource and may move, which is why positions are kept as
        // indices. Each block is padded to 8 bytes, while the entry records the unpadded size.
        out.resize(data_pos + ((r->data.size() + 7) & ~size_t{7}), 0);
        std::copy(r->data.begin(), r->data.end(), out.begin() + static_cast<std::ptrdiff_t>(data_pos));
        // This is the one address relative to the image instead of the tree: with base_rva 0x5000
        // and data at 88 it is 0x5058. A finished tree therefore cannot be moved to another
        // address without being rebuilt.
        put32(out, entry, base_rva + static_cast<uint32_t>(data_pos));
        put32(out, entry + 4, static_cast<uint32_t>(r->data.size()));
        put32(out, entry + 8, r->code_page);
        entry += 16;
        data_pos = out.size();
      }
    }
  }
  return out;
}

}  // namespace

uint32_t compute_checksum(const std::vector<uint8_t>& image, size_t checksum_offset) {
  uint64_t sum = 0;
  const size_t n = image.size();
  for (size_t i = 0; i < n; i += 2) {
    // The checksum field counts as zero, so the result does not depend on what is stored there.
    if (i == checksum_offset || i == checksum_offset + 2) continue;
    // An odd last byte is taken as the low half of a word whose high half is zero.
    const uint32_t word = image[i] | (i + 1 < n ? image[i + 1] << 8 : 0);
    sum += word;
    // The carry is folded back into the low 16 bits: 0xFFFF + 0x0002 = 0x10001 becomes 0x0002.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  // The file length is added after the folding, so the result can exceed 16 bits.
  return static_cast<uint32_t>(sum + n);
}

bool stored_checksum(const std::vector<uint8_t>& image, uint32_t* stored, uint32_t* computed) {
  Image im;
  if (!parse_image(image, &im, nullptr)) return false;
  *stored = le32(&image[im.checksum_offset()]);
  *computed = compute_checksum(image, im.checksum_offset());
  return true;
}

// After a failure in the tree, `out` may hold the resources read up to that point; use it only
// when true is returned.
bool read_resources(const std::vector<uint8_t>& image, std::vector<Resource>* out, std::string* error) {
  Image im;
  if (!parse_image(image, &im, error)) return false;
  return read_tree(image, im, out, error);
}

// Works on a separate buffer that replaces the caller's image only at the very end, so a failure
// leaves the image as it was.
bool update_resource(std::vector<uint8_t>* image_ptr, const Resource& resource, std::string* error) {
  const std::vector<uint8_t>& b = *image_ptr;
  Image im;
  if (!parse_image(b, &im, error)) return false;
  // Changing the bytes would invalidate a signature, so an image with a non-empty certificate
  // table is refused.
  if (im.directory_count > 4 && le32(&b[im.directory(4) + 4]) != 0)
    return fail(error, "the program file is signed (it has a certificate table)");
  // Data after the last section is described by no section header, so there is no telling how it
  // should move when the tree at the end changes size.
  if (b.size() != im.raw_end) return fail(error, "the program file has data after its last section");
  std::vector<Resource> resources;
  if (!read_tree(b, im, &resources, error)) return false;
  auto same = std::find_if(resources.begin(), resources.end(), [&](const Resource& r) {
    return r.type == resource.type && r.name == resource.name && r.language == resource.language;
  });
  if (same != resources.end()) *same = resource;
  else resources.push_back(resource);

  const uint32_t old_rva = le32(&b[im.directory(2)]);
  const Section& last = im.sections.back();
  uint64_t virtual_end = 0;
  for (const Section& s : im.sections)
    virtual_end = std::max<uint64_t>(virtual_end, static_cast<uint64_t>(s.virtual_address) + std::max(s.virtual_size, s.raw_size));
  // A tree that already fills the image's last section (one written here
  // before) is rewritten in place; otherwise it gets a new section and the
  // old bytes stay where they are, unused.
  const bool in_place = old_rva != 0 && old_rva == last.virtual_address && last.raw_size != 0 &&
                        static_cast<uint64_t>(last.raw_pointer) + last.raw_size == b.size() &&
                        static_cast<uint64_t>(last.virtual_address) + std::max(last.virtual_size, last.raw_size) == virtual_end;
  std::vector<uint8_t> out;
  Section target;
  // Tracks the change in the header's total of initialized data: replacing 0x400 raw bytes with
  // 0x600 yields +0x200.
  int64_t initialized_change = 0;
  if (in_place) {
    target = last;
    // Everything before the old tree is kept, including the section's name and flags; only its
    // sizes and addresses are written again below.
    out.assign(b.begin(), b.begin() + last.raw_pointer);
    initialized_change -= last.raw_size;
  } else {
    const size_t header = im.section_table + kSectionHeaderSize * im.sections.size();
    size_t first_raw = b.size();
    for (const Section& s : im.sections)
      if (s.raw_size != 0) first_raw = std::min<size_t>(first_raw, s.raw_pointer);
    // The new header has to fit both inside the declared header size and before the first
    // section's bytes, or it would overwrite section content.
    if (header + kSectionHeaderSize > im.headers_size || header + kSectionHeaderSize > first_raw ||
        im.sections.size() >= 96)
      return fail(error, "no room for another section header");
    // Anything other than zero here means the gap is in use and not mere padding.
    for (size_t i = 0; i < kSectionHeaderSize; ++i)
      if (b[header + i] != 0) return fail(error, "no room for another section header");
    out = b;
    // The padding puts the new section's raw pointer on a file alignment boundary.
    out.resize(align_up(out.size(), im.file_alignment), 0);
    target.header = header;
    // The first aligned address past all sections: an end at 0x5234 with alignment 0x1000 gives
    // 0x6000.
    target.virtual_address = align_up(virtual_end, im.section_alignment);
    target.raw_pointer = static_cast<uint32_t>(out.size());
    // Tools that look for the tree by section name must find the new one.
    for (const Section& s : im.sections)
      if (s.name == ".rsrc") std::memcpy(&out[s.header], ".rsrc_o\0", 8);
    std::memcpy(&out[header], ".rsrc\0\0\0", 8);
    put32(out, header + 36, kScnInitializedData | kScnMemRead);
    put16(out, im.coff + 2, static_cast<uint16_t>(im.sections.size() + 1));
  }
  // The target address must be settled before this call, because the data entries embed it.
  const std::vector<uint8_t> tree = build_tree(resources, target.virtual_address);
  // Checked before the sizes and offsets are narrowed to the 32-bit header fields.
  if (tree.size() > 0x7FFFFFFF || out.size() + tree.size() > 0xFFFFFFFFu - im.file_alignment)
    return fail(error, "the resources are too large");
  const uint32_t raw = align_up(tree.size(), im.file_alignment);
  out.insert(out.end(), tree.begin(), tree.end());
  out.resize(static_cast<size_t>(target.raw_pointer) + raw, 0);
  initialized_change += raw;
  // The virtual size is the tree's exact length, while the raw size is padded: a tree of 0x1234
  // bytes at file alignment 0x200 stores 0x1234 and 0x1400.
  put32(out, target.header + 8, static_cast<uint32_t>(tree.size()));
  put32(out, target.header + 12, target.virtual_address);
  put32(out, target.header + 16, raw);
  put32(out, target.header + 20, target.raw_pointer);
  put32(out, im.directory(2), target.virtual_address);
  put32(out, im.directory(2) + 4, static_cast<uint32_t>(tree.size()));
  // Either way the tree's section is the highest in memory, so its end determines the image size.
  put32(out, im.size_of_image_offset(), align_up(static_cast<uint64_t>(target.virtual_address) + tree.size(), im.section_alignment));
  const int64_t initialized = static_cast<int64_t>(le32(&out[im.initialized_data_offset()])) + initialized_change;
  // The stored total may be smaller than the section being taken out of it, so the result is held
  // at zero or above.
  put32(out, im.initialized_data_offset(), static_cast<uint32_t>(std::max<int64_t>(0, initialized)));
  put32(out, im.checksum_offset(), 0);
  // Must stay the last write, since any later change to the buffer would make the sum stale.
  put32(out, im.checksum_offset(), compute_checksum(out, im.checksum_offset()));
  *image_ptr = std::move(out);
  return true;
}

}  // namespace platform::pe
