/*
 * Looks up style defaults by joining a class prefix and a suffix into one key of a single profile
 * section. The typed read and write helpers go through object_profile, which picks the installed
 * profile or the application's own at each call, so a switch takes effect with the next access.
 */
#include "items/object_profile.h"

#include <atomic>

#include "platform/profile.h"

namespace {
// Not owned: whoever installs a profile must keep it alive until another one or null replaces it.
std::atomic<platform::Profile*> g_profile{nullptr};
constexpr std::string_view kSection = "config";

std::string key(std::string_view prefix, std::string_view suffix) {
  std::string k(prefix);
  k += suffix;
  return k;
}
}  // namespace

platform::Profile& object_profile() {
  platform::Profile* p = g_profile.load();
  return p ? *p : platform::app_profile();
}

void set_object_profile(platform::Profile* profile) { g_profile.store(profile); }

int32_t profile_int(std::string_view prefix, std::string_view suffix, int32_t def) {
  return object_profile().get_int(kSection, key(prefix, suffix), def);
}

// The cast to signed and back keeps all 32 bits: 0xFF000000 is stored as -16777216 and returns as
// 0xFF000000.
uint32_t profile_word(std::string_view prefix, std::string_view suffix, uint32_t def) {
  return static_cast<uint32_t>(object_profile().get_int(kSection, key(prefix, suffix), static_cast<int32_t>(def)));
}

std::string profile_text(std::string_view prefix, std::string_view suffix, std::string_view def) {
  return object_profile().get_string(kSection, key(prefix, suffix), def);
}

void write_profile_int(std::string_view prefix, std::string_view suffix, int32_t value) {
  object_profile().write_int(kSection, key(prefix, suffix), value);
}

void write_profile_word(std::string_view prefix, std::string_view suffix, uint32_t value) {
  object_profile().write_int(kSection, key(prefix, suffix), static_cast<int32_t>(value));
}

void write_profile_text(std::string_view prefix, std::string_view suffix, std::string_view value) {
  object_profile().write_string(kSection, key(prefix, suffix), value);
}

// The references are defaults and results at once, so the caller must initialise them, and *kind
// too when it is given.
void read_style_defaults(std::string_view prefix, uint32_t& fill, uint32_t& line, int32_t& width, int32_t* kind) {
  fill = profile_word(prefix, "_fcolor", fill);
  line = profile_word(prefix, "_lcolor", line);
  if (kind) *kind = profile_int(prefix, "_type", *kind);
  width = profile_int(prefix, "_width", width);
}
