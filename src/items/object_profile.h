#pragma once
// The style defaults of new objects in profile section "config": key = class
// prefix + suffix ("rect" + "_fcolor" gives rect_fcolor). Constructors read
// each key with the value they already hold as default; dialogs closed with
// OK write them back.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class Profile;
}

// The profile objects read and write: the program's own unless a test or a
// tool installed another (null puts the program's back).
platform::Profile& object_profile();
void set_object_profile(platform::Profile* profile);

int32_t profile_int(std::string_view prefix, std::string_view suffix, int32_t def);
// Colour words are unsigned; the profile keeps them as signed 32-bit values.
uint32_t profile_word(std::string_view prefix, std::string_view suffix, uint32_t def);
std::string profile_text(std::string_view prefix, std::string_view suffix, std::string_view def);
void write_profile_int(std::string_view prefix, std::string_view suffix, int32_t value);
void write_profile_word(std::string_view prefix, std::string_view suffix, uint32_t value);
void write_profile_text(std::string_view prefix, std::string_view suffix, std::string_view value);

// Reads the four common keys of a class prefix: _fcolor, _lcolor, _width and,
// when kind is given, _type.
void read_style_defaults(std::string_view prefix, uint32_t& fill, uint32_t& line, int32_t& width,
                         int32_t* kind);
