#pragma once
// The recent-project list of the File menu: at most five paths, the most
// recent first, kept in the profile ("application": "recent_num",
// "recent_file_%d", oldest first).
#include <string>
#include <vector>

namespace platform {
class Profile;
}

class RecentFiles {
 public:
  static constexpr size_t kMaxEntries = 5;
  // A stored count beyond this is taken as damage, not read on.
  static constexpr int kMaxStoredCount = 64;

  // Puts the path first (an equal entry moves up; the oldest falls off).
  // An empty path is ignored.
  void Add(const std::string& path);
  const std::vector<std::string>& entries() const { return entries_; }
  void Load(const platform::Profile& profile);
  void Save(platform::Profile& profile) const;

 private:
  std::vector<std::string> entries_;
};
