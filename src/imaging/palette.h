#pragma once
// The program-wide current 256-colour palette, its two built-in tables, palette
// files (256 red-green-blue triples, 768 bytes) and the nearest-colour cache.
#include <cstdint>
#include <string>

inline constexpr int kPaletteBytes = 768;

// The built-in tables, 256 red-green-blue triples each.
const uint8_t* windows_palette_table();
const uint8_t* mac_palette_table();

// Sets the current palette to the Windows table; returns 1.
int palette_init_current();
// The current palette after: nothing for null or "current", the built-in
// table for "windows" or "mac", else palette_load(name).
const uint8_t* palette_select(const char* name);
// Reads up to 768 bytes of the file into the current palette; 0 when the file
// cannot be opened (a backslash path is also tried with '/').
int palette_load(const std::string& path);
// Writes the 768 bytes to a new file; 0 when it cannot be created.
int palette_save(const std::string& path);
void palette_free_current();
// Replaces the current palette's leading `bytes` bytes (at most 768) by the
// given triples (the colour-table editor's changes, or a copy put back).
void palette_set_current(const uint8_t* triples, int bytes);

// Nearest-colour cache of n x n x n cells (n = 8, 16 or 32). A lookup may
// store a new one-entry bucket, so one cache serves one thread.
struct ColorCache;
ColorCache* color_cache_build(const uint8_t* palette, int entries, int n);
// The same without one palette index (the transparent entry of an indexed
// SWF picture); null for an n other than 8, 16, 32.
ColorCache* color_cache_build_excluding(const uint8_t* palette, int entries, int n, int excluded_index);
int color_cache_lookup(ColorCache* cache, int n, uint8_t red, uint8_t green, uint8_t blue);
void color_cache_free(ColorCache* cache, int n);
