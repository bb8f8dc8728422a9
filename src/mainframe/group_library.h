#pragma once
// The group library: named object groups the user keeps for later projects,
// stored in "group.dat" (u32 archive version, u32 count, then per entry the
// name and the group's own stored form). Its pictures bind to an image
// store of their own.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "items/group_object.h"
#include "items/object_store.h"

class GroupLibrary {
 public:
  static constexpr uint32_t kFileVersion = 20;
  static constexpr size_t kMaxEntries = 256;  // a larger file would not load again

  struct Entry {
    std::string name;
    std::unique_ptr<group_object, object_deleter> group;
  };

  GroupLibrary();
  ~GroupLibrary();

  // Why a file found at load was not read and must be left as it is.
  enum class Refusal { kNone, kTooManyGroups, kDamagedNotMovedAside };

  // Reads the file; a missing file leaves the library empty. A damaged one
  // is moved aside to "<file>.bad" and the library starts empty. A file
  // that holds more than 256 groups, or a damaged one that cannot be moved
  // aside, is refused: the library stays empty and that file is never
  // written over (it may hold the user's groups), nothing can be added.
  void Load(const std::filesystem::path& file);
  // Writes the file (through a temporary one), never while a file is
  // refused. False when the write failed.
  bool Save(const std::filesystem::path& file);
  // Appends an entry and binds its pictures; false (nothing kept) when the
  // library is full or its file was refused.
  bool Add(std::string name, std::unique_ptr<group_object, object_deleter> group);
  // The refused file and why, for telling the user.
  Refusal refusal() const { return refusal_; }
  const std::filesystem::path& refused_file() const { return refused_file_; }
  void Remove(size_t index);
  void Rename(size_t index, std::string name);
  // Whether an entry has exactly this name (byte-wise, case counts).
  bool HasName(const std::string& name) const;
  // Releases and frees every group.
  void Clear();
  void MarkChanged() { changed_ = true; }

  const std::vector<Entry>& entries() const { return entries_; }
  object_store& image_store() { return *store_; }

 private:
  std::vector<Entry> entries_;
  std::unique_ptr<object_store> store_;
  bool changed_ = false;
  Refusal refusal_ = Refusal::kNone;
  std::filesystem::path refused_file_;
};
