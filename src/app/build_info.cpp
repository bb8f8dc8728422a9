/*
 * Derives the build text from a file's first bytes and compares it with the one kept in the
 * profile, wiping the profile when they differ. The text and number parsing is kept apart from
 * reading the file and asking the kernel, so either can be given plain strings.
 */
#include "app/build_info.h"

#include <sys/utsname.h>

#include <cstdio>

#include "platform/app_folder.h"
#include "platform/profile.h"
#include "platform/text_codec.h"

std::string AppTitle() { return platform::product_name() + "2"; }

std::string BuildStringFromBytes(std::string_view bytes) {
  std::string_view tag = bytes.substr(0, 4);
  if (const size_t zero = tag.find('\0'); zero != std::string_view::npos) tag = tag.substr(0, zero);
  return "2.0 (" + platform::cp1252_to_utf8(tag) + ")";
}

std::string BuildStringFromFile(const std::filesystem::path& file) {
  char head[4] = {};
  size_t n = 0;
  if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
    n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
  }
  return BuildStringFromBytes(std::string_view(head, n));
}

std::string GetBuildString() { return BuildStringFromFile(platform::GetAppFolder() / kBuildFileName); }

bool CheckProfileVersion(platform::Profile& profile, std::string_view build) {
  if (profile.get_string("config", "vertion", "1.00") == build) return false;
  profile.wipe();
  // Has to follow the wipe, which would otherwise remove it and make the next check wipe again.
  profile.write_string("config", "vertion", build);
  profile.sync();
  return true;
}

SystemVersion SystemVersionFromRelease(std::string_view name, std::string_view release) {
  SystemVersion v;
  v.name = std::string(name);
  v.release = std::string(release);
  uint32_t* fields[] = {&v.major, &v.minor, &v.build};
  size_t i = 0;
  for (uint32_t* field : fields) {
    if (i >= release.size() || release[i] < '0' || release[i] > '9') break;
    uint32_t value = 0;
    // The limit keeps the value within 32 bits: at most nine digits are taken, so it ends at
    // 999999999 or less. A longer number stops the parse, leaving the later fields 0.
    while (i < release.size() && release[i] >= '0' && release[i] <= '9' && value < 100000000)
      value = value * 10 + static_cast<uint32_t>(release[i++] - '0');
    *field = value;
    if (i >= release.size() || release[i] != '.') break;
    ++i;
  }
  return v;
}

SystemVersion ReadSystemVersion() {
  utsname u{};
  if (::uname(&u) != 0) return {};
  return SystemVersionFromRelease(u.sysname, u.release);
}
