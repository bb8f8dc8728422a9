#pragma once
// One running instance per user: the running instance's record in the
// profile ("application"/"one") and the few bytes a second instance sends it
// over a local socket to hand over a file or a presentation request.
//
// Record "one", exactly 8 bytes: the running instance's process id, then its
// main window's id (32 bits each, little-endian). A record of any other size,
// or one whose process does not answer on the socket with the same id, names
// no running instance.
//
// Hand-over: the server greets with "ORVS" + its process id (u32). The
// client sends "ORVH" + message (u32: 1958 open a file, 1959 end and 1960
// begin a presentation recording, 1825 the options sheet to the front) +
// length (u32) + the file's absolute path in UTF-8 (1958 only; the others
// carry none). The server answers one byte:
// 1 when the message was posted to its main window, 0 when it was refused.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Profile;
}

struct RunningInstanceRecord {
  uint32_t process_id = 0;
  uint32_t window_id = 0;
};

std::vector<uint8_t> EncodeRunningInstanceRecord(const RunningInstanceRecord& record);
// Null unless the value has exactly 8 bytes and names a process.
std::optional<RunningInstanceRecord> DecodeRunningInstanceRecord(const std::vector<uint8_t>& value);
std::optional<RunningInstanceRecord> ReadRunningInstanceRecord(platform::Profile& profile);
// Writes "one" and syncs the profile, so another process reads it at once.
bool RegisterRunningInstance(platform::Profile& profile, const RunningInstanceRecord& record);

// The longest path a hand-over carries.
inline constexpr uint32_t kMaxHandOverPath = 4096;
inline constexpr size_t kServerHelloBytes = 8;

struct HandOver {
  uint32_t message = 0;
  std::string path;
};
std::vector<uint8_t> EncodeServerHello(uint32_t process_id);
std::optional<uint32_t> DecodeServerHello(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> EncodeHandOver(const HandOver& hand_over);

enum class HandOverParse { kIncomplete, kBad, kDone };
// Reads one hand-over from the bytes received so far. kBad for a wrong
// magic, an unknown message, a path on 1825/1959/1960, and on 1958 a missing,
// relative, too long or not UTF-8 path or one holding a zero byte; trailing
// bytes are bad too. Nothing in a hand-over is ever run: it opens a file.
HandOverParse ParseHandOver(const std::vector<uint8_t>& bytes, HandOver& out);

// The socket of the instance that keeps the given profile: in the user's
// runtime folder ($XDG_RUNTIME_DIR when it is a folder of this user's that
// no one else may enter, else /tmp/orvanto-<uid>, made so), named after the
// product and the profile file. Empty, with a reason in error, when no
// such folder can be had.
std::filesystem::path InstanceSocketPath(const std::filesystem::path& profile_file, std::string* error);
// True when the folder exists, is no symbolic link, belongs to this user
// and grants nothing to others.
bool IsPrivateFolder(const std::filesystem::path& folder);
