#pragma once
// A small text file (a note style) as an ordered list of key/value pairs.
// Construction never fails: every byte sequence gives some list of entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct KeyValueEntry {
  std::string key;
  std::string value;
};

class KeyValueTable {
 public:
  KeyValueTable(const char* bytes, size_t length);
  virtual ~KeyValueTable() = default;

  // First entry whose key equals key byte for byte; value untouched when absent.
  bool Find(const std::string& key, std::string& value) const;
  // Find, then a decimal integer; out untouched on any failure.
  bool GetInt(const std::string& key, int& out) const;
  // Four decimal integers separated by white space; all 0 if any is missing.
  static void ParseRect(const std::string& text, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);

  const std::vector<KeyValueEntry>& entries() const { return entries_; }

 private:
  std::vector<KeyValueEntry> entries_;
};
