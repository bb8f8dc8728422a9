/*
 * Maps the system's numeric folder ids to the desktop platform's standard locations through Qt. An
 * id without a mapping, or a location that is not an existing folder in the end, leads to the
 * folder configured in the profile.
 */
#include "app/special_folder.h"

#include <QStandardPaths>
#include <QString>

#include "platform/app_folder.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

bool standard_location(int folder_id, QStandardPaths::StandardLocation& out) {
  switch (folder_id) {
    case kCsidlDesktop:
    case kCsidlDesktopDirectory: out = QStandardPaths::DesktopLocation; return true;
    case kCsidlPersonal: out = QStandardPaths::DocumentsLocation; return true;
    case kCsidlMyMusic: out = QStandardPaths::MusicLocation; return true;
    case kCsidlMyVideo: out = QStandardPaths::MoviesLocation; return true;
    case kCsidlMyPictures: out = QStandardPaths::PicturesLocation; return true;
    // The generic locations carry no organization or application name, so the caller gets the
    // shared parent folder.
    case kCsidlAppData: out = QStandardPaths::GenericConfigLocation; return true;
    case kCsidlLocalAppData: out = QStandardPaths::GenericDataLocation; return true;
    default: return false;
  }
}

}  // namespace

fs::path GetSpecialFolder(int folder_id, bool create) {
  QStandardPaths::StandardLocation location;
  if (standard_location(folder_id, location)) {
    const QString found = QStandardPaths::writableLocation(location);
    if (!found.isEmpty()) {
      const fs::path folder = found.toStdString();
      std::error_code ec;
      if (create) fs::create_directories(folder, ec);
      // The error of create_directories is not looked at; whether the folder now exists decides.
      // Without create, a missing folder falls through to the profile's setting.
      if (fs::is_directory(folder, ec)) return folder;
    }
  }
  const std::string fallback =
      platform::app_profile().get_string("config", "default_dir", platform::GetAppFolder().string());
  return fs::path(fallback);
}
