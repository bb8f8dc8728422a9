/*
 * Lets a second start find the instance that already runs and pass it a request. Two ids go into
 * the profile as a fixed 8-byte value, the socket's two ends trade a hello and a hand-over as byte
 * strings, and the socket's name follows from the profile file, so both ends work out the same
 * one. The functions here build and check bytes and paths; opening the connection is left to the
 * caller.
 */
#include "app/running_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

constexpr char kHelloMagic[4] = {'O', 'R', 'V', 'S'};
constexpr char kHandOverMagic[4] = {'O', 'R', 'V', 'H'};
constexpr uint32_t kAddinFront = 1825, kOpenFile = 1958, kEndPresentation = 1959, kBeginPresentation = 1960;

// Shifting instead of copying memory keeps the byte order independent of the machine: 1958 (0x7A6)
// becomes A6 07 00 00.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t get_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool valid_utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    if (c < 0x80) n = 0;
    else if (c >= 0xC2 && c <= 0xDF) n = 1;
    else if ((c & 0xF0) == 0xE0) n = 2;
    else if (c >= 0xF0 && c <= 0xF4) n = 3;
    else return false;
    for (size_t k = 1; k <= n; ++k)
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

// 32-bit FNV-1a, where the wrap-around of the unsigned product is intended. The result ends up in
// the socket's name, so changing it would keep two builds from finding each other.
uint32_t fnv1a(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

std::vector<uint8_t> EncodeRunningInstanceRecord(const RunningInstanceRecord& record) {
  std::vector<uint8_t> out;
  put_u32(out, record.process_id);
  put_u32(out, record.window_id);
  return out;
}

// The size test comes first because both reads below rely on 8 bytes being there.
std::optional<RunningInstanceRecord> DecodeRunningInstanceRecord(const std::vector<uint8_t>& value) {
  if (value.size() != 8) return std::nullopt;
  RunningInstanceRecord r{get_u32(value.data()), get_u32(value.data() + 4)};
  if (r.process_id == 0) return std::nullopt;
  return r;
}

std::optional<RunningInstanceRecord> ReadRunningInstanceRecord(platform::Profile& profile) {
  profile.sync();  // another instance may have written it since
  const auto value = profile.get_binary("application", "one");
  if (!value) return std::nullopt;
  return DecodeRunningInstanceRecord(*value);
}

bool RegisterRunningInstance(platform::Profile& profile, const RunningInstanceRecord& record) {
  const bool ok = profile.write_binary("application", "one", EncodeRunningInstanceRecord(record));
  profile.sync();
  return ok;
}

std::vector<uint8_t> EncodeServerHello(uint32_t process_id) {
  std::vector<uint8_t> out(kHelloMagic, kHelloMagic + 4);
  put_u32(out, process_id);
  return out;
}

std::optional<uint32_t> DecodeServerHello(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != kServerHelloBytes || std::memcmp(bytes.data(), kHelloMagic, 4) != 0) return std::nullopt;
  return get_u32(bytes.data() + 4);
}

std::vector<uint8_t> EncodeHandOver(const HandOver& hand_over) {
  std::vector<uint8_t> out(kHandOverMagic, kHandOverMagic + 4);
  put_u32(out, hand_over.message);
  put_u32(out, static_cast<uint32_t>(hand_over.path.size()));
  out.insert(out.end(), hand_over.path.begin(), hand_over.path.end());
  return out;
}

// Can be called again each time more bytes arrive. Each stage checks a field as soon as it is
// complete, so a bad hand-over is refused without waiting for its end. out is written only on
// kDone.
HandOverParse ParseHandOver(const std::vector<uint8_t>& bytes, HandOver& out) {
  const size_t have = bytes.size();
  // Compares just the bytes at hand: none or "OR" passes and counts as incomplete, "OX" is bad at
  // once.
  if (std::memcmp(bytes.data(), kHandOverMagic, std::min<size_t>(have, 4)) != 0) return HandOverParse::kBad;
  if (have < 8) return HandOverParse::kIncomplete;
  const uint32_t message = get_u32(bytes.data() + 4);
  if (message != kOpenFile && message != kEndPresentation && message != kBeginPresentation && message != kAddinFront)
    return HandOverParse::kBad;
  if (have < 12) return HandOverParse::kIncomplete;
  const uint32_t length = get_u32(bytes.data() + 8);
  // Tested before the length is used, so a sender cannot make the server wait for more than
  // kMaxHandOverPath bytes of path. The path "/a" has length 2 and needs exactly 14 bytes: 13 are
  // incomplete, 15 are bad.
  if (message == kOpenFile ? (length == 0 || length > kMaxHandOverPath) : length != 0) return HandOverParse::kBad;
  if (have < 12 + size_t(length)) return HandOverParse::kIncomplete;
  if (have > 12 + size_t(length)) return HandOverParse::kBad;
  std::string path(reinterpret_cast<const char*>(bytes.data() + 12), length);
  if (message == kOpenFile &&
      (path.front() != '/' || path.find('\0') != std::string::npos || !valid_utf8(path)))
    return HandOverParse::kBad;
  out.message = message;
  out.path = std::move(path);
  return HandOverParse::kDone;
}

bool IsPrivateFolder(const fs::path& folder) {
  struct stat st{};
  // lstat does not follow a symbolic link, so a link to a private folder fails the directory test
  // below.
  if (::lstat(folder.c_str(), &st) != 0) return false;
  // The mask 077 covers the group's and others' rights: mode 0700 passes, 0750 does not.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

fs::path InstanceSocketPath(const fs::path& profile_file, std::string* error) {
  fs::path folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && runtime[0] == '/' && IsPrivateFolder(runtime)) {
    folder = runtime;
  } else {
    folder = "/tmp/orvanto-" + std::to_string(::geteuid());
    // A folder left by an earlier run gives EEXIST, which is no error here; the ownership and mode
    // test below decides about it.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      if (error) *error = "cannot make " + folder.string() + ": " + std::strerror(errno);
      return {};
    }
    // Someone else's folder of that name, or one others may enter, is not used.
    if (!IsPrivateFolder(folder)) {
      if (error) *error = folder.string() + " is not a private folder of this user";
      return {};
    }
  }
  char tag[9];
  static const char kHex[] = "0123456789abcdef";
  const uint32_t h = fnv1a(profile_file.string());
  // Takes the hash four bits at a time from the top, keeping leading zeros: 0xABCD gives
  // "0000abcd". Profiles with the same file name in different folders thus normally get different
  // sockets.
  for (int i = 0; i < 8; ++i) tag[i] = kHex[(h >> (28 - 4 * i)) & 0xF];
  tag[8] = 0;
  std::string product = profile_file.stem().string();
  return folder / (product + "-" + tag + ".socket");
}
