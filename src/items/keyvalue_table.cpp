#include "items/keyvalue_table.h"

#include <climits>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads an optional sign and decimal digits after white space; pos moves past
// what was taken. Fails on no digits or a value outside 32 bits.
bool read_decimal(const std::string& s, size_t& pos, int32_t& out) {
  while (pos < s.size() && is_space(s[pos])) ++pos;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';
  int64_t v = 0;
  size_t digits = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    v = v * 10 + (s[pos++] - '0');
    ++digits;
    if (v > int64_t{INT32_MAX} + 1) return false;
  }
  if (digits == 0) return false;
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

KeyValueEntry split_line(const std::string& line) {
  KeyValueEntry e;
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  const size_t key_start = i;
  // A leading '=' belongs to the key.
  if (i < line.size() && line[i] == '=') ++i;
  while (i < line.size() && line[i] != ' ' && line[i] != '=' && line[i] != '\t') ++i;
  e.key = line.substr(key_start, i - key_start);
  if (i >= line.size()) return e;
  ++i;  // the terminator is dropped
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '=')) ++i;
  if (i >= line.size()) return e;
  if (line[i] == '"') {
    const size_t close = line.find('"', i + 1);
    e.value = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
  } else {
    e.value = line.substr(i);
  }
  return e;
}

}  // namespace

KeyValueTable::KeyValueTable(const char* bytes, size_t length) {
  size_t pos = 0;
  while (pos < length) {
    // A line ends at CR (with a following LF) or at a lone LF: style files
    // checked out with LF endings must read the same as CR LF ones.
    size_t end = pos;
    while (end < length && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    size_t next = end;
    if (next < length) {
      if (bytes[next] == '\r' && next + 1 < length && bytes[next + 1] == '\n') next += 2;
      else ++next;
    }
    std::string text(bytes + pos, end - pos);
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    entries_.push_back(split_line(text));
    pos = next;
  }
}

bool KeyValueTable::Find(const std::string& key, std::string& value) const {
  for (const auto& e : entries_) {
    if (e.key == key) {
      value = e.value;
      return true;
    }
  }
  return false;
}

bool KeyValueTable::GetInt(const std::string& key, int& out) const {
  std::string value;
  if (!Find(key, value)) return false;
  size_t pos = 0;
  int32_t v;
  if (!read_decimal(value, pos, v)) return false;
  out = v;
  return true;
}

void KeyValueTable::ParseRect(const std::string& text, int32_t& left, int32_t& top, int32_t& right,
                              int32_t& bottom) {
  int32_t v[4];
  size_t pos = 0;
  for (auto& x : v) {
    if (!read_decimal(text, pos, x)) {
      left = top = right = bottom = 0;
      return;
    }
  }
  left = v[0];
  top = v[1];
  right = v[2];
  bottom = v[3];
}
