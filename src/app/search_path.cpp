/*
 * Finds a file by name and returns its whole content in memory. A lookup tries the path on disk
 * first and then walks the list's nodes in order, reading the match from its folder or unpacking
 * it from its archive. The two Add functions build those nodes beforehand by listing an archive's
 * directory or a folder's tree, so a lookup compares names with that listing and touches the disk
 * only for the file it opens.
 */
#include "app/search_path.h"

#include <cstdio>
#include <string_view>
#include <system_error>

#include "platform/message_service.h"

namespace fs = std::filesystem;

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// An empty file gives a LoadedFile without data; null is kept for a path that is no regular file,
// cannot be opened or fails while being read.
std::unique_ptr<LoadedFile> read_whole(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return nullptr;
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) return nullptr;
  auto file = std::make_unique<LoadedFile>();
  file->kind = LoadedFile::kDiskFile;
  char buffer[64 * 1024];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) file->data.insert(file->data.end(), buffer, buffer + n);
  // fread returns 0 at the end of the file and on an error alike; without this test a partly read
  // file would pass as complete.
  if (std::ferror(f.get())) return nullptr;
  return file;
}

}  // namespace

// The first entry with the wanted name settles the result: if it cannot be read, the answer is
// null and later nodes are not tried. Folding applies to the list's names only, as the direct
// attempt uses the path as given.
std::unique_ptr<LoadedFile> SearchPathOpen(const SearchPathList* list, const char* path, int mode) {
  if (!path) return nullptr;
  if (auto file = read_whole(path)) return file;
  if (!list) return nullptr;
  const bool fold = mode == kSearchPathIgnoreCase;
  const std::string wanted = fold ? ascii_lower(path) : std::string(path);
  for (const SearchPathNode& node : *list) {
    if (node.kind != SearchPathNode::kZipArchive && node.kind != SearchPathNode::kFolder) continue;
    for (const SearchPathEntry& entry : node.entries) {
      if ((fold ? ascii_lower(entry.name) : entry.name) != wanted) continue;
      // Entry names come from archives and folders: one that climbs out of
      // its node is never opened.
      if (!IsSafeMemberName(entry.name)) return nullptr;
      if (node.kind == SearchPathNode::kZipArchive) {
        FilePtr f(std::fopen(node.path.c_str(), "rb"));
        // The member reader gets the file positioned at the member's local header, the offset that
        // AddSearchPathArchive stored.
        if (!f || std::fseek(f.get(), static_cast<long>(entry.offset), SEEK_SET) != 0) return nullptr;
        std::string why;
        auto data = ZipMemberReader(f.get(), &entry.member, &why);
        if (!data) {
          platform::log_line("Archive member " + entry.name + " of " + node.path.string() + " refused: " + why);
          return nullptr;
        }
        auto file = std::make_unique<LoadedFile>();
        file->kind = LoadedFile::kArchiveMember;
        file->data = std::move(*data);
        return file;
      }
      std::string rel = entry.name;
      // A backslash is an ordinary character in a POSIX file name, so it has to become a slash to
      // separate folders.
      for (char& c : rel)
        if (c == '\\') c = '/';
      return read_whole(node.path / rel);
    }
  }
  return nullptr;
}

SearchPathList& program_search_path() {
  static SearchPathList list;
  return list;
}

std::unique_ptr<LoadedFile> OpenSearchPathFile(const char* path, int mode) {
  return SearchPathOpen(&program_search_path(), path, mode);
}

// Taking the pointer by value is what frees the file: it is destroyed on return, whether or not
// the message was printed. Null is accepted.
void pk_close_file(std::unique_ptr<LoadedFile> file) {
  if (file && file->kind != LoadedFile::kArchiveMember && file->kind != LoadedFile::kDiskFile) {
    std::fputs("pk_close_file free memory error!\n", stdout);
    std::fflush(stdout);
  }
}

// The node joins the list only once it is complete, so a refused archive leaves the list
// unchanged.
bool AddSearchPathArchive(SearchPathList& list, const fs::path& archive) {
  std::string why;
  auto members = ReadZipDirectory(archive, &why);
  if (!members) {
    platform::log_line("Archive " + archive.string() + " not added to the search path: " + why);
    return false;
  }
  SearchPathNode node;
  node.path = archive;
  node.kind = SearchPathNode::kZipArchive;
  for (ZipMember& m : *members) {
    SearchPathEntry e;
    e.name = m.name;
    e.offset = m.header_offset;
    e.size = m.size;
    // Must stay the last use of m, since the move may empty the name copied above.
    e.member = std::move(m);
    node.entries.push_back(std::move(e));
  }
  list.push_back(std::move(node));
  return true;
}

bool AddSearchPathFolder(SearchPathList& list, const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  SearchPathNode node;
  node.path = folder;
  node.kind = SearchPathNode::kFolder;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Skips the folders themselves as entries; the iterator still descends into them.
    if (!it->is_regular_file(ec)) continue;
    SearchPathEntry e;
    e.name = fs::relative(it->path(), folder, ec).generic_string();
    // Sizes beyond 32 bits are clamped instead of wrapping: 5368709120 bytes are stored as
    // 4294967295.
    e.size = static_cast<uint32_t>(std::min<uintmax_t>(it->file_size(ec), UINT32_MAX));
    node.entries.push_back(std::move(e));
  }
  list.push_back(std::move(node));
  return true;
}
