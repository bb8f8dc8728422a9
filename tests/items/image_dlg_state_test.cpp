// The image dialog's state against a movie's picture cache: which row it
// opens on, what Browse, a list choice, OK and Cancel do to the cache and to
// the picture browsed to, the animation on a clock of the test's own, and
// the preview's drawing. Built under AddressSanitizer too.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <fstream>

#include "gif_test_file.h"
#include "items/image_cache.h"
#include "items/image_dlg_state.h"
#include "items/object_store.h"
#include "test_support.h"

namespace {

class ImageDlgStateTest : public ::testing::Test {
 protected:
  std::string Png(const std::string& name, int w, int h, QColor colour) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    const std::string path = (dir / name).string();
    EXPECT_TRUE(img.save(QString::fromStdString(path), "PNG"));
    return path;
  }
  // A GIF of `frames` 2 x 2 pictures, each shown `delay` hundredths.
  std::string Gif(const std::string& name, int frames, int delay) {
    giftest::File f;
    f.width = 2, f.height = 2;
    f.global_map = {255, 0, 0, 0, 0, 255};
    for (int i = 0; i < frames; ++i) {
      giftest::Frame fr;
      fr.width = 2, fr.height = 2, fr.delay = delay;
      fr.pixels.assign(4, uint8_t(i % 2));
      f.frames.push_back(fr);
    }
    const std::vector<uint8_t> bytes = giftest::Encode(f);
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  // Drawing may resample a flat colour a step off.
  static bool Red(const QImage& i, int x, int y) {
    const QRgb c = i.pixel(x, y);
    return qRed(c) > 0xF0 && qGreen(c) < 0x10 && qBlue(c) < 0x10;
  }
  size_t CacheSize() const { return store.images().size(); }

  testsupport::TempDir dir;
  object_store store;
};

}  // namespace

TEST_F(ImageDlgStateTest, OpensOnTheCachedPictureWhateverItsCase) {
  const std::string b = Png("Beta.png", 4, 4, Qt::red);
  const std::string a = Png("alpha.png", 4, 4, Qt::green);
  ASSERT_NE(store.find_image(b, true), nullptr);
  ASSERT_NE(store.find_image(a, true), nullptr);
  ImageDlgState state(&store);
  const std::vector<std::string> rows = state.ListPaths();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], a) << "sorted without regard to case";
  EXPECT_EQ(state.InitialRow(b), 1);
  std::string upper = b;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(state.InitialRow(upper), 1);
  // No match: the picture added last.
  EXPECT_EQ(state.InitialRow((dir / "other.png").string()), 0);
  EXPECT_EQ(ImageDlgState(nullptr).InitialRow(b), -1);
  object_store empty;
  EXPECT_EQ(ImageDlgState(&empty).InitialRow(""), -1);
  EXPECT_EQ(ImageDlgState(&empty).Ok(""), nullptr);
}

TEST_F(ImageDlgStateTest, BrowseThenCancelOrOkAgainstTheCache) {
  const std::string cached = Png("cached.png", 8, 8, Qt::blue);
  image_cache_entry* in_cache = store.find_image(cached, true);
  const std::string file = Png("new.png", 20, 10, Qt::red);

  {  // Cancel: the cache is as it was, the picture browsed to is let go.
    ImageDlgState state(&store);
    state.Browse(file, 0);
    ASSERT_NE(state.preview(), nullptr);
    EXPECT_TRUE(state.preview_is_own());
    EXPECT_EQ(state.preview()->size(), std::make_pair(20, 10));
    state.Cancel();
    EXPECT_EQ(state.preview(), nullptr);
    EXPECT_EQ(CacheSize(), 1u);
  }
  {  // Browse, then a list choice: the picture browsed to goes at once.
    ImageDlgState state(&store);
    state.Browse(file, 0);
    state.Select(cached, 10);
    EXPECT_FALSE(state.preview_is_own());
    EXPECT_EQ(state.preview(), in_cache);
    EXPECT_EQ(CacheSize(), 1u);
  }
  {  // Browse to a cached picture previews the cache's own entry.
    ImageDlgState state(&store);
    state.Browse(cached, 0);
    EXPECT_EQ(state.preview(), in_cache);
    EXPECT_FALSE(state.preview_is_own());
  }
  {  // A file that does not load: no preview, and OK gives nothing.
    ImageDlgState state(&store);
    std::ofstream((dir / "broken.png").string()) << "not a picture";
    state.Browse((dir / "broken.png").string(), 0);
    EXPECT_EQ(state.preview(), nullptr);
    EXPECT_EQ(state.Ok((dir / "broken.png").string()), nullptr);
    EXPECT_EQ(CacheSize(), 1u);
  }
  {  // OK: the file joins the cache and is the result.
    ImageDlgState state(&store);
    state.Browse(file, 0);
    image_cache_entry* result = state.Ok(file);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(CacheSize(), 2u);
    EXPECT_EQ(result, store.images().back().get());
    EXPECT_EQ(result->path, file);
    EXPECT_EQ(state.result(), result);
  }
  {  // Without a movie nothing happens at all.
    ImageDlgState state(nullptr);
    state.Browse(file, 0);
    EXPECT_EQ(state.preview(), nullptr);
    EXPECT_EQ(state.Ok(file), nullptr);
  }
}

TEST_F(ImageDlgStateTest, AnimationStepsAfterTheFramesDuration) {
  // Delay 9 hundredths: each picture is up 9 x 10 + 10 = 100 ms.
  const std::string anim = Gif("anim.gif", 2, 9);
  const std::string still = Gif("still.gif", 1, 9);
  ASSERT_NE(store.find_image(anim, true), nullptr);
  ASSERT_NE(store.find_image(still, true), nullptr);
  ImageDlgState state(&store);

  state.Select(still, 1000);
  for (uint64_t t : {1000u, 1101u, 5000u}) EXPECT_FALSE(state.Tick(t)) << "a one-picture GIF never steps";

  state.Select(anim, 1000);
  ASSERT_EQ(state.preview()->frame_count(), 2);
  ASSERT_EQ(state.preview()->frame_duration(), 100u);
  const int first = state.preview()->frame_index();
  EXPECT_FALSE(state.Tick(1100));
  EXPECT_TRUE(state.Tick(1101));
  EXPECT_NE(state.preview()->frame_index(), first);
  EXPECT_FALSE(state.Tick(1201)) << "the change time moved to the step";
  EXPECT_TRUE(state.Tick(1202));
  EXPECT_FALSE(state.Tick(10)) << "a clock going back does not step";
}

TEST_F(ImageDlgStateTest, PreviewDrawsOnACheckerboard) {
  auto draw = [](const ImageDlgState& s) {
    QImage area(144, 115, QImage::Format_RGB32);
    area.fill(Qt::black);
    QPainter p(&area);
    s.Draw(p, 144, 115);
    return area;
  };
  // Nothing chosen: squares of 16, white where row and column agree.
  ImageDlgState none(&store);
  QImage board = draw(none);
  EXPECT_EQ(board.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(board.pixel(16, 0) & 0xFFFFFF, 0xC8C8C8u);
  EXPECT_EQ(board.pixel(16, 16) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(board.pixel(143, 114) & 0xFFFFFF, 0xC8C8C8u);  // column 8, row 7

  // 200 x 100 is drawn 144 x 72 from row 21.
  const std::string wide = Png("wide.png", 200, 100, Qt::red);
  ImageDlgState state(&store);
  state.Browse(wide, 0);
  QImage shown = draw(state);
  EXPECT_EQ(shown.pixel(72, 20) & 0xFFFFFF, 0xC8C8C8u);  // column 4, row 1
  EXPECT_TRUE(Red(shown, 72, 21));
  EXPECT_TRUE(Red(shown, 0, 92));
  EXPECT_TRUE(Red(shown, 143, 50));
  EXPECT_FALSE(Red(shown, 72, 93));

  // An entry of no size shows the checkerboard only.
  auto blank = std::make_unique<image_cache_entry>();
  blank->path = "blank.bmp";
  store.images().push_back(std::move(blank));
  ImageDlgState empty(&store);
  empty.Select("blank.bmp", 0);
  ASSERT_NE(empty.preview(), nullptr);
  EXPECT_EQ(draw(empty), board);
}
