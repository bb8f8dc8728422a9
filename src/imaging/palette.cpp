/*
 * Keeps one 768-byte current palette in static storage and answers nearest-colour questions for
 * palettes handed in by the caller. The two built-in tables are computed on first use and then
 * only copied into the current one, so selecting, loading or editing a palette leaves them
 * unchanged. The colour cache is independent of the current palette: it copies its entries when
 * built, and a later palette change needs a new cache.
 */
#include "imaging/palette.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Table = std::array<uint8_t, kPaletteBytes>;

void put(Table& t, int i, int r, int g, int b) {
  t[size_t(3 * i)] = uint8_t(r), t[size_t(3 * i + 1)] = uint8_t(g), t[size_t(3 * i + 2)] = uint8_t(b);
}

// Entries 0-9 and 246-255 are fixed colours. Between them lie 202 grid colours (10-211), six light
// tints (212-217) and the first 28 grid colours (218-245). The order matters because pictures
// store indices, not colours.
Table make_windows() {
  Table t{};
  const int low[10][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                          {128, 0, 128}, {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {166, 202, 240}};
  const int high[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                           {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
  for (int i = 0; i < 10; ++i) {
    put(t, i, low[i][0], low[i][1], low[i][2]);
    put(t, 246 + i, high[i][0], high[i][1], high[i][2]);
  }
  // The grid from (0, 127, 0) to (255, 255, 170), blue fastest, without the
  // five pure colours that entries 246-255 hold.
  const int reds[] = {0, 42, 85, 127, 170, 212, 255};
  const int greens[] = {0, 31, 63, 95, 127, 159, 191, 223, 255};
  const int blues[] = {0, 85, 170, 255};
  std::vector<std::array<int, 3>> grid;
  bool started = false;
  for (int r : reds)
    for (int g : greens)
      for (int b : blues) {
        if (r == 0 && g == 127 && b == 0) started = true;
        if (!started) continue;
        const bool pure = (r == 0 && g == 255 && b == 0) || (r == 0 && g == 255 && b == 255) ||
                          (r == 255 && g == 0 && b == 0) || (r == 255 && g == 0 && b == 255) ||
                          (r == 255 && g == 255 && b == 0);
        // Red 0 gives 18 colours, the five middle reds 36 each, and red 255 fills the remaining 32
        // places. The limit of 230 thus drops just the last one, white, which entry 255 already
        // holds.
        if (!pure && grid.size() < 230) grid.push_back({r, g, b});
      }
  int e = 10;
  // The grid is written rotated: entry 10 gets grid[28], which is (42, 63, 170), and (0, 127, 0)
  // lands at entry 218.
  for (size_t i = 28; i < grid.size(); ++i, ++e) put(t, e, grid[i][0], grid[i][1], grid[i][2]);
  const int light[6][3] = {{204, 204, 255}, {255, 204, 255}, {51, 255, 255},
                           {102, 255, 255}, {153, 255, 255}, {204, 255, 255}};
  for (int i = 0; i < 6; ++i, ++e) put(t, e, light[i][0], light[i][1], light[i][2]);
  for (size_t i = 0; i < 28; ++i, ++e) put(t, e, grid[i][0], grid[i][1], grid[i][2]);
  return t;
}

// A 6 x 6 x 6 cube running from white downwards, without its 216th colour, black. Four ramps of
// ten follow from entry 215, and black closes the table at 215 + 40 = 255.
Table make_mac() {
  Table t{};
  const int steps[] = {255, 204, 153, 102, 51, 0};
  int e = 0;
  for (int r : steps)
    for (int g : steps)
      for (int b : steps)
        if (e < 215) put(t, e++, r, g, b);
  const int ramp[] = {238, 221, 187, 170, 136, 119, 85, 68, 34, 17};
  for (int v : ramp) put(t, e++, v, 0, 0);
  for (int v : ramp) put(t, e++, 0, v, 0);
  for (int v : ramp) put(t, e++, 0, 0, v);
  for (int v : ramp) put(t, e++, v, v, v);
  put(t, e, 0, 0, 0);
  return t;
}

const Table& windows_table() {
  static const Table t = make_windows();
  return t;
}
const Table& mac_table() {
  static const Table t = make_mac();
  return t;
}

// Always present so that conversions on any thread find a palette; start-up
// fills it.
Table& current() {
  static Table t = windows_table();
  return t;
}

}  // namespace

const uint8_t* windows_palette_table() { return windows_table().data(); }
const uint8_t* mac_palette_table() { return mac_table().data(); }

int palette_init_current() {
  current() = windows_table();
  return 1;
}

void palette_free_current() { current() = windows_table(); }

// The count is in bytes, not entries: 4 bytes replace entry 0 and the red of entry 1. The rest of
// the palette stays.
void palette_set_current(const uint8_t* triples, int bytes) {
  if (!triples || bytes <= 0) return;
  std::memcpy(current().data(), triples, std::min<size_t>(static_cast<size_t>(bytes), current().size()));
}

// The result points into the one shared palette, so a later selection changes what an earlier
// caller sees through its pointer. A file that cannot be opened leaves the palette as it was, and
// the caller gets no sign of it.
const uint8_t* palette_select(const char* name) {
  if (name && std::strcmp(name, "current") != 0) {
    if (std::strcmp(name, "windows") == 0)
      current() = windows_table();
    else if (std::strcmp(name, "mac") == 0)
      current() = mac_table();
    else
      palette_load(name);
  }
  return current().data();
}

int palette_load(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f && path.find('\\') != std::string::npos) {
    std::string p = path;
    for (char& c : p)
      if (c == '\\') c = '/';
    f = std::fopen(p.c_str(), "rb");
  }
  if (!f) return 0;
  // A short file replaces only the entries it holds.
  Table t = current();
  const size_t n = std::fread(t.data(), 1, t.size(), f);
  std::fclose(f);
  // Only the n bytes read are copied back. An empty file therefore changes nothing and still
  // counts as success.
  std::memcpy(current().data(), t.data(), n);
  return 1;
}

int palette_save(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const bool ok = std::fwrite(current().data(), 1, kPaletteBytes, f) == size_t(kPaletteBytes);
  // Buffered bytes may reach the disk only at the close, so its result counts too. It stands first
  // in the condition so that the file is closed even after a short write.
  return (std::fclose(f) == 0 && ok) ? 1 : 0;
}

struct ColorCache {
  struct Entry {
    uint8_t index, r, g, b;
  };
  int n = 0;
  int shift = 0;
  std::vector<std::vector<Entry>> cells;

  // Red is the most significant digit of a base-n number. With n = 8, (200, 100, 50) shifts to (6,
  // 3, 1), giving (6 * 8 + 3) * 8 + 1 = 409.
  size_t cell(uint8_t r, uint8_t g, uint8_t b) const {
    return (size_t(r >> shift) * n + size_t(g >> shift)) * n + size_t(b >> shift);
  }
};

namespace {
// The shift that maps 0-255 onto 0 to n - 1, or -1 for an n without a cache.
int cache_shift(int n) { return n == 8 ? 5 : n == 16 ? 4 : n == 32 ? 3 : -1; }

int distance(const ColorCache::Entry& e, uint8_t r, uint8_t g, uint8_t b) {
  const int dr = int(e.r) - r, dg = int(e.g) - g, db = int(e.b) - b;
  return dr * dr + dg * dg + db * db;
}
}  // namespace

// The caller owns the result and releases it with color_cache_free. Entries past 255 are ignored
// because an index is kept in one byte.
ColorCache* color_cache_build_excluding(const uint8_t* palette, int entries, int n, int excluded_index) {
  const int shift = cache_shift(n);
  if (shift < 0 || !palette || entries < 0) return nullptr;
  auto* c = new ColorCache;
  c->n = n;
  c->shift = shift;
  c->cells.resize(size_t(n) * n * n);
  for (int i = 0; i < entries && i < 256; ++i) {
    if (i == excluded_index) continue;
    const ColorCache::Entry e{uint8_t(i), palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    auto& bucket = c->cells[c->cell(e.r, e.g, e.b)];
    bool present = false;
    // Equal colours share a cell, so looking in this one bucket finds duplicates, and the lowest
    // index wins. The excluded index was skipped before this, so a later entry of the same colour
    // can still stand in for it.
    for (const auto& o : bucket) present |= (o.r == e.r && o.g == e.g && o.b == e.b);
    if (!present) bucket.push_back(e);
  }
  return c;
}

ColorCache* color_cache_build(const uint8_t* palette, int entries, int n) {
  return color_cache_build_excluding(palette, entries, n, -1);
}

// A cell that has entries answers from those alone; the whole palette is searched only for an
// empty cell. On equal distance the entry met first stays. Without a cache or without entries the
// answer is 0.
int color_cache_lookup(ColorCache* cache, int /*n*/, uint8_t red, uint8_t green, uint8_t blue) {
  if (!cache) return 0;
  auto& bucket = cache->cells[cache->cell(red, green, blue)];
  if (!bucket.empty()) {
    const ColorCache::Entry* best = &bucket[0];
    int best_d = distance(bucket[0], red, green, blue);
    for (const auto& e : bucket) {
      const int d = distance(e, red, green, blue);
      if (d < best_d) best = &e, best_d = d;
    }
    return best->index;
  }
  const ColorCache::Entry* best = nullptr;
  // 3 * 255 * 255, the squared distance between black and white.
  int best_d = 195075;
  for (const auto& cell : cache->cells)
    for (const auto& e : cell) {
      const int d = distance(e, red, green, blue);
      if (d < best_d) best = &e, best_d = d;
    }
  if (!best) return 0;
  const ColorCache::Entry found = *best;
  // From here on the cell is no longer empty, so every later colour that falls into it gets this
  // same entry without a search.
  bucket.push_back(found);
  return found.index;
}

void color_cache_free(ColorCache* cache, int /*n*/) { delete cache; }
