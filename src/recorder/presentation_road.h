#pragma once
// The presentation recording road without its windows: where a recording
// of a slide show goes (a fresh numbered folder "PPT<n>" below the root),
// which part of the screen it records, and the handshake with the
// presentation program's add-in, which runs through two profile values
// that both processes read and write ("config"/"ppt_record" and
// "config"/"ppt_run"). docs/PRESENTATION.md states the peer's side.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/rect.h"

namespace platform {
class Profile;
}

// The root of presentation recordings: "config"/"ppt_dir" (the documents
// folder when unset or empty) + "/PowerPoint".
std::filesystem::path PresentationRoot(platform::Profile& profile, const std::filesystem::path& documents);

struct PresentationFolder {
  std::string name;                   // "PPT<n>"
  std::filesystem::path folder;       // root/"PPT<n>"
};
// Creates the root when needed and claims the first "PPT<n>" (n from 0)
// that does not exist by creating it: the folder is kept, so a second
// recording started at the same time takes the next number. At most
// `limit` numbers are tried; false with the reason in `error` when no
// folder could be made (an unwritable root, a file in the way, all taken).
inline constexpr int kPresentationFolderLimit = 100000;
bool ClaimPresentationFolder(const std::filesystem::path& root, PresentationFolder* out, std::string* error,
                             int limit = kPresentationFolderLimit);

// The slide-show area: the whole screen when "ppt_fullscreen" is not 0,
// else "ppt_left"/"ppt_top" (0, 0) with "ppt_width"/"ppt_height"
// (640, 480).
platform::Rect ReadPresentationRect(platform::Profile& profile, int screen_width, int screen_height);

// The handshake: Begin writes "ppt_record" = 0, then "ppt_run" = 1, to the
// file at once; each Poll reads "ppt_record" from the file again. The show
// runs when the add-in has set it to 1; after `max_polls` polls without it
// the wait gives up (and the recording goes on as if the show ran).
class SlideShowHandshake {
 public:
  static constexpr int kPollMs = 50;
  static constexpr int kMaxPolls = 2000;
  enum Result { kWaiting, kShowRunning, kGaveUp };

  explicit SlideShowHandshake(platform::Profile& profile, int max_polls = kMaxPolls)
      : profile_(profile), max_polls_(max_polls) {}
  void Begin();
  Result Poll();
  int polls() const { return polls_; }

 private:
  platform::Profile& profile_;
  int max_polls_;
  int polls_ = 0;
};
