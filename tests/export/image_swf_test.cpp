// Pictures of the image cache in the SWF export: still pictures (JPEG and
// lossless) and animated GIFs placed by image objects, read back at tag
// level by swf-parser and decoded against the source pixels.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QJsonArray>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "export/swf_export.h"
#include "export/swf_image_prep.h"
#include "gif_test_file.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "items/button_object.h"
#include "items/image_cache.h"
#include "swf/swf_bitmaps.h"
#include "swf_test_util.h"
#include "swf_writer_fixture.h"
#include "test_support.h"

using namespace exporttest;

namespace {

// Matches are copied in file order. The tests lean on this when they take entry 0 as the recorded
// block and the entries after it as the pictures under test.
std::vector<FrameTag> OfType(const std::vector<FrameTag>& tags, const char* type) {
  std::vector<FrameTag> out;
  for (const auto& t : tags)
    if (t.tag["type"] == type) out.push_back(t);
  return out;
}

// The parser can give a 16.16 fixed-point number as an object counting units of 1/65536, so 131072
// epsilons read as 2.0. A plain number is taken as it is.
double Fixed16(const QJsonValue& v) {
  if (v.isObject()) return v.toObject()["epsilons"].toDouble() / 65536.0;
  return v.toDouble();
}

// The bitmap a DefineShape fills with.
int ShapeBitmap(const QJsonObject& shape) {
  // Fills with the id 0xFFFF are passed over, so the first other bitmap fill decides. A shape
  // without one gives -1, which matches no real bitmap id.
  for (const auto& f : shape["shape"].toObject()["initialStyles"].toObject()["fill"].toArray())
    if (f.toObject().contains("bitmapId") && f.toObject()["bitmapId"].toInt() != 0xFFFF)
      return f.toObject()["bitmapId"].toInt();
  return -1;
}

// Pixels of a lossless bitmap tag as 0xAARRGGBB (alpha as stored).
struct Decoded {
  int format = 0, width = 0, height = 0;
  std::vector<uint32_t> argb;
};

// The body starts with a format byte and two little-endian 16-bit sizes. Format 3 adds one byte
// for the colour table, and the zlib stream follows, holding the table (if there is one) and then
// the pixel rows. The colours come back as stored, so premultiplied ones are not divided by their
// alpha.
Decoded DecodeLosslessTag(const QJsonObject& tag) {
  const std::vector<uint8_t> body = HexBytes(tag["data"]);
  Decoded d;
  d.format = body.at(0);
  d.width = body[1] | (body[2] << 8);
  d.height = body[3] | (body[4] << 8);
  const bool alpha = tag["mediaType"].toString() == "image/x-swf-lossless2";
  // The byte holds the number of entries less one, so 255 stands for a full table of 256.
  const size_t table = d.format == 3 ? size_t(body[5]) + 1 : 0;
  const size_t start = d.format == 3 ? 6 : 5;
  const size_t entry = alpha ? 4 : 3;
  // Palette rows are padded to a multiple of four bytes, so a picture 6 pixels wide takes 8 bytes
  // a row. Without the padding each later row would be read from the wrong place. Format 5 uses
  // four bytes a pixel and needs none.
  const size_t row = d.format == 3 ? (size_t(d.width) + 3) / 4 * 4 : size_t(d.width) * 4;
  std::vector<uint8_t> raw(table * entry + row * d.height);
  uLongf size = raw.size();
  // The size goes in as the room in the buffer and comes out as the bytes written. A stream that
  // is too long fails the first check, and one that is too short fails the second.
  EXPECT_EQ(uncompress(raw.data(), &size, body.data() + start, body.size() - start), Z_OK);
  EXPECT_EQ(size, raw.size());
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      uint32_t a = 255, r, g, b;
      if (d.format == 3) {
        // The inner lookup reads the pixel's index from behind the table. Multiplied by the entry
        // size, it gives the place of the colour in the table at the start of the buffer.
        const uint8_t* c = &raw[raw[table * entry + y * row + x] * entry];
        r = c[0], g = c[1], b = c[2];
        if (alpha) a = c[3];
      } else {
        // Here the first byte of a pixel is its alpha, or unused in a tag without alpha, while a
        // palette entry has its alpha last.
        const uint8_t* c = &raw[y * row + x * 4];
        a = alpha ? c[0] : 255, r = c[1], g = c[2], b = c[3];
      }
      d.argb.push_back((a << 24) | (r << 16) | (g << 8) | b);
    }
  return d;
}

// An encoded picture (zlib 9) as the image loaders keep it: 24 bits in DIB
// form, or 32 bits premultiplied in file form with an alpha per pixel.
std::vector<uint8_t> EncodePicture(const Picture& p, const std::vector<uint8_t>* alpha = nullptr) {
  Owned<ImageSurface> s(alpha ? surface_create(p.width, p.height, 32, surface_masks::kFileRed,
                                               surface_masks::kFileGreen, surface_masks::kFileBlue)
                              : surface_create(p.width, p.height, 24, surface_masks::kDibRed,
                                               surface_masks::kDibGreen, surface_masks::kDibBlue));
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint32_t v = p.at(x, y);
      uint8_t r = v >> 16, g = v >> 8, b = v;
      if (alpha) {
        const uint8_t a = (*alpha)[size_t(y) * p.width + x];
        uint8_t* px = s->row(y) + x * 4;
        // Bytes lie in the order red, green, blue, alpha, and the division drops the remainder: a
        // red of 200 at alpha 128 is stored as 100. The 24-bit form below puts blue first.
        px[0] = uint8_t(r * a / 255), px[1] = uint8_t(g * a / 255), px[2] = uint8_t(b * a / 255), px[3] = a;
      } else {
        uint8_t* px = s->row(y) + x * 3;
        px[0] = b, px[1] = g, px[2] = r;
      }
    }
  uint32_t length = 0;
  Owned<EncodedFrame> e(lossless_encode(s.get(), &length, kMethodZlib9));
  const auto* bytes = reinterpret_cast<const uint8_t*>(e.get());
  // The bytes are copied out because the encoded frame is released when the function returns.
  return std::vector<uint8_t>(bytes, bytes + length);
}

// Still pictures pass encoded image data, while animated ones pass an empty image and the GIF
// file. The movie owns the entry, so the returned pointer is good only as long as the movie keeps
// it.
image_cache_entry* AddEntry(vistrel& movie, const std::string& path, std::vector<uint8_t> image,
                            std::vector<uint8_t> gif = {}) {
  auto entry = std::make_unique<image_cache_entry>();
  entry->path = path;
  entry->image_data = std::move(image);
  entry->gif_file = std::move(gif);
  image_cache_entry* made = entry.get();
  movie.objects.images().push_back(std::move(entry));
  return made;
}

// Put on top of the objects already there.
image_object* AddImage(vistrel& movie, const std::string& path, uint32_t start, uint32_t end, platform::Rect r) {
  // Only the path ties the object to its cache entry here. Tests that call the object's own
  // export_swf set the entry pointer themselves. The movie takes ownership, and the returned
  // pointer is for further changes.
  auto* object = new image_object(start, end);
  object->path = path;
  object->x1 = r.left, object->y1 = r.top, object->x2 = r.right, object->y2 = r.bottom;
  movie.objects.add_object(ObjectPtr(object));
  return object;
}

// A movie of 80 x 60 pixels from 0 ms with one flat recorded picture.
std::unique_ptr<vistrel> ImageMovie() {
  // The recorded picture is also the first bitmap in the exported file and takes depth 0, which is
  // why the tests below expect one bitmap more than their pictures and start counting depths at 1.
  auto movie = MakeMovie(80, 60, 0);
  AddFrame(*movie, 0, {{{0, 0, 80, 60}, Flat(80, 60, 0x808080)}});
  return movie;
}

QJsonObject Export(const vistrel& movie, const testsupport::TempDir& dir, int quality) {
  const auto path = dir / "images.swf";
  EXPECT_EQ(ExportProjectAsSwf(movie, path, quality, nullptr), 1);
  return swftest::ParseSwf(path);
}

// A 20 x 10 logo: noise whose alpha runs from transparent to opaque.
Picture Logo(std::vector<uint8_t>* alpha) {
  std::mt19937 rng(14);
  Picture p = Noise(20, 10, rng);
  alpha->resize(200);
  // Alpha depends on the column alone: column 0 gets 0, column 1 gets 13 and column 19 gets 247.
  // Every row therefore holds fully transparent, partly transparent and nearly opaque pixels.
  for (int i = 0; i < 200; ++i) (*alpha)[i] = uint8_t(i % 20 == 0 ? 0 : (i % 20) * 13);
  return p;
}

}  // namespace

TEST(ImageObjectSwf, StillPictureIsPlacedFromStartToEndAndDefinedOnceForTwoObjects) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  auto movie = ImageMovie();
  std::vector<uint8_t> alpha;
  const Picture logo = Logo(&alpha);
  AddEntry(*movie, "c:\\pics\\logo.png", EncodePicture(logo, &alpha));
  // The later one lies below, so it is exported first; the earlier one
  // still writes the definition, in its own (earlier) frame.
  AddImage(*movie, "c:\\pics\\logo.png", 500, 800, {0, 0, 20, 10})->visible = 0;  // not exported
  AddImage(*movie, "C:\\Pics\\LOGO.png", 3000, 4000, {0, 0, 20, 10});  // the same entry
  // Left is greater than right and top greater than bottom. Put in order, the corners are (10, 5)
  // and (50, 25), an area of 40 x 20, so the 20 x 10 logo must be placed at (10, 5) with a scale
  // of 2.
  AddImage(*movie, "c:\\pics\\logo.png", 1000, 2500, {50, 25, 10, 5});  // dragged past its corner

  const auto tags = TagsWithFrames(Export(*movie, dir, 1));
  const auto bitmaps = OfType(tags, "DefineBitmap");
  ASSERT_EQ(bitmaps.size(), 2u) << "the recorded block and the logo";
  const FrameTag& bitmap = bitmaps[1];
  EXPECT_EQ(bitmap.frame, 10);
  EXPECT_EQ(bitmap.tag["mediaType"], "image/x-swf-lossless2");
  int shape_id = -1;
  for (const auto& s : OfType(tags, "DefineShape"))
    if (ShapeBitmap(s.tag) == bitmap.tag["id"].toInt()) {
      EXPECT_EQ(shape_id, -1) << "one shape for the file";
      shape_id = s.tag["id"].toInt();
      EXPECT_EQ(s.frame, 10);
      const QJsonObject b = s.tag["bounds"].toObject();
      // Bounds are in twips, 20 to a pixel, and the whole shape is shifted by -2: a width of 20
      // pixels runs from -2 to 398, a height of 10 from -2 to 198. The translations expected below
      // carry the same shift.
      EXPECT_EQ(b["xMin"].toInt(), -2);
      EXPECT_EQ(b["yMin"].toInt(), -2);
      EXPECT_EQ(b["xMax"].toInt(), 398);
      EXPECT_EQ(b["yMax"].toInt(), 198);
    }
  ASSERT_NE(shape_id, -1);

  std::vector<FrameTag> places;
  for (const auto& p : OfType(tags, "PlaceObject"))
    if (p.tag["characterId"].toInt() == shape_id) places.push_back(p);
  ASSERT_EQ(places.size(), 2u);
  // A removal names only a depth, so each placement's depth is kept by its start frame and looked
  // up among the removals. A depth that was never removed reads as frame 0 and fails the check.
  std::map<int, int> depth_of;  // frame -> depth
  struct Want {
    int frame;
    int tx, ty;
    double scale;
  };
  const Want want[] = {{10, 10 * 20 - 2, 5 * 20 - 2, 2.0}, {30, -2, -2, 1.0}};
  for (size_t i = 0; i < 2; ++i) {
    const QJsonObject m = places[i].tag["matrix"].toObject();
    EXPECT_EQ(places[i].frame, want[i].frame);
    EXPECT_EQ(m["translateX"].toInt(), want[i].tx) << i;
    EXPECT_EQ(m["translateY"].toInt(), want[i].ty) << i;
    EXPECT_NEAR(Fixed16(m["scaleX"]), want[i].scale, 1e-4) << i;
    EXPECT_NEAR(Fixed16(m["scaleY"]), want[i].scale, 1e-4) << i;
    depth_of[places[i].frame] = places[i].tag["depth"].toInt();
  }
  std::map<int, int> removed;  // depth -> frame
  for (const auto& r : OfType(tags, "RemoveObject")) removed[r.tag["depth"].toInt()] = r.frame;
  EXPECT_EQ(removed[depth_of[10]], 26) << "1000 to 2500 ms: frames 10 to 25";
  EXPECT_EQ(removed[depth_of[30]], 41);

  // The bitmap holds the picture as given: premultiplied, with its alpha.
  const Decoded d = DecodeLosslessTag(bitmap.tag);
  EXPECT_EQ(d.format, 5);
  ASSERT_EQ(d.width, 20);
  ASSERT_EQ(d.height, 10);
  for (int i = 0; i < 200; ++i) {
    const uint32_t v = logo.pixels[i], a = alpha[i];
    // This is the same rounding down as in EncodePicture, which is what allows an exact
    // comparison.
    const uint32_t r = ((v >> 16) & 0xFF) * a / 255, g = ((v >> 8) & 0xFF) * a / 255, b = (v & 0xFF) * a / 255;
    ASSERT_EQ(d.argb[i], (a << 24) | (r << 16) | (g << 8) | b) << i;
  }
}

TEST(ImageObjectSwf, TwoObjectsStartingInOneFrameDefineTheBitmapBeforeEitherPlacesIt) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  auto movie = ImageMovie();
  movie->play_speed = 2.0;  // 200 ms a frame: 1000 and 1100 ms both fall into frame 5
  std::vector<uint8_t> alpha;
  AddEntry(*movie, "c:\\pics\\logo.png", EncodePicture(Logo(&alpha), &alpha));
  AddImage(*movie, "c:\\pics\\logo.png", 1100, 2000, {0, 0, 20, 10});  // below: exported first
  AddImage(*movie, "c:\\pics\\logo.png", 1000, 2000, {30, 0, 50, 10});
  const QJsonObject parsed = Export(*movie, dir, 1);
  const auto tags = TagsWithFrames(parsed);
  // Both objects start in frame 5, so frame numbers cannot show the order. Positions in the tag
  // list can: a player has to meet the definition before the first tag that places it.
  int defined_at = -1, first_place = -1, shape_id = -1;
  for (size_t i = 0; i < tags.size(); ++i) {
    const QJsonObject& t = tags[i].tag;
    // The recorded block's shape is defined in an earlier frame, so looking at frame 5 alone
    // leaves just the logo's.
    if (t["type"] == "DefineShape" && tags[i].frame == 5) {
      EXPECT_EQ(defined_at, -1) << "defined once";
      defined_at = int(i);
      shape_id = t["id"].toInt();
    }
  }
  for (size_t i = 0; i < tags.size() && first_place < 0; ++i)
    if (tags[i].tag["type"] == "PlaceObject" && tags[i].tag["characterId"].toInt() == shape_id) first_place = int(i);
  ASSERT_GE(defined_at, 0);
  ASSERT_GE(first_place, 0);
  EXPECT_LT(defined_at, first_place);
  EXPECT_EQ(tags[first_place].frame, 5);
}

// A picture JPEG would shrink becomes a JPEG for an image object, but a
// button's state picture stays lossless whatever it would save: the button
// is drawn from its pixels cut into caps and a stretched middle, where
// JPEG's blocks would show as seams.
TEST(ImageObjectSwf, ButtonPicturesAreNeverStoredAsJpeg) {
  std::mt19937 rng(15);
  const Picture photo = Noise(64, 64, rng);
  auto movie = ImageMovie();
  image_cache_entry* plain = AddEntry(*movie, "c:\\pics\\photo.bmp", EncodePicture(photo));
  // Both entries hold the same pixels, so a difference in the result can only come from what uses
  // them.
  image_cache_entry* state = AddEntry(*movie, "c:\\pics\\up.bmp", EncodePicture(photo));
  AddImage(*movie, "c:\\pics\\photo.bmp", 0, 1000, {0, 0, 64, 64});
  auto* button = new button_object(0, 1000);
  button->state_images[0] = state;
  movie->objects.add_object(ObjectPtr(button));
  ASSERT_EQ(EncodeImagesForSwf(movie.get(), 1, nullptr, true), 1);
  ASSERT_TRUE(plain->swf_ready);
  ASSERT_TRUE(state->swf_ready);
  EXPECT_EQ(plain->swf_lossless, 0) << "the image object's picture is a JPEG";
  EXPECT_EQ(state->swf_lossless, 1) << "the button's is not";
  // The movie owns the entry, so the button lets go of it before both are destroyed.
  button->state_images[0] = nullptr;
}

TEST(ImageObjectSwf, LowQualityKeepsTheLogosTransparencyInAPaletteBitmap) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  auto movie = ImageMovie();
  std::vector<uint8_t> alpha;
  const Picture logo = Logo(&alpha);
  AddEntry(*movie, "c:\\pics\\logo.png", EncodePicture(logo, &alpha));
  AddImage(*movie, "c:\\pics\\logo.png", 0, 500, {0, 0, 20, 10});
  const auto bitmaps = OfType(TagsWithFrames(Export(*movie, dir, 3)), "DefineBitmap");
  ASSERT_EQ(bitmaps.size(), 2u);
  EXPECT_EQ(bitmaps[1].tag["mediaType"], "image/x-swf-lossless2");
  const Decoded d = DecodeLosslessTag(bitmaps[1].tag);
  EXPECT_EQ(d.format, 3);
  // Palette colours end up either fully transparent or fully opaque. The logo's columns 0 to 3
  // have alphas up to 39 and must vanish; column 4 has 52, and it and the columns after it must be
  // solid.
  for (int i = 0; i < 200; ++i)
    if (alpha[i] < 50) EXPECT_EQ(d.argb[i] >> 24, 0u) << i;
    else EXPECT_EQ(d.argb[i] >> 24, 255u) << i;
}

TEST(ImageObjectSwf, PhotoBecomesAJpegBitmapThatDecodesToThePicture) {
  ORV_REQUIRE_SWF_PARSER();
  ORV_REQUIRE_TOOL("ffmpeg");
  testsupport::TempDir dir;
  auto movie = ImageMovie();
  // A smooth picture with a little grain: far smaller as JPEG.
  std::mt19937 rng(5);
  Picture photo(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const int grain = int(rng() % 9) - 4;
      // The clamp matters at the edges: at x = 0 a grain of -4 would fall below zero, and at x =
      // 63 a grain of +4 would give 256, which would spill into the next channel when the three
      // are packed.
      auto c = [&](int v) { return uint32_t(std::clamp(v + grain, 0, 255)); };
      photo.at(x, y) = (c(x * 4) << 16) | (c(y * 5) << 8) | c(128);
    }
  AddEntry(*movie, "c:\\pics\\photo.jpg", EncodePicture(photo));
  AddImage(*movie, "c:\\pics\\photo.jpg", 0, 900, {8, 4, 72, 52});
  // The middle quality: JPEG 60, and still a bitmap format the player knows.
  const auto tags = TagsWithFrames(Export(*movie, dir, 2));
  const auto bitmaps = OfType(tags, "DefineBitmap");
  ASSERT_EQ(bitmaps.size(), 2u);
  const QJsonObject jpeg = bitmaps[1].tag;
  ASSERT_EQ(jpeg["mediaType"], "image/jpeg");
  EXPECT_EQ(jpeg["width"].toInt(), 64);
  EXPECT_EQ(jpeg["height"].toInt(), 48);

  testsupport::write_file(dir / "photo.jpg", HexBytes(jpeg["data"]));
  ASSERT_EQ(testsupport::run("ffmpeg -v error -y -i '" + (dir / "photo.jpg").string() +
                             "' -f rawvideo -pix_fmt rgb24 '" + (dir / "photo.rgb").string() + "'"),
            0);
  const auto rgb = testsupport::read_file(dir / "photo.rgb");
  ASSERT_EQ(rgb.size(), 64u * 48 * 3);
  // The absolute differences of all 9216 channel values are added up, with the shift picking red,
  // green and blue in turn to match the rgb24 order. Comparing the mean leaves room for JPEG's
  // losses, yet a wrong picture or swapped channels would exceed it.
  double error = 0;
  for (int i = 0; i < 64 * 48; ++i)
    for (int c = 0; c < 3; ++c) error += std::abs(int(rgb[i * 3 + c]) - int((photo.pixels[i] >> (16 - 8 * c)) & 0xFF));
  EXPECT_LT(error / (64 * 48 * 3), 6.0) << "mean difference per channel";

  const auto places = OfType(tags, "PlaceObject");
  ASSERT_FALSE(places.empty());
  // The photo lies above the recorded block, so its placement is the last one. It is shown at its
  // own size at (8, 4), which gives 8 * 20 - 2 = 158 and 4 * 20 - 2 = 78.
  const QJsonObject m = places.back().tag["matrix"].toObject();
  EXPECT_EQ(places.back().frame, 0);
  EXPECT_EQ(m["translateX"].toInt(), 158);
  EXPECT_EQ(m["translateY"].toInt(), 78);
}

namespace {

// What the GIF object puts into each frame: placements (shape index by
// character, depth) and removals (depths).
struct GifFrameOps {
  std::vector<std::pair<int, int>> placed;  // (picture, depth)
  std::vector<int> removed;
  bool operator==(const GifFrameOps&) const = default;
};

// Tags must be read in file order, because a removal carries no character and counts only if a GIF
// shape was placed at its depth earlier. This keeps the recorded block out of the result. Frames
// in which the GIF changes nothing get no entry.
std::map<int, GifFrameOps> GifOps(const std::vector<FrameTag>& tags, const std::map<int, int>& picture_of_shape) {
  std::map<int, GifFrameOps> out;
  std::set<int> gif_depths;
  for (const auto& t : tags) {
    if (t.tag["type"] == "PlaceObject") {
      auto it = picture_of_shape.find(t.tag["characterId"].toInt());
      if (it == picture_of_shape.end()) continue;
      out[t.frame].placed.push_back({it->second, t.tag["depth"].toInt()});
      gif_depths.insert(t.tag["depth"].toInt());
    } else if (t.tag["type"] == "RemoveObject" && gif_depths.count(t.tag["depth"].toInt())) {
      out[t.frame].removed.push_back(t.tag["depth"].toInt());
    }
  }
  return out;
}

// Picture index per shape id, from the order of the GIF's bitmaps.
std::map<int, int> GifShapes(const std::vector<FrameTag>& tags, int first_gif_bitmap) {
  std::map<int, int> out;
  for (const auto& s : OfType(tags, "DefineShape")) {
    const int b = ShapeBitmap(s.tag);
    // The size is read before the new key is inserted, as C++17 evaluates the right side of an
    // assignment first, so the first shape gets 0. Shapes without a bitmap return -1 and drop out
    // with those of earlier bitmaps.
    if (b >= first_gif_bitmap) out[s.tag["id"].toInt()] = int(out.size());
  }
  return out;
}

}  // namespace

TEST(ImageObjectSwf, AnimatedGifShowsEachPictureForItsDelayRoundAfterRound) {
  ORV_REQUIRE_SWF_PARSER();
  // Delays 0, 10 and 5 last 10, 110 and 60 ms; each picture shows at least
  // one SWF frame of 100 ms. Derived by hand for 0 to 1000 ms:
  // round 0 at frames 0, 1, 2; round 1 at 3, 4, 5; round 2 at 6, 7, 8; the
  // first picture again at 9; everything gone at frame 10.
  for (int background : {2, 0}) {
    SCOPED_TRACE(background);
    testsupport::TempDir dir;
    auto movie = ImageMovie();
    AddEntry(*movie, "c:\\pics\\anim.gif", {}, giftest::Encode(giftest::ThreeFrames(background)));
    AddImage(*movie, "c:\\pics\\anim.gif", 0, 1000, {10, 10, 16, 14});
    const auto tags = TagsWithFrames(Export(*movie, dir, 1));
    const auto bitmaps = OfType(tags, "DefineBitmap");
    ASSERT_EQ(bitmaps.size(), 4u) << "the block and three pictures";
    for (size_t k = 1; k < 4; ++k) EXPECT_EQ(bitmaps[k].frame, 0) << "all defined where the object starts";
    const auto ops = GifOps(tags, GifShapes(tags, bitmaps[1].tag["id"].toInt()));
    const int d = 1;  // the recorded block took depth 0
    std::map<int, GifFrameOps> want;
    if (background != 0) {
      // One depth per placement; each picture takes the previous one away.
      for (int f = 0; f < 10; ++f) {
        // Frame 4, for example, places picture 1 at depth 5 and takes away depth 4, where frame 3
        // had put picture 0.
        want[f].placed = {{f % 3, d + f}};
        if (f > 0) want[f].removed = {d + f - 1};
      }
      want[10].removed = {d + 9};
    } else {
      // Picture 0 is the base: placed once, under the others, to the end.
      want[0].placed = {{0, d}};
      want[1].placed = {{1, d + 1}};
      want[2] = {{{2, d + 2}}, {d + 1}};
      // A new round starts by taking away the top picture, which leaves the base showing, so
      // nothing is placed. Depths rise with each placement and not with each frame, which is why
      // frame 4 goes on at d + 3.
      want[3].removed = {d + 2};
      want[4].placed = {{1, d + 3}};
      want[5] = {{{2, d + 4}}, {d + 3}};
      want[6].removed = {d + 4};
      want[7].placed = {{1, d + 5}};
      want[8] = {{{2, d + 6}}, {d + 5}};
      want[9].removed = {d + 6};
      want[10].removed = {d};
    }
    // Equal sizes, with each wanted frame found below, also rule out changes in frames where none
    // are expected.
    EXPECT_EQ(ops.size(), want.size());
    for (const auto& [frame, w] : want) {
      auto it = ops.find(frame);
      ASSERT_NE(it, ops.end()) << "frame " << frame;
      EXPECT_EQ(it->second.placed, w.placed) << "frame " << frame;
      EXPECT_EQ(it->second.removed, w.removed) << "frame " << frame;
    }
  }
}

TEST(ImageObjectSwf, GifPicturesDecodeToTheirColoursAtTheirPlaces) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  auto movie = ImageMovie();
  const giftest::File file = giftest::ThreeFrames(2);
  AddEntry(*movie, "c:\\pics\\anim.gif", {}, giftest::Encode(file));
  // Twice the GIF's size: the second picture's offset (3, 1) scales too.
  AddImage(*movie, "c:\\pics\\anim.gif", 0, 300, {10, 20, 22, 28});
  const auto tags = TagsWithFrames(Export(*movie, dir, 1));
  const auto bitmaps = OfType(tags, "DefineBitmap");
  ASSERT_EQ(bitmaps.size(), 4u);
  for (size_t k = 0; k < 3; ++k) {
    const giftest::Frame& f = file.frames[k];
    // A picture's own colour map takes the place of the global one, so its indices must be looked
    // up there.
    const std::vector<uint8_t>& map = f.local_map.empty() ? file.global_map : f.local_map;
    const Decoded d = DecodeLosslessTag(bitmaps[k + 1].tag);
    EXPECT_EQ(bitmaps[k + 1].tag["mediaType"], "image/x-swf-lossless2");
    EXPECT_EQ(d.format, 3);
    ASSERT_EQ(d.width, f.width);
    ASSERT_EQ(d.height, f.height);
    for (size_t i = 0; i < f.pixels.size(); ++i) {
      const int index = f.pixels[i];
      // A transparent pixel must be zero in its colour channels too, not just in its alpha, while
      // the other pixels are fully opaque.
      const uint32_t want = index == f.transparent ? 0u
                                                   : 0xFF000000u | (uint32_t(map[index * 3]) << 16) |
                                                         (uint32_t(map[index * 3 + 1]) << 8) | map[index * 3 + 2];
      EXPECT_EQ(d.argb[i], want) << "picture " << k << " pixel " << i;
    }
  }
  const auto places = OfType(tags, "PlaceObject");
  ASSERT_GE(places.size(), 4u);
  // Placement 0 is the recorded block and 1 the first picture, so 2 is the second picture. Its
  // offset doubles to (6, 2), giving the pixel position (16, 22) and translations of 318 and 438.
  const QJsonObject second = places[2].tag["matrix"].toObject();
  EXPECT_EQ(second["translateX"].toInt(), (10 + 3 * 2) * 20 - 2);
  EXPECT_EQ(second["translateY"].toInt(), (20 + 1 * 2) * 20 - 2);
  EXPECT_NEAR(Fixed16(second["scaleX"]), 2.0, 1e-4);
}

TEST(ImageObjectSwf, BrokenOrLongGifsStayWithinBounds) {
  // A GIF that does not decode gives no bitmap and the export goes on.
  {
    auto movie = ImageMovie();
    auto bytes = giftest::Encode(giftest::ThreeFrames(1));
    // Half the file is gone, so decoding fails and the entry has no pictures to export.
    bytes.resize(bytes.size() / 2);
    image_cache_entry* entry = AddEntry(*movie, "c:\\pics\\cut.gif", {}, bytes);
    AddImage(*movie, "c:\\pics\\cut.gif", 0, 1000, {0, 0, 6, 4})->entry = entry;
    EncodeImagesForSwf(movie.get(), 1, nullptr, true);
    SwfTimeline timeline;
    EXPECT_FALSE(entry->export_swf(0, 0, timeline, SwfMovieTimes{}));
    // The object still returns 1 although it leaves the timeline untouched, so a caller counting
    // on the result always moves on.
    EXPECT_EQ(movie->objects.objects().front()->export_swf(0, 0, timeline, SwfMovieTimes{}, 5, 0), 1);
    EXPECT_EQ(timeline.frame_count(), 0);
    testsupport::TempDir dir;
    EXPECT_EQ(ExportProjectAsSwf(*movie, dir / "cut.swf", 1, nullptr), 1);
  }
  // An hour-long GIF object stops at the export's last frame.
  {
    auto movie = ImageMovie();
    image_cache_entry* entry =
        AddEntry(*movie, "c:\\pics\\anim.gif", {}, giftest::Encode(giftest::ThreeFrames(1)));
    image_object* object = AddImage(*movie, "c:\\pics\\anim.gif", 0, 3600000, {0, 0, 6, 4});
    object->entry = entry;
    object->first_user = 1;
    EncodeImagesForSwf(movie.get(), 1, nullptr, true);
    SwfTimeline timeline;
    // The entry goes first, since the object's placements refer to the shapes it defines.
    ASSERT_TRUE(entry->export_swf(0, 0, timeline, SwfMovieTimes{}));
    SwfMovieTimes times;
    // The limit counts as a frame that is still exported, so 50 gives 51 frames. Without it, an
    // hour at 100 ms a frame would ask for about 36000.
    times.frame_limit = 50;
    const int used = object->export_swf(0, 0, timeline, times, 3, 0);
    EXPECT_EQ(used, 1 + 51) << "one placement in each of frames 0 to 50";
    EXPECT_EQ(timeline.frame_count(), 51);
  }
}
