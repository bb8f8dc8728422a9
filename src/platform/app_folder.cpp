/*
 * Decides which folder a data file is read from or written to. Both lookups first turn the name
 * into a relative path and then test the user's folder before the program folder, so a written
 * file is the one found next time. The program folder is worked out on first use and kept in
 * g_app_folder, guarded by g_lock.
 */
#include "platform/app_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/profile.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

std::mutex g_lock;
fs::path g_app_folder;

fs::path exe_folder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path();
  return exe.parent_path();
}

}  // namespace

fs::path GetAppFolder() {
  std::lock_guard g(g_lock);
  if (g_app_folder.empty()) g_app_folder = exe_folder();
  return g_app_folder;
}

// An empty path makes the next GetAppFolder() work out the executable's folder again.
void set_app_folder(const fs::path& folder) {
  std::lock_guard g(g_lock);
  g_app_folder = folder;
}

fs::path user_data_folder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  fs::path base;
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home ? home : "/tmp") / ".local" / "share";
  }
  return base / "Belmaric" / product_name();
}

// Leading separators go because joining an absolute path to a base folder would discard the base:
// "\mouse\arrow.dat" becomes "mouse/arrow.dat".
fs::path data_relative_path(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  while (!s.empty() && s.front() == '/') s.erase(s.begin());
  return fs::path(s);
}

fs::path find_data_file(std::string_view name) {
  const fs::path rel = data_relative_path(name);
  std::error_code ec;
  for (const fs::path& base : {user_data_folder(), GetAppFolder()}) {
    const fs::path p = base / rel;
    if (fs::is_regular_file(p, ec)) return p;
  }
  return {};
}

fs::path writable_data_file(std::string_view name) {
  const fs::path rel = data_relative_path(name);
  const fs::path in_user = user_data_folder() / rel;
  std::error_code ec;
  // The user's copy is the one read first: a change written beside it, into
  // the program folder, would be lost at the next start.
  if (fs::is_regular_file(in_user, ec)) return in_user;
  const fs::path in_app = GetAppFolder() / rel;
  const fs::path dir = in_app.parent_path();
  // A file that exists must be writable itself, as a writable folder can hold a read-only file.
  if (fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK) == 0 &&
      (!fs::exists(in_app, ec) || ::access(in_app.c_str(), W_OK) == 0))
    return in_app;
  fs::create_directories(in_user.parent_path(), ec);
  return in_user;
}

}  // namespace platform
