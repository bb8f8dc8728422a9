/*
 * Reads and writes the text file of a note style, cuts its skin picture into pieces and keeps the
 * list of loaded styles. Load fills the fields without touching the picture, which is decoded and
 * cut only when first needed. EnsureCut and Reload both hold cut_lock_ while LoadSkin decodes the
 * picture and CutSkin checks the rectangles and stores the pieces; a failed cut is remembered with
 * its reason. The library owns the styles and guards its list with a separate lock. LoadNoteStyles
 * fills it folder by folder, and that order decides which of two equal file names is found.
 */
#include "items/note_style.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "imaging/bitmap.h"
#include "imaging/image_loaders.h"
#include "items/keyvalue_table.h"
#include "platform/app_folder.h"
#include "platform/message_service.h"
#include "platform/safe_file.h"
#include "platform/text_codec.h"

namespace {

// The .dim file's side words, in the order the file lists them, with their
// side numbers.
struct SideWord {
  const char* word;
  int side;
};
// Save writes the sides in this order, while Load looks them up by key and does not depend on it.
// The numbers index arrows_.
constexpr SideWord kFileSides[4] = {{"top", 2}, {"left", 1}, {"right", 3}, {"bottom", 0}};

// A style file is a few hundred bytes; anything far larger is not one.
constexpr std::streamoff kMaxDimBytes = 1 << 20;

// Used for the file and for the messages, so a refused rectangle is reported as it would be
// written in the file.
std::string rect_text(const platform::Rect& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

// A missing key gives a default rectangle, which then replaces the field's earlier value in Load.
platform::Rect read_rect(const KeyValueTable& table, const std::string& key) {
  platform::Rect r;
  std::string value;
  if (table.Find(key, value)) KeyValueTable::ParseRect(value, r.left, r.top, r.right, r.bottom);
  return r;
}

// An empty folder stays empty, since adding a slash would turn it into the root. The closing slash
// matters to LoadFolder, which compares folders as text.
std::string folder_path(std::string folder) {
  std::replace(folder.begin(), folder.end(), '\\', '/');
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Any skin depth as premultiplied ARGB32 (opaque where it has no alpha).
QImage skin_to_qimage(const ImageSurface* skin) {
  std::unique_ptr<Bitmap> dib = surface_to_dib(skin);
  if (!dib) return {};
  QImage image(dib->width, dib->height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  for (int y = 0; y < dib->height; ++y) {
    const uint8_t* src = dib->top_row(y);
    uint8_t* dst = image.scanLine(y);
    // Rows of 32 bits are taken over as they are, so their colours must already be premultiplied.
    if (dib->bits == 32) {
      std::memcpy(dst, src, size_t(dib->width) * 4);
    } else {
      for (int x = 0; x < dib->width; ++x) {
        // Three bytes become four: pixel 2 is read from bytes 6 to 8 and written to 8 to 10, with
        // its alpha in byte 11.
        dst[4 * x] = src[3 * x], dst[4 * x + 1] = src[3 * x + 1], dst[4 * x + 2] = src[3 * x + 2];
        dst[4 * x + 3] = 0xFF;
      }
    }
  }
  return image;
}

}  // namespace

QImage NoteSkinImage(const ImageSurface* skin) { return skin ? skin_to_qimage(skin) : QImage(); }

NoteStyle::NoteStyle(std::string folder, std::string file_name)
    : folder_(folder_path(std::move(folder))), file_name_(std::move(file_name)) {}

// Returns false so that a caller can record the reason and leave in one statement.
bool NoteStyle::Fail(const std::string& why) {
  error_ = why;
  return false;
}

// Each failure returns before the first field is set, so a style that does not load keeps its
// earlier values.
bool NoteStyle::Load() {
  error_.clear();
  const std::filesystem::path path = std::filesystem::path(folder_) / file_name_;
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("Can't open the note style \"" + path.string() + "\": " + std::strerror(errno));
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  if (length < 0) return Fail("Can't read the note style \"" + path.string() + "\"");
  // Checked before the buffer is allocated, so the file's length cannot ask for an arbitrary
  // amount of memory.
  if (length > kMaxDimBytes) return Fail("The note style \"" + path.string() + "\" is too large to be one");
  std::string bytes(static_cast<size_t>(length), '\0');
  in.read(bytes.data(), length);
  // A short read is a failure, so the file is tried again next time rather
  // than entering the library as a default style.
  if (in.gcount() != length) return Fail("The note style \"" + path.string() + "\" was read incompletely");

  const KeyValueTable table(bytes.data(), bytes.size());
  std::string value;
  // The file holds Windows-1252 text and the program UTF-8; Save converts back. Without the key
  // the name stays as it was.
  if (table.Find("Name", value)) name = platform::cp1252_to_utf8(value);
  if (table.Find("ImgName", value)) image_name = platform::cp1252_to_utf8(value);
  table.GetInt("BorderMode", border_mode);
  table.GetInt("AreaMode", area_mode);
  for (const SideWord& s : kFileSides) {
    NoteArrowSet& set = arrows_[s.side];
    const std::string w = s.word;
    for (int v = 0; v < 2; ++v) {
      // Makes keys such as arrow_rect_top_0, which Save has to spell the same way.
      const std::string suffix = "_" + w + "_" + std::to_string(v);
      set.arrow_rect[v] = read_rect(table, "arrow_rect" + suffix);
      table.GetInt("arrow_place" + suffix, set.arrow_place[v]);
      table.GetInt("arrow_mode" + suffix, set.arrow_mode[v]);
    }
    table.GetInt("arrow_pos_" + w, set.arrow_pos);
    // With neither variant in use the side takes no arrow, whatever the file says, and a later
    // Save writes the 0. One used variant is enough to keep the value.
    if (set.arrow_mode[0] == 0 && set.arrow_mode[1] == 0) set.arrow_pos = 0;
  }
  bg0 = read_rect(table, "BG0");
  bg1 = read_rect(table, "BG1");
  text_off = read_rect(table, "TEXT_OFF");
  return true;
}

bool NoteStyle::Save() {
  error_.clear();
  auto text8 = [](const std::string& utf8) {
    std::string out;
    platform::utf8_to_cp1252(utf8, out);  // what Windows-1252 cannot hold becomes '?'
    return out;
  };
  std::string out;
  auto line = [&out](const std::string& key, const std::string& sep, const std::string& value) {
    // The seven general lines use " = " and the arrow lines a bare "=". Each side adds 2 x 3 + 1 =
    // 7 lines, so the four sides make 28.
    out += key + sep + "\"" + value + "\"\r\n";
  };
  line("Name", " = ", text8(name));
  line("ImgName", " = ", text8(image_name));
  line("BorderMode", " = ", std::to_string(border_mode));
  line("AreaMode", " = ", std::to_string(area_mode));
  line("BG0", " = ", rect_text(bg0));
  line("BG1", " = ", rect_text(bg1));
  line("TEXT_OFF", " = ", rect_text(text_off));
  for (const SideWord& s : kFileSides) {
    const NoteArrowSet& set = arrows_[s.side];
    const std::string w = s.word;
    for (int v = 0; v < 2; ++v) {
      const std::string suffix = "_" + w + "_" + std::to_string(v);
      line("arrow_rect" + suffix, "=", rect_text(set.arrow_rect[v]));
      line("arrow_place" + suffix, "=", std::to_string(set.arrow_place[v]));
      line("arrow_mode" + suffix, "=", std::to_string(set.arrow_mode[v]));
    }
    line("arrow_pos_" + w, "=", std::to_string(set.arrow_pos));
  }
  const std::filesystem::path path = std::filesystem::path(folder_) / file_name_;
  platform::SafeFileWriter writer;
  // The tests run in this order and stop at the first failure, so commit is reached only after
  // every byte was accepted.
  if (!writer.open(path) || std::fwrite(out.data(), 1, out.size(), writer.file()) != out.size() || !writer.commit()) {
    // Taken before abandon, whose own calls could change errno.
    const std::string why = writer.error().empty() ? std::string(std::strerror(errno)) : writer.error();
    writer.abandon();
    return Fail("Can't write the note style \"" + path.string() + "\": " + why);
  }
  return true;
}

Owned<ImageSurface> NoteStyle::LoadSkin() const {
  // Without this the subtraction below would wrap for a name shorter than three characters and
  // substr would throw.
  if (image_name.size() < 3) return nullptr;
  std::string ext = image_name.substr(image_name.size() - 3);
  // The cast is needed because tolower is undefined for negative values, which bytes above 127 are
  // where char is signed.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != "png" && ext != "tga") return nullptr;
  std::string relative = image_name;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  std::ifstream in(std::filesystem::path(folder_) / relative, std::ios::binary);
  if (!in) return nullptr;
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  // An empty or oversized file is turned away before memory is taken for it.
  if (length <= 0 || static_cast<uint64_t>(length) > kMaxImageFileBytes) return nullptr;
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  in.read(reinterpret_cast<char*>(bytes.data()), length);
  if (in.gcount() != length) return nullptr;
  // The extension, not the content, picks the decoder.
  return Owned<ImageSurface>(ext == "png" ? png_decode_surface(bytes.data(), bytes.size())
                                          : tga_decode_surface(bytes.data(), bytes.size()));
}

// BG0 gives the outer edges and BG1 the inner ones. With BG0 0 0 100 60 and BG1 10 8 80 50, part 2
// is 80 0 100 8. Neighbours share an edge value, so no pixel belongs to two parts.
platform::Rect NoteStyle::GetPieceRect(int part) const {
  const int32_t l0 = bg0.left, t0 = bg0.top, r0 = bg0.right, b0 = bg0.bottom;
  const int32_t l1 = bg1.left, t1 = bg1.top, r1 = bg1.right, b1 = bg1.bottom;
  switch (part) {
    case 0: return {l0, t0, l1, t1};
    case 1: return {l1, t0, r1, t1};
    case 2: return {r1, t0, r0, t1};
    case 3: return {l0, t1, l1, b1};
    case 4: return bg1;
    case 5: return {r1, t1, r0, b1};
    case 6: return {l0, b1, l1, b0};
    case 7: return {l1, b1, r1, b0};
    case 8: return {r1, b1, r0, b0};
    default: return {};
  }
}

// Leaves cut_ and skin_error_ alone, so a refused cut keeps its message and is not tried again by
// EnsureCut.
void NoteStyle::ClearCut() const {
  for (QImage& p : parts_) p = QImage();
  for (auto& side : arrow_images_)
    for (QImage& a : side) a = QImage();
  skinned_ = false;
}

// Takes no lock itself: EnsureCut and Reload already hold cut_lock_, which cannot be locked twice
// by one thread. The old pieces go first, so a refusal never leaves some of them behind.
bool NoteStyle::CutSkin(const ImageSurface* skin) const {
  ClearCut();
  skin_error_.clear();
  auto refuse = [this](const std::string& why) {
    skin_error_ = "The note style \"" + file_name_ + "\" has no skin: " + why;
    ClearCut();
    return false;
  };
  if (!skin) return refuse("the picture \"" + image_name + "\" is missing, unreadable or not a PNG or TGA file");
  const QImage image = skin_to_qimage(skin);
  if (image.isNull()) return refuse("the picture \"" + image_name + "\" cannot be used");
  const platform::Rect all{0, 0, image.width(), image.height()};
  const std::string size = std::to_string(all.right) + " x " + std::to_string(all.bottom);
  // Rectangles and depths come from a file anyone may have edited: what does
  // not fit the skin would cut pictures of any size from nowhere.
  if (bg0.normalized() != bg0 || !all.contains(bg0))
    return refuse("BG0 " + rect_text(bg0) + " does not lie inside the " + size + " skin");
  // BG0 is known to lie in the skin by now, so this puts all nine parts inside it too. The
  // normalized test refuses swapped edges.
  if (bg1.normalized() != bg1 || !bg0.contains(bg1))
    return refuse("BG1 " + rect_text(bg1) + " does not lie inside BG0");
  const int32_t max_depth = std::max(all.right, all.bottom);
  for (const SideWord& s : kFileSides) {
    const NoteArrowSet& set = arrows_[s.side];
    for (int v = 0; v < 2; ++v) {
      const std::string which = std::string("the ") + s.word + " arrow " + std::to_string(v);
      // Checked for unused variants as well, because ArrowDepth adds their depth when the side
      // takes arrows.
      if (set.arrow_place[v] < 0 || set.arrow_place[v] > max_depth)
        return refuse("the depth " + std::to_string(set.arrow_place[v]) + " of " + which + " does not fit the " +
                      size + " skin");
      const platform::Rect& r = set.arrow_rect[v];
      // An unused variant's rectangle still counts when the side takes arrows, since GetArrowRect
      // measures with it.
      const bool used = set.arrow_mode[v] != 0 || set.arrow_pos != 0;
      if (used && (r.normalized() != r || !all.contains(r)))
        return refuse("the rectangle " + rect_text(r) + " of " + which + " does not lie inside the " + size +
                      " skin");
    }
  }
  for (int i = 0; i < 9; ++i) {
    const platform::Rect r = GetPieceRect(i);
    // copy makes a picture of its own, so the pieces outlive both image and the skin.
    parts_[i] = image.copy(r.left, r.top, r.width(), r.height());
  }
  for (int side = 0; side < 4; ++side)
    for (int v = 0; v < 2; ++v) {
      const NoteArrowSet& set = arrows_[side];
      // Leaves the picture null, which Render takes as nothing to draw.
      if (set.arrow_mode[v] == 0) continue;
      const platform::Rect& r = set.arrow_rect[v];
      arrow_images_[side][v] = image.copy(r.left, r.top, r.width(), r.height());
    }
  skinned_ = true;
  return true;
}

// The lock is held through loading and cutting, so a second thread waits for the finished pieces
// instead of finding them half made.
void NoteStyle::EnsureCut() const {
  std::lock_guard lock(cut_lock_);
  if (cut_) return;
  // Set before the attempt, so a missing skin is read and logged once, not at every draw.
  cut_ = true;
  const Owned<ImageSurface> skin = LoadSkin();
  if (!CutSkin(skin.get())) platform::log_line(skin_error_);
}

void NoteStyle::Reload() {
  std::lock_guard lock(cut_lock_);
  // Keeps a later EnsureCut from cutting a second time when Reload is the first to run.
  cut_ = true;
  const Owned<ImageSurface> skin = LoadSkin();
  if (!CutSkin(skin.get())) platform::log_line(skin_error_);
}

bool NoteStyle::HasSkin() const {
  // Has to finish before the lock below is taken, as it locks the same mutex. The first call may
  // read the skin from disk.
  EnsureCut();
  std::lock_guard lock(cut_lock_);
  return skinned_;
}

std::string NoteStyle::SkinError() const {
  EnsureCut();
  // The text is copied while the lock is held, so a Reload cannot change it halfway.
  std::lock_guard lock(cut_lock_);
  return skin_error_;
}

// --- the library ---

int NoteStyleLibrary::GetCount() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(styles_.size());
}

NoteStyle* NoteStyleLibrary::GetAt(int position) const {
  std::lock_guard lock(lock_);
  // A negative position becomes a huge index, so at() throws for it too. The pointer stays good as
  // the list grows, because the vector moves its owning pointers and not the styles.
  return styles_.at(static_cast<size_t>(position)).get();
}

NoteStyle* NoteStyleLibrary::FindByFileName(const std::string& file_name) const {
  std::lock_guard lock(lock_);
  // The earliest loaded style wins when two folders hold the same file name.
  for (const auto& s : styles_)
    if (s->GetFileName() == file_name) return s.get();
  return nullptr;
}

bool NoteStyleLibrary::LoadFolder(const std::filesystem::path& folder) {
  // Names in byte order, so the list (and the positions the style dialog
  // remembers) is the same on every machine.
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code a missing or unreadable folder ends the loop instead of throwing, and the
  // function still returns true.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    // Keeps the subtraction in the next line from wrapping.
    if (n.size() < 4) continue;
    std::string ext = n.substr(n.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".dim" || !it->is_regular_file(ec)) continue;
    names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  // Same ending as folder_path gives, or the comparison with GetFolder below would not match and
  // styles would load twice.
  std::string folder_text = folder.string();
  if (!folder_text.empty() && folder_text.back() != '/') folder_text += '/';
  for (const std::string& n : names) {
    {
      std::lock_guard lock(lock_);
      // The name is noted once, even if the file then fails to load or another folder has the same
      // one.
      if (std::find(file_names_.begin(), file_names_.end(), n) == file_names_.end()) file_names_.push_back(n);
      // Folder and name must both match, so equal names from the user's and the program's folder
      // are both kept.
      const bool loaded = std::any_of(styles_.begin(), styles_.end(), [&](const auto& s) {
        return s->GetFolder() == folder_text && s->GetFileName() == n;
      });
      if (loaded) continue;
    }
    // Built and read outside the lock, so lookups from other threads do not wait for the disk.
    auto style = std::make_unique<NoteStyle>(folder_text, n);
    if (!style->Load()) {
      platform::log_line(style->error());
      continue;
    }
    std::lock_guard lock(lock_);
    styles_.push_back(std::move(style));
  }
  return true;
}

NoteStyleLibrary& note_style_library() {
  // Made at the first call; the language guarantees that this happens once even with several
  // threads.
  static NoteStyleLibrary library;
  return library;
}

void LoadNoteStyles() {
  // The user's own styles (saved where the program folder is not writable)
  // come first, so a note finds them under their file name.
  const std::filesystem::path user = platform::user_data_folder() / "dims";
  std::error_code ec;
  // A user without a folder of their own is normal, and the error code keeps the test from
  // throwing.
  if (std::filesystem::is_directory(user, ec)) note_style_library().LoadFolder(user);
  note_style_library().LoadFolder(platform::GetAppFolder() / "dims");
}
