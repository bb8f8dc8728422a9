#pragma once
// A profile of its own for each test, so object defaults start empty.
#include <memory>

#include "items/object_profile.h"
#include "platform/profile.h"
#include "test_support.h"

class ScopedObjectProfile {
 public:
  ScopedObjectProfile() : profile_(std::make_unique<platform::Profile>(dir_ / "objects.ini")) {
    set_object_profile(profile_.get());
  }
  ~ScopedObjectProfile() { set_object_profile(nullptr); }
  platform::Profile& profile() { return *profile_; }

 private:
  testsupport::TempDir dir_;
  std::unique_ptr<platform::Profile> profile_;
};

// Little-endian byte builder for golden records.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); return *this; }
  Bytes& u16(uint32_t v) { u8(v & 0xFF); return u8((v >> 8) & 0xFF); }
  Bytes& u32(uint32_t v) { u16(v & 0xFFFF); return u16(v >> 16); }
  Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  // An 8-bit archive string shorter than 255 bytes.
  Bytes& str(const std::string& s) { u8(static_cast<uint32_t>(s.size())); b.insert(b.end(), s.begin(), s.end()); return *this; }
  Bytes& raw(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); return *this; }
  Bytes& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
};
