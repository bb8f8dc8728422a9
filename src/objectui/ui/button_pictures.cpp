/*
 * Loads a picture file into a temporary cache entry and returns a deep copy, since that entry ends
 * with the call.
 */
#include "objectui/ui/button_pictures.h"

#include "items/image_cache.h"

namespace custom_buttons {

QImage LoadPicture(const std::filesystem::path& file) {
  image_cache_entry entry;
  entry.path = file.string();
  if (!load_image_file(entry)) return {};
  entry.make_bitmap();
  const QImage* picture = entry.bitmap();
  return picture ? picture->copy() : QImage();
}

}  // namespace custom_buttons
