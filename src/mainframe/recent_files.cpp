/*
 * Keeps a short list of project paths, newest first and without duplicates. Save writes it oldest
 * first, so that Load can replay the entries through Add and arrive at the same order.
 */
#include "mainframe/recent_files.h"

#include <algorithm>
#include <string>

#include "platform/profile.h"

void RecentFiles::Add(const std::string& path) {
  if (path.empty()) return;
  entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
  // With five entries the oldest goes before the insert, so the count returns to five. An equal
  // path was erased above, so moving it up pushes nothing out.
  if (entries_.size() >= kMaxEntries) entries_.resize(kMaxEntries - 1);
  entries_.insert(entries_.begin(), path);
}

void RecentFiles::Load(const platform::Profile& profile) {
  entries_.clear();
  const int n = std::clamp(profile.get_int("application", "recent_num", 0), 0, kMaxStoredCount);
  for (int i = 0; i < n; ++i) Add(profile.get_string("application", "recent_file_" + std::to_string(i)));
}

void RecentFiles::Save(platform::Profile& profile) const {
  profile.write_int("application", "recent_num", static_cast<int>(entries_.size()));
  int i = 0;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    profile.write_string("application", "recent_file_" + std::to_string(i++), *it);
}
