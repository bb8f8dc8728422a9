/*
 * Keeps a list of named pointer pictures with hot spots and moves it between memory and a set
 * file. Reading turns bytes into PointerRecords and then into PointerEntry objects with their
 * pictures loaded; saving goes back through records and stores no pixels. Load sets the folder and
 * path that Add, AddPointerFile and Save rely on, so it comes before them. LoadPointerSet does
 * this for the one shared set.
 */
#include "movie/pointer_set.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/message_service.h"
#include "imaging/frame_codec.h"
#include "imaging/image_loaders.h"
#include "imaging/image_surface.h"
#include "items/sound_object.h"
#include "platform/app_folder.h"
#include "platform/le_bytes.h"
#include "platform/safe_file.h"

namespace fs = std::filesystem;

namespace {

// A set file of more than this is not one of ours.
constexpr uintmax_t kMaxSetFileBytes = 16u << 20;

// Writes the lowest byte first whatever the machine's byte order, matching le32 in the reader: 17
// becomes the bytes 17, 0, 0, 0.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A file that cannot be read counts as different, so AddPointerFile refuses instead of taking the
// file in the folder for the chosen one.
bool same_file_content(const fs::path& a, const fs::path& b) {
  std::vector<uint8_t> x, y;
  return platform::read_file_bytes(a, &x) && platform::read_file_bytes(b, &y) && x == y;
}

}  // namespace

BitmapHandle LoadPointerImageFile(const fs::path& path) {
  const std::string s = path.string();
  if (s.size() < 3) return nullptr;
  std::string ending = s.substr(s.size() - 3);
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char above 127 can become.
  std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
  uint32_t length = 0;
  EncodedFrame* frame = nullptr;
  if (ending == "png")
    frame = lossless_from_png_file(path, &length);
  else if (ending == "tga")
    frame = lossless_from_tga_file(path, &length);
  // Also reached for any ending other than png and tga, since frame is then still null.
  if (!frame) return nullptr;
  std::unique_ptr<Bitmap> bitmap = lossless_to_dib(frame, length);
  // The encoded frame is freed before the bitmap is looked at, so a failed decode does not leak
  // it.
  surface_free(frame);
  if (bitmap && bitmap->bits == 24) {
    // The pointer passes of the exports and the view draw 32-bit pictures
    // only: an opaque picture gets an alpha channel of 255.
    std::unique_ptr<Bitmap> opaque = make_bitmap(bitmap->width, bitmap->height, 32);
    if (!opaque) return nullptr;
    for (int y = 0; y < bitmap->height; ++y)
      for (int x = 0; x < bitmap->width; ++x) bitmap_set_pixel(*opaque, x, y, 0xFF000000u | bitmap_pixel(*bitmap, x, y));
    bitmap = std::move(opaque);
  }
  return BitmapHandle(std::move(bitmap));
}

// The old picture is dropped first, so a failed load leaves null and not a stale picture.
void PointerEntry::LoadImage() {
  image.reset();
  if (!is_plain_file_name(name)) return;
  image = LoadPointerImageFile(folder / name);
}

int PointerEntry::ImageHeight() const { return image ? image->height : 0; }

// One record named "a.png" takes 4 + 12 + 5 = 21 bytes. Name lengths are not checked here, yet the
// reader stops at a name above kMaxPointerNameLength.
std::vector<uint8_t> write_pointer_records(const std::vector<PointerRecord>& records) {
  std::vector<uint8_t> out;
  put32(out, static_cast<uint32_t>(records.size()));
  for (const PointerRecord& r : records) {
    put32(out, static_cast<uint32_t>(r.hot_x));
    put32(out, static_cast<uint32_t>(r.hot_y));
    put32(out, static_cast<uint32_t>(r.name.size()));
    out.insert(out.end(), r.name.begin(), r.name.end());
  }
  return out;
}

std::vector<PointerRecord> read_pointer_records(std::span<const uint8_t> bytes, bool* complete) {
  std::vector<PointerRecord> records;
  if (complete) *complete = false;
  size_t at = 0;
  auto left = [&] { return bytes.size() - at; };
  if (left() < 4) return records;
  const int32_t count = static_cast<int32_t>(platform::le32(bytes.data()));
  at = 4;
  // The count is only a claim: 1000 in a 40-byte file reserves room for 36 / 12 = 3 records. The
  // loop still runs to the claimed count, so a short file ends with `complete` false.
  if (count < 0) return records;
  // Each entry takes twelve bytes at least.
  const size_t bounded = std::min<size_t>(static_cast<size_t>(count), left() / 12);
  for (int32_t i = 0; i < count; ++i) {
    if (left() < 12) return records;
    PointerRecord r;
    r.hot_x = static_cast<int32_t>(platform::le32(bytes.data() + at));
    r.hot_y = static_cast<int32_t>(platform::le32(bytes.data() + at + 4));
    const uint32_t length = platform::le32(bytes.data() + at + 8);
    at += 12;
    // Checked before the name is copied: with 5 bytes left, length 5 passes and 6 stops the
    // reading.
    if (length > kMaxPointerNameLength || length > left()) return records;
    r.name.assign(reinterpret_cast<const char*>(bytes.data() + at), length);
    at += length;
    // A rejected name is skipped after `at` has moved past it, so later records stay in step and
    // `complete` can still become true.
    if (is_plain_file_name(r.name) && r.name.find('\0') == std::string::npos) {
      if (records.empty()) records.reserve(bounded);
      records.push_back(std::move(r));
    }
  }
  if (complete) *complete = true;
  return records;
}

// Appends without clearing, so a reload needs Clear first. Folder and path are set before the file
// is looked for, so a set whose file is missing can still be added to and saved.
bool PointerSet::Load(const fs::path& file, const fs::path& set_folder, const std::vector<fs::path>& more) {
  folder = set_folder;
  path = file;
  more_folders = more;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return true;
  const uintmax_t size = fs::file_size(file, ec);
  std::vector<uint8_t> bytes;
  if (ec || size > kMaxSetFileBytes || !platform::read_file_bytes(file, &bytes)) {
    platform::log_line("pointer set: " + file.string() + " cannot be read or is too large");
    return false;
  }
  bool complete = false;
  for (PointerRecord& r : read_pointer_records(bytes, &complete)) {
    auto entry = std::make_unique<PointerEntry>();
    entry->name = std::move(r.name);
    entry->hot_x = r.hot_x;
    entry->hot_y = r.hot_y;
    // The set's folder wins, then the first of more_folders that has the file. When none has it,
    // the entry stays without a picture, and a later Save still lists it.
    entry->folder = folder;
    for (const fs::path& f : more_folders)
      if (!fs::exists(entry->folder / entry->name, ec) && fs::exists(f / entry->name, ec)) entry->folder = f;
    entry->LoadImage();
    entries.push_back(std::move(entry));
  }
  if (!complete) platform::log_line("pointer set: " + file.string() + " is damaged; the entries before the damage are kept");
  return complete;
}

bool PointerSet::Save() const {
  if (path.empty()) return false;
  std::vector<PointerRecord> records;
  for (const auto& e : entries) records.push_back({e->hot_x, e->hot_y, e->name});
  const std::vector<uint8_t> bytes = write_pointer_records(records);
  std::error_code ec;
  // An error here is not tested, because opening the file below fails if the folder is not there.
  fs::create_directories(path.parent_path(), ec);
  platform::SafeFileWriter out;
  if (!out.open(path)) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out.file()) != bytes.size()) return false;
  return out.commit();
}

PointerEntry* PointerSet::Find(const std::string& name) const {
  for (const auto& e : entries)
    if (e->name == name) return e.get();
  return nullptr;
}

// The returned pointer stays valid while the set grows, because the vector holds unique_ptrs;
// Remove hands over its ownership and Clear ends it. An entry is added even when its picture does
// not load.
PointerEntry* PointerSet::Add(const std::string& name, int32_t hot_x, int32_t hot_y) {
  if (!is_plain_file_name(name) || name.size() > kMaxPointerNameLength || Find(name)) return nullptr;
  auto entry = std::make_unique<PointerEntry>();
  entry->name = name;
  entry->hot_x = hot_x;
  entry->hot_y = hot_y;
  entry->folder = folder;
  entry->LoadImage();
  entries.push_back(std::move(entry));
  return entries.back().get();
}

// Compares addresses without reading through `entry`, so null or an entry of another set simply
// gives null.
std::unique_ptr<PointerEntry> PointerSet::Remove(const PointerEntry* entry) {
  auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.get() == entry; });
  if (it == entries.end()) return nullptr;
  std::unique_ptr<PointerEntry> taken = std::move(*it);
  entries.erase(it);
  return taken;
}

PointerSet& GlobalPointerSet() {
  static PointerSet set;
  return set;
}

void LoadPointerSet() {
  PointerSet& set = GlobalPointerSet();
  // Load appends, so without this a second call would list every pointer twice.
  set.Clear();
  const fs::path user_mouse = platform::user_data_folder() / "mouse";
  const fs::path program_mouse = platform::GetAppFolder() / "mouse";
  fs::path file = platform::find_data_file("mouse\\arrow.dat");
  set.Load(file.empty() ? user_mouse / "arrow.dat" : file, user_mouse, {program_mouse});
  // Load left the path of the file it read, which may be the program's copy; this points Save at
  // the user's.
  set.path = user_mouse / "arrow.dat";
}

PointerEntry* AddPointerFile(PointerSet& set, const fs::path& file, int32_t hot_x, int32_t hot_y,
                             AddPointerRefusal* why) {
  auto fail = [&](AddPointerRefusal reason) -> PointerEntry* {
    if (why) *why = reason;
    return nullptr;
  };
  if (why) *why = AddPointerRefusal::none;
  const std::string name = file.filename().string();
  if (!is_plain_file_name(name)) return fail(AddPointerRefusal::unusable_name);
  // Name checks come before any copying, so a name already in the set leaves no new file in the
  // folder.
  if (set.Find(name)) return fail(AddPointerRefusal::name_in_set);
  std::error_code ec;
  const fs::path target = set.folder / name;
  // Gives false when the target does not exist yet, which leads on to the copy.
  const bool same_place = fs::equivalent(file, target, ec);
  if (!same_place) {
    if (fs::exists(target, ec)) {
      if (!same_file_content(file, target))
        return fail(AddPointerRefusal::other_file_there);
    } else {
      fs::create_directories(set.folder, ec);
      fs::copy_file(file, target, fs::copy_options::none, ec);
      if (ec) platform::log_line("pointer set: cannot copy " + file.string() + ": " + ec.message());
    }
  }
  // Comes after the copy because Add loads the picture from the set's folder.
  PointerEntry* entry = set.Add(name, hot_x, hot_y);
  if (!entry) return fail(AddPointerRefusal::unusable_name);
  return entry;
}
