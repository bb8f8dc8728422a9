#pragma once
// The pointer set: pictures of the program's "mouse" folder, each with the
// hot spot an author may put in place of a recorded cursor. "mouse\arrow.dat"
// lists them: i32 count, then per entry i32 hot spot x, i32 hot spot y,
// u32 name length and the name's bytes (little-endian, no header).
//
// The program's copy of the set ships in the program folder; the program
// reads the user's copy first and writes only the user's copy, and pointers
// the author adds are copied into the user's "mouse" folder. Names are plain
// file names inside those folders.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imaging/dib.h"

// The picture of a pointer file: PNG or TGA (the name's last three letters,
// any case) as a 32-bit picture with alpha (opaque when the file has none);
// null for other endings and for files that cannot be read.
BitmapHandle LoadPointerImageFile(const std::filesystem::path& path);

struct PointerEntry {
  virtual ~PointerEntry() = default;
  std::string name;  // a plain file name with its extension
  int32_t hot_x = 0, hot_y = 0;
  BitmapHandle image;             // null when the file gave no picture
  std::filesystem::path folder;   // the folder that holds the file

  // Loads the picture from folder/name again (null for an unsafe name).
  void LoadImage();
  int ImageHeight() const;  // 0 without a picture
};

// The largest name an entry may have.
inline constexpr uint32_t kMaxPointerNameLength = 1024;

struct PointerRecord {
  int32_t hot_x = 0, hot_y = 0;
  std::string name;
};
// The file's bytes for the records.
std::vector<uint8_t> write_pointer_records(const std::vector<PointerRecord>& records);
// Reads what is sound: the count is bounded by the bytes there, a name by
// kMaxPointerNameLength and the bytes left; an entry whose name is not a
// plain file name is skipped. Reading stops at the first entry that ends
// early; `complete` (may be null) tells whether the whole file was read.
std::vector<PointerRecord> read_pointer_records(std::span<const uint8_t> bytes, bool* complete = nullptr);

class PointerSet {
 public:
  virtual ~PointerSet() = default;

  // Fills the set from a set file (entries appended in file order). The
  // pictures are looked for in `folder` first, then in each of `more_folders`
  // (the program's own "mouse" folder behind the user's). A missing file
  // leaves the set as it is. False when the file was damaged (the entries
  // before the damage are kept).
  bool Load(const std::filesystem::path& file, const std::filesystem::path& folder,
            const std::vector<std::filesystem::path>& more_folders = {});
  // Writes the set to `path`; false when it cannot be written.
  bool Save() const;
  // A new entry with the name (a plain file name) and hot spot, its picture
  // loaded from the set's folder; null when the name is in the set already
  // (case-sensitive) or is not a plain file name.
  PointerEntry* Add(const std::string& name, int32_t hot_x, int32_t hot_y);
  PointerEntry* Find(const std::string& name) const;
  // Takes the entry out of the set (its file stays); null when not there.
  std::unique_ptr<PointerEntry> Remove(const PointerEntry* entry);
  void Clear() { entries.clear(); }

  std::vector<std::unique_ptr<PointerEntry>> entries;
  std::filesystem::path folder;  // where added pointers are copied to
  std::filesystem::path path;    // the file Save writes
  std::vector<std::filesystem::path> more_folders;
};

// The program-wide set, empty until LoadPointerSet fills it.
PointerSet& GlobalPointerSet();
// Loads the program-wide set once the main frame is made: the user's
// "mouse\arrow.dat" when there is one, else the program folder's; saving
// and added pointers go to the user's copy.
void LoadPointerSet();

// Adds a picture file chosen anywhere to the set: the file is copied into
// the set's folder under its own name unless it already lies there. Nothing
// is copied and nothing added when the name is in the set already or when
// another file of that name is in the set's folder (a file is never
// overwritten). The new entry, or null with `why` (may be null) saying why.
enum class AddPointerRefusal { none, unusable_name, name_in_set, other_file_there };
PointerEntry* AddPointerFile(PointerSet& set, const std::filesystem::path& file, int32_t hot_x, int32_t hot_y,
                             AddPointerRefusal* why = nullptr);
