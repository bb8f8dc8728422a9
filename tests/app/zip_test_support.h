#pragma once
// Archives made at test time by Debian's zip, and byte surgery on them.
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace ziptest {

struct Member {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Text, compressible and incompressible data, an empty file and folders.
inline std::vector<Member> sample_members() {
  std::vector<Member> m;
  const std::string text = "Orvanto plays its sounds from archives too.\n";
  m.push_back({"readme.txt", {text.begin(), text.end()}});
  std::vector<uint8_t> wave(200000);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<uint8_t>((i * i / 7) ^ (i >> 5));
  m.push_back({"sound/click.wav", wave});
  std::mt19937 rng(7);
  std::vector<uint8_t> noise(70000);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  m.push_back({"sound/deep/Noise.BIN", noise});
  m.push_back({"empty.dat", {}});
  m.push_back({"zeros.raw", std::vector<uint8_t>(1 << 20, 0)});
  return m;
}

// Writes the members below dir/src and zips them (level 0 = stored,
// 9 = deflated) into dir/name, folders included.
inline std::filesystem::path make_zip(const std::filesystem::path& dir, const std::string& name, int level,
                                      const std::vector<Member>& members) {
  const auto src = dir / ("src-" + name);
  for (const Member& m : members) {
    std::filesystem::create_directories((src / m.name).parent_path());
    testsupport::write_file(src / m.name, m.bytes);
  }
  const auto out = dir / name;
  const std::string cmd = "cd '" + src.string() + "' && zip -q -r -" + std::to_string(level) + " '" + out.string() + "' .";
  if (testsupport::run(cmd) != 0) return {};
  return out;
}

inline uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
inline void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Offsets of a member's local and central headers, found by signature and name.
inline size_t find_header(const std::vector<uint8_t>& b, uint32_t sig, const std::string& name) {
  const size_t name_at = sig == 0x04034b50 ? 30 : 46;
  for (size_t i = 0; i + name_at + name.size() <= b.size(); ++i)
    if (get32(b, i) == sig && std::string(b.begin() + i + name_at, b.begin() + i + name_at + name.size()) == name)
      return i;
  return std::string::npos;
}
inline size_t local_of(const std::vector<uint8_t>& b, const std::string& name) { return find_header(b, 0x04034b50, name); }
inline size_t central_of(const std::vector<uint8_t>& b, const std::string& name) {
  return find_header(b, 0x02014b50, name);
}

}  // namespace ziptest
