#include "recorder/presentation_road.h"

#include <algorithm>
#include <climits>
#include <system_error>

#include "app/translation.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

fs::path PresentationRoot(platform::Profile& profile, const fs::path& documents) {
  std::string dir = profile.get_string("config", "ppt_dir");
  if (dir.empty()) dir = documents.string();
  return fs::path(dir) / "PowerPoint";
}

bool ClaimPresentationFolder(const fs::path& root, PresentationFolder* out, std::string* error, int limit) {
  std::error_code ec;
  fs::create_directories(root, ec);
  if (!fs::is_directory(root, ec)) {
    if (error) *error = FormatTranslated("The folder %s cannot be created.", root.string().c_str());
    return false;
  }
  for (int n = 0; n < limit; ++n) {
    const std::string name = "PPT" + std::to_string(n);
    const fs::path folder = root / name;
    // Creating the folder is the claim: it fails when it exists already,
    // whoever made it.
    if (fs::create_directory(folder, ec) && !ec) {
      out->name = name;
      out->folder = folder;
      return true;
    }
    // A root that refuses new folders refuses them all.
    if (ec && ec != std::errc::file_exists) {
      if (error)
        *error = FormatTranslated("No folder can be created in %s (%s).", root.string().c_str(), ec.message().c_str());
      return false;
    }
  }
  if (error)
    *error = FormatTranslated("Every recording folder PPT0 to PPT%d in %s is taken.", limit - 1, root.string().c_str());
  return false;
}

platform::Rect ReadPresentationRect(platform::Profile& profile, int screen_width, int screen_height) {
  if (profile.get_int("config", "ppt_fullscreen", 0) != 0) return {0, 0, screen_width, screen_height};
  const int left = profile.get_int("config", "ppt_left", 0), top = profile.get_int("config", "ppt_top", 0);
  // Sums kept within the coordinate range: a wild stored size gives a wide
  // area, not a wrapped one.
  const auto far_edge = [](int start, int size) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{start} + size, INT32_MIN, INT32_MAX));
  };
  return {left, top, far_edge(left, profile.get_int("config", "ppt_width", 640)),
          far_edge(top, profile.get_int("config", "ppt_height", 480))};
}

void SlideShowHandshake::Begin() {
  polls_ = 0;
  // Two writes, in this order, each in the file before the add-in can look:
  // it waits for "ppt_run" and must then find "ppt_record" cleared.
  profile_.write_int("config", "ppt_record", 0);
  profile_.sync();
  profile_.write_int("config", "ppt_run", 1);
  profile_.sync();
}

SlideShowHandshake::Result SlideShowHandshake::Poll() {
  ++polls_;
  profile_.sync();
  if (profile_.get_int("config", "ppt_record", 0) == 1) return kShowRunning;
  return polls_ >= max_polls_ ? kGaveUp : kWaiting;
}
