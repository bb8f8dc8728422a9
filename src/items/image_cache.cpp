#include "items/image_cache.h"

#include <QString>
#include <fstream>
#include <iterator>

#include "imaging/image_loaders.h"
#include "imaging/image_surface.h"

namespace {

std::string lower_extension(const std::string& stored) {
  const size_t slash = stored.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? stored : stored.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  return QString::fromStdString(name.substr(dot)).toLower().toStdString();
}

bool read_whole_file(const std::filesystem::path& p, std::vector<uint8_t>& out) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}
}  // namespace

std::filesystem::path stored_path_to_file(const std::string& stored) {
  std::string s = stored;
  for (char& c : s)
    if (c == '\\') c = '/';
  return std::filesystem::path(s);
}

bool same_image_path(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).toLower() == QString::fromStdString(b).toLower();
}

bool load_image_file(image_cache_entry& entry) {
  const std::string ext = lower_extension(entry.path);
  const std::filesystem::path file = stored_path_to_file(entry.path);
  if (ext == ".gif") {
    std::vector<uint8_t> bytes;
    if (!read_whole_file(file, bytes) || bytes.size() < 6 || bytes[0] != 'G' || bytes[1] != 'I' || bytes[2] != 'F')
      return false;
    entry.gif_file = std::move(bytes);
    entry.gif_frame = 0;
    return true;
  }
  uint32_t length = 0;
  EncodedFrame* frame = nullptr;
  if (ext == ".jpg" || ext == ".jpe" || ext == ".jpeg")
    frame = lossless_from_jpeg_file(file, &length);
  else if (ext == ".bmp")
    frame = lossless_from_bmp_file(file, &length);
  else if (ext == ".tga")
    frame = lossless_from_tga_file(file, &length);
  else if (ext == ".png")
    frame = lossless_from_png_file(file, &length);
  if (!frame) return false;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(frame);
  entry.image_data.assign(bytes, bytes + length);
  surface_free(frame);
  return length > 0;
}

void image_cache_entry::serialize(platform::Archive& ar) {
  if (ar.is_storing()) {
    ar.write_string(path);
    ar.write_u32(static_cast<uint32_t>(image_data.size()));
    ar.write_bytes(image_data.data(), image_data.size());
    ar.write_u32(static_cast<uint32_t>(gif_file.size()));
    ar.write_bytes(gif_file.data(), gif_file.size());
    return;
  }
  gif_frame = 0;
  image_data.clear();
  gif_file.clear();
  path = ar.read_string();
  image_data = ar.read_block(ar.read_u32());
  if (ar.version() > 16) gif_file = ar.read_block(ar.read_u32());
}

std::unique_ptr<image_cache_entry> image_cache_entry::clone() const {
  auto copy = std::make_unique<image_cache_entry>();
  copy->image_data = image_data;
  copy->path = path;
  copy->use_count = use_count;
  copy->lossless_only = lossless_only;
  copy->gif_file = gif_file;
  return copy;
}

image_object::image_object(uint32_t start, uint32_t end) : timeline_object(start, end) { type = OBJ_IMAGE; }

void image_object::serialize(platform::Archive& ar) {
  timeline_object::serialize(ar);
  if (ar.is_storing())
    ar.write_string(path);
  else
    path = ar.read_string();
}

void image_object::release() {
  if (entry && entry->use_count > 0) --entry->use_count;
  entry = nullptr;
}

ObjectPtr image_object::clone() const {
  auto* copy = new image_object(0, 0);
  copy_to(*copy);
  copy->path = path;
  return ObjectPtr(copy);
}
