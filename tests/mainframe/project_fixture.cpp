/*
 * Builds a movie in memory, paints and losslessly encodes its one frame, then has the movie save
 * itself into the given folder. Both project makers set start_ms before adding the frame, because
 * the frame's time is counted from it. Sound contents follow from the file name alone, so a test
 * can compute the expected bytes again after a copy or move.
 */
#include "project_fixture.h"

#include <fstream>
#include <iterator>

#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"

namespace projectfix {

namespace fs = std::filesystem;

// Always 64 bytes: "ok.wav" gives 4 + 6 bytes and 54 of padding. Names that agree in their first
// 60 characters would get equal bytes.
std::vector<uint8_t> SoundBytes(const std::string& name) {
  std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F'};
  for (char c : name) bytes.push_back(static_cast<uint8_t>(c));
  bytes.resize(64, 0x5A);
  return bytes;
}

// A file that can't be opened reads as empty, which never equals a sound's 64 bytes.
std::vector<uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void AddPaintedFrame(vistrel& movie, uint32_t at, int width, int height,
                     const std::function<uint32_t(int x, int y)>& rgb_at) {
  Owned<ImageSurface> surface(surface_create(width, height, 32, 0xFF0000, 0x00FF00, 0x0000FF));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = rgb_at(x, y);
      uint8_t* px = surface->row(y) + x * 4;
      // Blue goes first to match the surface's masks on a little-endian machine: 0x336699 is
      // stored as 99 66 33 00.
      px[0] = rgb & 0xFF, px[1] = (rgb >> 8) & 0xFF, px[2] = (rgb >> 16) & 0xFF, px[3] = 0;
    }
  uint32_t length = 0;
  EncodedFrame* encoded = lossless_encode(surface.get(), &length, kMethodLzo);
  auto frame = std::make_unique<rect_item>();
  frame->time_ms = movie.start_ms + at;
  frame->rects[0] = {0, 0, width, height};
  frame->entry_kind[0] = ENTRY_ENCODED;
  frame->set_image(0, encoded, length);
  frame->count = 1;
  // The temporary lock lasts until the end of this statement, so it covers the push. Frames are
  // appended in call order, not sorted by time.
  FrameLock(&movie.frame_lists)->frames.push_back(std::move(frame));
}

namespace {

// The movie's first frame over the whole capture: the left half in `left`,
// the right half in `right` (0xRRGGBB).
void AddFirstFrame(vistrel& movie, int width, int height, uint32_t left, uint32_t right) {
  // With an odd width the right part gets the extra column: 5 pixels split into 2 and 3.
  AddPaintedFrame(movie, 0, width, height, [&](int x, int) { return x < width / 2 ? left : right; });
}

}  // namespace

fs::path MakeProject(const fs::path& folder, const std::string& name, uint32_t rgb,
                     const std::vector<std::string>& sounds, int width, int height, uint32_t canvas_rgb) {
  fs::create_directories(folder);
  vistrel movie;
  movie.init();
  movie.canvas_rect = movie.screen_rect = movie.capture_rect = {0, 0, width, height};
  movie.start_ms = 1000;
  movie.end_ms = 3000;
  movie.control_bar_kind = 0;
  movie.track.show_pointer = 0;
  // COLORREF
  movie.canvas_color = ((canvas_rgb & 0xFF) << 16) | (canvas_rgb & 0xFF00) | ((canvas_rgb >> 16) & 0xFF);

  AddFirstFrame(movie, width, height, rgb, rgb);

  for (const std::string& sound : sounds) {
    auto* object = new sound_object(1000, 2000);
    object->wav_name = sound;
    movie.objects.add_object(ObjectPtr(object));
    // A name such as "../secret.wav" gets its sound object but no file, since writing it would
    // land outside the project folder.
    if (sound.find('/') == std::string::npos) WriteBytes(folder / sound, SoundBytes(sound));
  }
  movie.folder = folder.string();
  movie.name = name;
  movie.save();
  return folder / (name + ".mvq");
}

fs::path MakeSplitProject(const fs::path& folder, const std::string& name, uint32_t left, uint32_t right, int width,
                          int height, const std::string& description) {
  fs::create_directories(folder);
  vistrel movie;
  movie.init();
  movie.canvas_rect = movie.screen_rect = movie.capture_rect = {0, 0, width, height};
  movie.start_ms = 1000;
  movie.end_ms = 2000;
  movie.description = description;
  AddFirstFrame(movie, width, height, left, right);
  movie.folder = folder.string();
  movie.name = name;
  movie.save();
  return folder / (name + ".mvq");
}

}  // namespace projectfix
