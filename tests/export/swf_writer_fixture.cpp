/*
 * Builds small movies in memory and works out, along two separate paths, what a project should
 * show and what its parsed SWF does show, so that tests can compare the pictures. MakeMovie comes
 * first and AddFrame then appends encoded records to it; ProjectPictureAt decodes those records
 * again and stacks them, and EditorPictureAt draws the timeline objects on top. On the SWF side
 * MoviePictures plays the tags in file order and gives one picture for each ShowFrame, while
 * TagsByFrame and TagsWithFrames sort the same tags by frame. Pictures hold their pixels as
 * 0xRRGGBB.
 */
#include "swf_writer_fixture.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QPainter>
#include <cmath>
#include <map>

#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "imaging/vector_canvas.h"
#include "items/timeline_object.h"
#include "movie/shown_frames.h"
#include "swf_test_util.h"
#include "test_support.h"

namespace exporttest {

// The end begins equal to the start and grows with AddFrame. The control bar and the pointer are
// off, so a test that wants either must switch it on before the export.
std::unique_ptr<vistrel> MakeMovie(int width, int height, uint32_t start_ms) {
  auto movie = std::make_unique<vistrel>();
  movie->init();
  movie->canvas_rect = movie->screen_rect = movie->capture_rect = {0, 0, width, height};
  movie->start_ms = start_ms;
  movie->end_ms = start_ms;
  movie->control_bar_kind = 0;
  movie->track.show_pointer = 0;
  movie->canvas_color = 0xFFFFFF;
  return movie;
}

Picture Noise(int width, int height, std::mt19937& rng) {
  Picture p(width, height);
  // The generator is shared with the caller, so the pixels depend on the seed and on the order of
  // the calls; adding a call changes every later picture of that test.
  for (auto& v : p.pixels) v = rng() & 0xFFFFFF;
  return p;
}

Picture Flat(int width, int height, uint32_t colour) { return Picture(width, height, colour); }

// Records are appended in the order of the calls and are not sorted by time, which lets a test put
// an early record behind later ones.
void AddFrame(vistrel& movie, uint32_t time_ms, const std::vector<Block>& blocks) {
  auto record = std::make_unique<rect_item>();
  record->time_ms = time_ms;
  for (const Block& b : blocks) {
    const int slot = record->count;
    // The masks put blue in the lowest byte and red in the third, the order in which the loop
    // below writes the bytes.
    Owned<ImageSurface> surface(
        surface_create(b.picture.width, b.picture.height, 32, 0xFF0000, 0x00FF00, 0x0000FF));
    for (int y = 0; y < b.picture.height; ++y)
      for (int x = 0; x < b.picture.width; ++x) {
        const uint32_t v = b.picture.at(x, y);
        uint8_t* px = surface->row(y) + x * 4;
        px[0] = v & 0xFF;
        px[1] = (v >> 8) & 0xFF;
        px[2] = (v >> 16) & 0xFF;
        px[3] = 0;
      }
    uint32_t length = 0;
    EncodedFrame* encoded = lossless_encode(surface.get(), &length, kMethodLzo);
    // The rectangle says where the block lies and the picture how large it is. They are stored
    // separately and not compared, so the caller has to give them matching sizes.
    record->rects[slot] = b.rect;
    record->entry_kind[slot] = ENTRY_ENCODED;
    record->set_image(slot, encoded, length);
    record->count++;
  }
  FrameLock(&movie.frame_lists)->frames.push_back(std::move(record));
  // A record earlier than the present end leaves the length of the movie alone.
  movie.end_ms = std::max(movie.end_ms, time_ms);
}

namespace {

// The project keeps colours with red in the lowest byte, so red and blue change places: 0x204060
// becomes 0x604020.
uint32_t ColourOf(uint32_t colorref) {
  return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

}  // namespace

Picture ProjectPictureAt(const vistrel& movie, uint32_t time_ms) {
  const int w = movie.canvas_rect.right - movie.canvas_rect.left;
  const int h = movie.canvas_rect.bottom - movie.canvas_rect.top;
  Picture out(w, h, ColourOf(movie.canvas_color));
  // This marks the first record of the list, not the first one shown, so it is cleared even when
  // that record is skipped or switched off.
  bool first = true;
  ConstFrameLock lists(&movie.frame_lists);
  for (const auto& record : lists->frames) {
    // The rule the view and every export follow.
    const bool shown = record_shown_at(*record, first, movie.start_ms, time_ms);
    first = false;
    if (!shown || record->is_switched_off()) continue;
    // Slots and records are painted in stored order, so a later block covers an earlier one where
    // they overlap.
    for (int slot = 0; slot < record->count; ++slot) {
      Owned<ImageSurface> image(lossless_decode(record->images[slot], record->sizes[slot]));
      // A block that does not decode leaves the older pixels in place, the same result the damaged
      // block test expects of the export.
      if (!image) continue;
      const platform::Rect& r = record->rects[slot];
      for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
          const uint8_t* px = image->row(y) + x * 4;
          out.at(r.left + x - movie.canvas_rect.left, r.top + y - movie.canvas_rect.top) =
              (uint32_t(px[2]) << 16) | (uint32_t(px[1]) << 8) | px[0];
        }
    }
  }
  return out;
}

QImage ToImage(const Picture& picture) {
  QImage image(picture.width, picture.height, QImage::Format_RGB32);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) image.setPixel(x, y, 0xFF000000u | picture.at(x, y));
  return image;
}

QImage EditorPictureAt(vistrel& movie, uint32_t time_ms) {
  // Drawn as the exports draw objects: a top-down 24-bit picture that the
  // vector canvas takes by its last row.
  QImage page = ToImage(ProjectPictureAt(movie, time_ms)).convertToFormat(QImage::Format_BGR888);
  const int w = page.width(), h = page.height();
  // An empty canvas has no last row to hand to the vector canvas, so it returns before the
  // scanLine call.
  if (w == 0 || h == 0) return page.convertToFormat(QImage::Format_RGB32);
  VectorCanvas canvas;
  // The negative step leads from the last row up to the first. The vector canvas and the painter
  // then draw into the same memory, so page must keep its buffer until Detach.
  canvas.Attach(page.scanLine(h - 1), w, h, -static_cast<int>(page.bytesPerLine()));
  {
    CurrentCanvasScope current(&canvas);
    QPainter painter(&page);
    auto& list = movie.objects.objects();
    // The list is walked backwards, so its first object is drawn last and ends up on top.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      timeline_object& object = **it;
      // Shown from the start through the end, as the movie places it.
      if (!object.visible || object.scene != 0 || time_ms < object.start_ms || time_ms > object.end_ms) continue;
      object.draw(&painter, -movie.canvas_rect.left, -movie.canvas_rect.top, 100.0, 1, time_ms);
    }
    // The painter has to finish before the canvas is detached and the page is converted.
    painter.end();
  }
  canvas.Detach();
  return page.convertToFormat(QImage::Format_RGB32);
}

// An empty result means that all points match. The tolerance holds for each colour channel by
// itself and includes its limit: with 2, a red of 0x10 against 0x12 passes and against 0x13 is
// reported.
std::string PixelDifferences(const QImage& shown, const QImage& expected, const std::vector<QPoint>& points,
                             int tolerance) {
  std::string out;
  char line[160];
  for (const QPoint& p : points) {
    // A point outside either picture is reported as a difference, so a picture of the wrong size
    // cannot pass unnoticed.
    if (!shown.rect().contains(p) || !expected.rect().contains(p)) {
      std::snprintf(line, sizeof line, "(%d,%d) outside a picture\n", p.x(), p.y());
      out += line;
      continue;
    }
    const QRgb a = shown.pixel(p), b = expected.pixel(p);
    if (std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance ||
        std::abs(qBlue(a) - qBlue(b)) > tolerance) {
      std::snprintf(line, sizeof line, "(%d,%d) shows #%06X, expected #%06X\n", p.x(), p.y(), a & 0xFFFFFFu,
                    b & 0xFFFFFFu);
      out += line;
    }
  }
  return out;
}

void KeepPicture(const QImage& picture, const std::string& stable_name) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // A picture that cannot be encoded is dropped without failing the test.
  if (!picture.save(&buffer, "PNG")) return;
  testsupport::keep_artefact_bytes(std::vector<uint8_t>(png.begin(), png.end()), stable_name);
}

namespace {


double Fixed(const QJsonValue& v) {
  // The parser may give a fixed-point number as an object counting 1/65536 steps, so 1310720
  // stands for 20.0.
  if (v.isObject()) return v.toObject()["epsilons"].toDouble() / 65536.0;
  return v.toDouble();
}

// A lossless block (format 3 or 5) from the tag body swf-parser hands over.
Picture DecodeLossless(const QJsonObject& tag) {
  const std::vector<uint8_t> body = HexBytes(tag["data"]);
  const int format = body.at(0);
  // Sizes are stored low byte first; the body starts at the format byte, without the character id.
  const int w = body[1] | (body[2] << 8), h = body[3] | (body[4] << 8);
  const bool alpha = tag["mediaType"].toString() == "image/x-swf-lossless2";
  Picture p(w, h);
  // The byte holds the number of colours less one, so 255 means a table of 256 entries.
  const size_t table = format == 3 ? size_t(body[5]) + 1 : 0;
  const size_t start = format == 3 ? 6 : 5;
  const size_t entry = alpha ? 4 : 3;
  // Rows of palette indexes are padded to a multiple of four bytes: 33 pixels take 36. Rows of
  // 4-byte pixels need no padding.
  const size_t row = format == 3 ? (size_t(w) + 3) / 4 * 4 : size_t(w) * 4;
  std::vector<uint8_t> raw(table * entry + row * h);
  uLongf size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &size, body.data() + start, body.size() - start), Z_OK);
  // uncompress reports data that is too long as an error but accepts data that is too short, so
  // the size is checked as well.
  EXPECT_EQ(size, raw.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (format == 3) {
        // The colour table comes first in the unpacked data and the indexes follow it. Each index
        // picks an entry, of which only red, green and blue are used.
        const uint8_t* c = &raw[raw[table * entry + y * row + x] * entry];
        p.at(x, y) = (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2];
      } else {
        const uint8_t* c = &raw[y * row + x * 4];  // alpha (or pad), red, green, blue
        p.at(x, y) = (uint32_t(c[1]) << 16) | (uint32_t(c[2]) << 8) | c[3];
      }
    }
  return p;
}

// The shape's rectangle and its bitmap fill (twips).
struct ShapeFill {
  // Stays -1 when the shape has no bitmap fill; no bitmap has that id, so MoviePictures draws
  // nothing for it.
  int bitmap = -1;
  int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  double scale_x = 20, scale_y = 20, tx = 0, ty = 0;
};

}  // namespace

std::vector<Picture> MoviePictures(const QJsonObject& movie, int width, int height) {
  std::map<int, Picture> bitmaps;
  std::map<int, ShapeFill> shapes;
  // The map is ordered by depth, so higher depths are painted later and lie on top. It carries
  // over from frame to frame until a RemoveObject clears a depth.
  std::map<int, int> display;  // depth -> character
  uint32_t background = 0;
  std::vector<Picture> frames;
  for (const auto& value : movie["tags"].toArray()) {
    const QJsonObject tag = value.toObject();
    const QString type = tag["type"].toString();
    if (type == "DefineBitmap") {
      // Only lossless bitmaps are decoded. Others become a magenta area of their size, which shows
      // where they lie but not what they hold.
      const QString media = tag["mediaType"].toString();
      if (media.startsWith("image/x-swf-lossless"))
        bitmaps[tag["id"].toInt()] = DecodeLossless(tag);
      else
        bitmaps[tag["id"].toInt()] = Picture(tag["width"].toInt(), tag["height"].toInt(), 0xFF00FF);
    } else if (type == "DefineShape") {
      ShapeFill fill;
      const QJsonObject bounds = tag["bounds"].toObject();
      fill.x_min = bounds["xMin"].toInt();
      fill.y_min = bounds["yMin"].toInt();
      fill.x_max = bounds["xMax"].toInt();
      fill.y_max = bounds["yMax"].toInt();
      const auto fills = tag["shape"].toObject()["initialStyles"].toObject()["fill"].toArray();
      for (const auto& f : fills) {
        const QJsonObject o = f.toObject();
        // The id 0xFFFF means that the fill has no bitmap. If several fills have one, the last is
        // kept.
        if (!o.contains("bitmapId") || o["bitmapId"].toInt() == 0xFFFF) continue;
        fill.bitmap = o["bitmapId"].toInt();
        const QJsonObject m = o["matrix"].toObject();
        fill.scale_x = Fixed(m["scaleX"]);
        fill.scale_y = Fixed(m["scaleY"]);
        fill.tx = m["translateX"].toInt();
        fill.ty = m["translateY"].toInt();
        EXPECT_NEAR(fill.scale_x, 20.0, 1.0) << "one bitmap pixel a screen pixel";
        EXPECT_NEAR(fill.scale_y, 20.0, 1.0);
      }
      shapes[tag["id"].toInt()] = fill;
    } else if (type == "SetBackgroundColor") {
      const QJsonObject c = tag["color"].toObject();
      background = (uint32_t(c["r"].toInt()) << 16) | (uint32_t(c["g"].toInt()) << 8) | c["b"].toInt();
    } else if (type == "PlaceObject") {
      // Only the character is noted. The placing's own matrix is not applied, so shapes are drawn
      // where their bounds and fill matrix put them.
      if (tag.contains("characterId")) display[tag["depth"].toInt()] = tag["characterId"].toInt();
    } else if (type == "RemoveObject") {
      display.erase(tag["depth"].toInt());
    } else if (type == "ShowFrame") {
      Picture p(width, height, background);
      for (const auto& [depth, id] : display) {
        auto s = shapes.find(id);
        if (s == shapes.end() || !bitmaps.count(s->second.bitmap)) continue;
        const Picture& b = bitmaps[s->second.bitmap];
        const ShapeFill& f = s->second;
        // Every canvas pixel whose centre lies in the shape shows the
        // bitmap pixel the fill matrix maps there.
        for (int py = 0; py < height; ++py)
          for (int px = 0; px < width; ++px) {
            const int cx = px * 20 + 10, cy = py * 20 + 10;
            if (cx < f.x_min || cx > f.x_max || cy < f.y_min || cy > f.y_max) continue;
            // With tx = 20 and a scale of 20, pixel 3 has its centre at 70 twips and maps to 2.5,
            // so bitmap pixel 2. Pixel 0 maps to -0.5; floor makes that -1, which is left out,
            // where a plain cast would give 0.
            const int bx = int(std::floor((cx - f.tx) / f.scale_x)), by = int(std::floor((cy - f.ty) / f.scale_y));
            if (bx >= 0 && by >= 0 && bx < b.width && by < b.height) p.at(px, py) = b.at(bx, by);
          }
      }
      frames.push_back(std::move(p));
    }
  }
  return frames;
}

// ShowFrame closes a list and is not kept itself. There is one list more than there are frames,
// and the last holds the tags after the final ShowFrame.
std::vector<std::vector<QJsonObject>> TagsByFrame(const QJsonObject& movie) {
  std::vector<std::vector<QJsonObject>> frames(1);
  for (const auto& v : movie["tags"].toArray()) {
    const QJsonObject t = v.toObject();
    if (t["type"] == "ShowFrame")
      frames.emplace_back();
    else
      frames.back().push_back(t);
  }
  return frames;
}

Picture Crop(const Picture& p, int left, int top, int w, int h) {
  Picture out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.at(x, y) = p.at(left + x, top + y);
  return out;
}

// Gives the tags as one flat list in file order, each with its frame number from 0, for checks
// that reach across frames.
std::vector<FrameTag> TagsWithFrames(const QJsonObject& movie) {
  std::vector<FrameTag> out;
  int frame = 0;
  for (const auto& v : movie["tags"].toArray()) {
    const QJsonObject t = v.toObject();
    if (t["type"] == "ShowFrame")
      ++frame;
    else
      out.push_back({frame, t});
  }
  return out;
}

std::vector<uint8_t> HexBytes(const QJsonValue& blob) {
  const std::string hex = blob.toObject()["hex"].toString().toStdString();
  // Two digits make one byte, so "0AFF" gives 10 and 255. A value without a hex text gives an
  // empty result.
  std::vector<uint8_t> out(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(std::stoi(hex.substr(i * 2, 2), nullptr, 16));
  return out;
}

}  // namespace exporttest
