/*
 * Keeps a list of named object groups in memory and moves it to and from one archive file. Load
 * replaces the list with the file's entries, Add, Remove and Rename edit it, and Save writes it
 * back with the fields in the order Load reads them. A refusal recorded by Load blocks both Add
 * and Save until the next Load.
 */
#include "mainframe/group_library.h"

#include <system_error>

#include "platform/archive.h"
#include "platform/message_service.h"
#include "platform/safe_file.h"

GroupLibrary::GroupLibrary() : store_(std::make_unique<object_store>()) {}

// Members are destroyed in reverse order of declaration, so the image store would go before the
// entries. Clearing first frees the groups while the store they are bound to still exists.
GroupLibrary::~GroupLibrary() { Clear(); }

void GroupLibrary::Load(const std::filesystem::path& file) {
  Clear();
  changed_ = false;
  refusal_ = Refusal::kNone;
  refused_file_.clear();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  try {
    platform::Archive ar = platform::Archive::file_reader(file);
    const uint32_t version = ar.read_u32();
    // The groups read themselves through this archive, so the version must be set before the first
    // entry.
    ar.set_version(version);
    const uint32_t count = ar.read_u32();
    // Checked before any entry is read: 256 groups load, 257 do not.
    if (count > kMaxEntries) {
      platform::log_line("group.dat: " + std::to_string(count) + " groups, not read");
      refusal_ = Refusal::kTooManyGroups;
      refused_file_ = file;
      return;
    }
    for (uint32_t i = 0; i < count; ++i) {
      std::string name = ar.read_string();
      std::unique_ptr<group_object, object_deleter> group(new group_object(0, 0));
      group->serialize(ar);
      group->bind_images(store_->cache());
      entries_.push_back({std::move(name), std::move(group)});
    }
  } catch (const std::exception& e) {
    // Keep what the user made: the damaged file goes aside, never away.
    Clear();
    // The archive was local to the try block, so it is already destroyed when the file is renamed.
    std::filesystem::path aside = file;
    aside += ".bad";
    std::filesystem::rename(file, aside, ec);
    if (!ec) {
      platform::log_line("group.dat damaged (" + std::string(e.what()) + "), kept as " + aside.string());
      return;
    }
    platform::log_line("group.dat damaged (" + std::string(e.what()) + ") and left where it is: " + ec.message());
    refusal_ = Refusal::kDamagedNotMovedAside;
    refused_file_ = file;
  }
}

bool GroupLibrary::Save(const std::filesystem::path& file) {
  // Nothing can have changed: a refused library takes no entry.
  if (refusal_ != Refusal::kNone) return true;
  platform::SafeFileWriter writer;
  if (!writer.open(file)) {
    platform::log_line("group.dat not written: " + writer.error());
    return false;
  }
  try {
    platform::Archive ar = platform::Archive::file_writer(writer.file());
    ar.set_version(kFileVersion);
    ar.write_u32(kFileVersion);
    ar.write_u32(static_cast<uint32_t>(entries_.size()));
    for (Entry& e : entries_) {
      ar.write_string(e.name);
      e.group->serialize(ar);
    }
    // Flushed inside the try, so an exception here still abandons the new file instead of
    // committing it.
    ar.flush();
  } catch (const std::exception& e) {
    writer.abandon();
    platform::log_line("group.dat not written: " + std::string(e.what()));
    return false;
  }
  if (!writer.commit()) {
    platform::log_line("group.dat not written: " + writer.error());
    return false;
  }
  changed_ = false;
  return true;
}

// With 255 entries one more fits; with 256 the group is refused and freed along with the
// parameter. Duplicate names are not checked here.
bool GroupLibrary::Add(std::string name, std::unique_ptr<group_object, object_deleter> group) {
  if (!group || entries_.size() >= kMaxEntries || refusal_ != Refusal::kNone) return false;
  group->bind_images(store_->cache());
  entries_.push_back({std::move(name), std::move(group)});
  changed_ = true;
  return true;
}

// Frees the group, so raw pointers to it become invalid, and later entries move down: after
// removing index 1, the former index 2 is 1.
void GroupLibrary::Remove(size_t index) {
  if (index >= entries_.size()) return;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  changed_ = true;
}

void GroupLibrary::Rename(size_t index, std::string name) {
  if (index >= entries_.size()) return;
  entries_[index].name = std::move(name);
  changed_ = true;
}

bool GroupLibrary::HasName(const std::string& name) const {
  for (const Entry& e : entries_)
    if (e.name == name) return true;
  return false;
}

void GroupLibrary::Clear() { entries_.clear(); }
