#pragma once
// Little-endian byte assembly for hand-made fixtures: records are built
// field by field from their layouts, never by our own writers.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

struct Le {
  std::vector<uint8_t> b;
  Le& u8(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Le& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Le& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  Le& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Le& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
  Le& f64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    return u32(static_cast<uint32_t>(u)).u32(static_cast<uint32_t>(u >> 32));
  }
  Le& raw(const std::vector<uint8_t>& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  // An archive string in its 8-bit form (short strings only).
  Le& str(const std::string& s) {
    u8(static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
};

}  // namespace testsupport
