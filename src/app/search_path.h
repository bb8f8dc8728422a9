#pragma once
// Loads a whole file into memory, from disk or from the folders and ZIP
// archives of a search-path list.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/zip_reader.h"

struct SearchPathEntry {
  std::string name;     // relative, '/' separated
  uint32_t offset = 0;  // of the member's local header (archives)
  uint32_t size = 0;    // of the member's data
  ZipMember member;     // the archive directory's record (archives)
};

struct SearchPathNode {
  enum Kind : uint32_t { kZipArchive = 0, kFolder = 1 };
  std::filesystem::path path;  // the archive file or the folder
  uint32_t kind = kFolder;
  std::vector<SearchPathEntry> entries;
};

using SearchPathList = std::vector<SearchPathNode>;

struct LoadedFile {
  enum Kind : uint32_t { kArchiveMember = 0, kDiskFile = 1 };
  std::vector<uint8_t> data;
  uint32_t kind = kDiskFile;
  size_t size() const { return data.size(); }
};

// Mode 2 compares names case-insensitively (ASCII).
constexpr int kSearchPathIgnoreCase = 2;

// The path itself when it opens; otherwise the first entry of the list
// whose name equals it. Null when nothing matched or the match cannot be
// read (a refused archive member is logged).
std::unique_ptr<LoadedFile> SearchPathOpen(const SearchPathList* list, const char* path, int mode = 0);
// Over the program-wide list.
std::unique_ptr<LoadedFile> OpenSearchPathFile(const char* path, int mode = 0);
// The program-wide list; nothing fills it in this program.
SearchPathList& program_search_path();
// Frees a loaded file. A handle of another kind than archive member or
// disk file prints "pk_close_file free memory error!\n" to the standard
// output.
void pk_close_file(std::unique_ptr<LoadedFile> file);

// Nodes for the list: an archive's members from its central directory, or
// every file below a folder. False when the archive is unreadable or the
// folder does not exist.
bool AddSearchPathArchive(SearchPathList& list, const std::filesystem::path& archive);
bool AddSearchPathFolder(SearchPathList& list, const std::filesystem::path& folder);
