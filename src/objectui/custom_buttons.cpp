/*
 * Keeps the list of custom buttons, each naming three pictures by file name in an images folder.
 * Load reads and decodes the list, then makes previews from the pictures beside it. Add copies
 * pictures into the folder and appends an entry in memory; the list file changes only through
 * Save.
 */
#include "objectui/custom_buttons.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "app/translation.h"
#include "platform/app_folder.h"
#include "platform/archive.h"
#include "platform/safe_file.h"

namespace fs = std::filesystem;

namespace custom_buttons {

fs::path ListFile() { return platform::find_data_file("cumbut.dat"); }
fs::path WritableListFile() { return platform::writable_data_file("cumbut.dat"); }
// Follows the writable list, while Load looks for images beside the file it is given.
fs::path ImagesFolder() { return WritableListFile().parent_path() / "images"; }

// Writes the count, then up, down and over for each entry. Decode must read in the same order.
// Previews are not stored; Load makes them again.
std::vector<uint8_t> Encode(const std::vector<CustomButtonEntry>& entries) {
  platform::Archive ar = platform::Archive::writer();
  ar.write_u32(static_cast<uint32_t>(entries.size()));
  for (const auto& e : entries) {
    ar.write_string(e.up);
    ar.write_string(e.down);
    ar.write_string(e.over);
  }
  return ar.take_written();
}

// Appends to entries without clearing them. On damage it returns false, but the entries read so
// far stay in the list.
bool Decode(const std::vector<uint8_t>& bytes, std::vector<CustomButtonEntry>* entries, std::string* error) {
  try {
    platform::Archive ar = platform::Archive::reader(bytes);
    // The count is not trusted: entries are read until it is reached or the
    // bytes run out (which is damage).
    const uint32_t count = ar.read_u32();
    for (uint32_t i = 0; i < count; ++i) {
      CustomButtonEntry e;
      e.up = ar.read_string();
      e.down = ar.read_string();
      e.over = ar.read_string();
      // Added only once all three names are read, so damage in the middle of an entry leaves no
      // partial one.
      entries->push_back(std::move(e));
    }
    return true;
  } catch (const platform::ArchiveException& ex) {
    if (error) *error = std::string("The list of saved custom buttons is damaged: ") + ex.what();
    return false;
  }
}

bool Load(const fs::path& file, std::vector<CustomButtonEntry>* entries, std::string* error,
          const PictureLoader& load) {
  std::error_code ec;
  // A missing list counts as success with nothing added, so having no saved buttons is not
  // reported as an error.
  if (file.empty() || !fs::exists(file, ec)) return true;
  std::vector<uint8_t> bytes;
  if (!platform::read_file_bytes(file, &bytes)) {
    // Tells an empty file from an unreadable one, so that the message fits the cause.
    if (fs::file_size(file, ec) == 0 && !ec) {
      if (error) *error = TranslateText("The list of saved custom buttons is empty.");
      return false;
    }
    if (error) *error = FormatTranslated("The list of saved custom buttons cannot be read: %s", file.string().c_str());
    return false;
  }
  // The result is held back rather than returned at once, so entries recovered from a damaged list
  // still get their previews.
  bool ok = Decode(bytes, entries, error);
  const fs::path images = file.parent_path() / "images";
  for (auto& e : *entries) e.preview = Preview(images, e.up, load);
  return ok;
}

bool Save(const fs::path& file, const std::vector<CustomButtonEntry>& entries, std::string* error) {
  const std::vector<uint8_t> bytes = Encode(entries);
  platform::SafeFileWriter w;
  // The order matters: commit is reached only after the file has opened and every byte has been
  // written.
  if (!w.open(file) || std::fwrite(bytes.data(), 1, bytes.size(), w.file()) != bytes.size() || !w.commit()) {
    if (error) *error = FormatTranslated("The list of saved custom buttons cannot be written: %s", w.error().c_str());
    return false;
  }
  return true;
}

QImage Preview(const fs::path& images, const std::string& up, const PictureLoader& load) {
  // The length check must come before substr, because size() - 3 would wrap round for a shorter
  // name.
  if (!load || up.size() < 3) return {};
  // Takes the last three characters without looking for a dot, so a name ending in .jpeg yields
  // "peg" and gets no preview.
  std::string ext = up.substr(up.size() - 3);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext != "tga" && ext != "jpg" && ext != "bmp" && ext != "png") return {};
  return load(images / up);
}

namespace {

bool SameContent(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // If both sizes fail they compare equal, and ec then catches it. If just one fails, its error
  // value differs from any real size.
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

}  // namespace

// Stores the name used inside images and sets created only when a new file was made, which tells
// Add what it may delete. The pointers, error included, must not be null.
bool CopyPicture(const fs::path& source, const fs::path& images, std::string* stored, bool* created,
                 std::string* error) {
  *created = false;
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) {
    *error = FormatTranslated("The picture %s cannot be found.", source.string().c_str());
    return false;
  }
  // The result is not checked here: if the folder cannot be made, the copy below fails and reports
  // it.
  fs::create_directories(images, ec);
  const std::string stem = source.stem().string(), ext = source.extension().string();
  for (int n = 1; n < 10000; ++n) {
    // Tries pic.png, then pic_2.png, pic_3.png and so on up to pic_9999.png.
    const std::string name = n == 1 ? stem + ext : stem + "_" + std::to_string(n) + ext;
    const fs::path target = images / name;
    if (fs::exists(target, ec)) {
      // An identical picture is reused under its existing name, so adding it again makes no second
      // copy.
      if (SameContent(source, target)) {
        *stored = name;
        return true;
      }
      continue;
    }
    // Never overwrites: a file appearing meanwhile makes the copy fail.
    if (!fs::copy_file(source, target, fs::copy_options::none, ec)) {
      *error = FormatTranslated("The picture %s cannot be copied to %s: %s", source.string().c_str(),
                                target.string().c_str(), ec.message().c_str());
      return false;
    }
    *stored = name;
    *created = true;
    return true;
  }
  *error = FormatTranslated("There is no free name for %s in %s", source.filename().string().c_str(),
                            images.string().c_str());
  return false;
}

// All or nothing: when one picture fails, the copies made for the earlier ones are removed and
// entries stays unchanged.
bool Add(const fs::path& up, const fs::path& over, const fs::path& down, const fs::path& images,
         std::vector<CustomButtonEntry>* entries, std::string* error, const PictureLoader& load) {
  CustomButtonEntry e;
  std::vector<fs::path> made;
  // The second pointers lead into e, so CopyPicture fills in the entry's names directly.
  const std::pair<const fs::path*, std::string*> files[] = {{&up, &e.up}, {&over, &e.over}, {&down, &e.down}};
  for (const auto& [source, name] : files) {
    bool created = false;
    if (!CopyPicture(*source, images, name, &created, error)) {
      std::error_code ec;
      for (const auto& p : made) fs::remove(p, ec);
      return false;
    }
    // Reused files are left out, since other entries may depend on them. If one picture serves two
    // states, the second finds the first's copy and it is listed once.
    if (created) made.push_back(images / *name);
  }
  // A preview that comes back empty does not make the addition fail.
  e.preview = Preview(images, e.up, load);
  entries->push_back(std::move(e));
  return true;
}

}  // namespace custom_buttons
