#pragma once
// Note style templates: a skin picture cut into nine body parts and up to
// two arrow pictures a side, with the numbers that say where to cut and how
// to lay the parts out, described by a ".dim" text file in "dims\". A
// colourful note names its style by the .dim file name.
//
// Sides: 0 bottom, 1 left, 2 top, 3 right. Arrow variants 0 and 1; 2 draws
// variant 0 with the other tip rule; 3 hides the arrow.
//
// Threads: a style is cut once (the first render, or EnsureCut) under its
// own lock and never changes afterwards until Reload, so renders, the
// geometry queries and the library's lookups may run on export workers
// while the user interface draws. Load, Save, Reload and the fields'
// setters belong to the user-interface thread.
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "imaging/image_surface.h"
#include "platform/rect.h"

// The arrows of one side.
struct NoteArrowSet {
  virtual ~NoteArrowSet() = default;

  platform::Rect arrow_rect[2];   // variants 0 and 1 in the skin (arrow_rect_)
  int32_t arrow_place[2] = {0, 0};  // depth out of the body edge (arrow_place_)
  int32_t arrow_mode[2] = {0, 0};   // 0: variant not used (arrow_mode_)
  int32_t arrow_pos = 0;            // 0: the side takes no arrow (arrow_pos_)
  Owned<ImageSurface> picture[2];   // cut pictures; none for unused variants
};

class NoteStyle {
 public:
  // folder ends with '/' (a backslash is taken as one too).
  NoteStyle(std::string folder, std::string file_name);
  virtual ~NoteStyle() = default;
  NoteStyle(const NoteStyle&) = delete;
  NoteStyle& operator=(const NoteStyle&) = delete;

  // Reads folder + file name. False, with error() naming the file and the
  // reason, for a file that cannot be opened or read completely; the
  // fields then keep their defaults.
  bool Load();
  // Writes the 35 CR LF lines through a safe file write, so a failure
  // leaves the old file; false with error() when it cannot be written.
  bool Save();
  const std::string& error() const { return error_; }

  std::string GetName() const { return name; }
  std::string GetFileName() const { return file_name_; }
  std::string GetImageName() const { return image_name; }
  const std::string& GetFolder() const { return folder_; }

  // The skin picture (32-bit PNG/TGA premultiplied, or 24-bit), or null for
  // a name without a .png or .tga extension or a file that does not load.
  Owned<ImageSurface> LoadSkin() const;
  // Loads and cuts the skin the first time; later calls do nothing, also
  // when the first found no usable skin. Thread-safe.
  void EnsureCut() const;
  // Forgets the cut pictures and cuts the skin again (after the style's
  // numbers or its picture changed). The .dim file is not read again.
  void Reload();
  // Cuts the nine parts and the used arrows out of the skin. A rectangle
  // that does not lie inside the skin, or a depth outside 0..max(skin
  // width, height), leaves the style skinless (false).
  bool CutSkin(const ImageSurface* skin) const;
  // Part 0..8 in reading order (top-left .. bottom-right), in the skin.
  platform::Rect GetPieceRect(int part) const;
  // True once cut with a usable skin.
  bool HasSkin() const;
  // Why the last cut left the style skinless (empty when it has a skin).
  std::string SkinError() const;

  // --- rendering and geometry (W, H from the note rectangle) ---
  // The note's picture, premultiplied ARGB32: the body, the arrow of the
  // side and variant at the position, the skin mapped from black to dark
  // and from white to light (Windows colour values 0x00BBGGRR). Null for a
  // side or variant outside 0..3, a style without skin, or a picture wider
  // or taller than 16384 pixels or of more than 2^25 pixels.
  QImage Render(platform::Rect rect, int side, int variant, int position, uint32_t dark = 0,
                uint32_t light = 0xFFFFFF) const;
  bool SideHasArrow(int side) const;
  platform::Rect GetOuterRect(platform::Rect rect, int side, int variant) const;
  platform::Rect GetBodySize(platform::Rect rect, int side, int variant) const;
  platform::Rect GetBodyRect(platform::Rect rect, int side, int variant) const;
  platform::Rect GetTextRect(platform::Rect rect, int side, int variant) const;
  // (tip x, tip y, arrow start, arrow extent) as left, top, right, bottom.
  platform::Rect GetArrowRect(platform::Rect rect, int side, int variant, int position) const;
  int ArrowPosFromX(int side, int variant, int distance) const;
  int ArrowPosFromY(int side, int variant, int distance) const;
  platform::Rect GetMinimumSize() const;
  // The depth a side's arrow adds (0 without an arrow there).
  int ArrowDepth(int side, int variant) const;

  // The arrows of a side (0 bottom, 1 left, 2 top, 3 right).
  NoteArrowSet& Arrows(int side) { return arrows_[side & 3]; }
  const NoteArrowSet& Arrows(int side) const { return arrows_[side & 3]; }

  // --- the file's values ---
  std::string name;        // Name
  std::string image_name;  // ImgName, relative to the folder
  platform::Rect bg0, bg1, text_off;
  int32_t border_mode = 1;  // 0 stretched edges, else tiled
  int32_t area_mode = 1;    // 0 stretched centre, else tiled

 private:
  bool Fail(const std::string& why);
  void ClearCut() const;
  bool ArrowShown(int side, int variant) const;
  // Border widths: left, top, right, bottom.
  int lb() const;
  int tb() const;
  int rb() const;
  int bb() const;
  void DrawBody(QImage& picture, int l, int t, int r, int b) const;

  std::string folder_, file_name_;
  NoteArrowSet arrows_[4];  // by side number
  std::string error_;

  // Cut pictures, made once under the lock.
  mutable std::mutex cut_lock_;
  mutable bool cut_ = false;
  mutable bool skinned_ = false;
  mutable std::string skin_error_;
  mutable QImage parts_[9];
  mutable QImage arrow_images_[4][2];
};

// The program's loaded styles, in load order (file names byte-wise sorted
// within each folder). Styles are never removed while the program runs.
class NoteStyleLibrary {
 public:
  NoteStyleLibrary() = default;
  virtual ~NoteStyleLibrary() = default;

  int GetCount() const;
  // Throws std::out_of_range outside 0..count-1.
  NoteStyle* GetAt(int position) const;
  // First style whose file name equals name byte for byte, or null.
  NoteStyle* FindByFileName(const std::string& file_name) const;
  // Loads the folder's .dim files not loaded yet; a file that does not load
  // is left out (a log line says why) and tried again next time. True.
  bool LoadFolder(const std::filesystem::path& folder);

 private:
  mutable std::mutex lock_;
  std::vector<std::unique_ptr<NoteStyle>> styles_;
  std::vector<std::string> file_names_;
};

NoteStyleLibrary& note_style_library();
// A skin picture as premultiplied ARGB32 (opaque where it has no alpha), as
// the style editor shows it; null for none.
QImage NoteSkinImage(const ImageSurface* skin);
// Loads "dims\" of the user's data folder, then of the program folder.
void LoadNoteStyles();
