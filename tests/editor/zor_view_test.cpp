// The editing view on Qt's offscreen platform: it shows the page of the
// project it is given and reports changes of the modified flag upwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "editor/ui/editor_pointers.h"
#include "editor/ui/zor_view.h"
#include "editor/zor_project.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "movie/vistrel.h"

namespace {

const QRgb kWorkspace = qRgb(0xAB, 0xAB, 0xAB);

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = new QApplication(argc_, argv_);
  }
  void TearDown() override { delete app_; }

 private:
  int argc_ = 1;
  char name_[16] = "editor_ui_tests";
  char* argv_[2] = {name_, nullptr};
  QApplication* app_ = nullptr;
};
const auto* const g_qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class MarkCounter final : public FrameServices {
 public:
  std::vector<bool> marks;
  void SetModifiedMark(bool modified) override { marks.push_back(modified); }
  void SyncColorButtons(const timeline_object*) override {}
  void ShowAlignToolbar(bool) override {}
  void UpdatePlayButton() override {}
  void SyncModeBars() override {}
  void AddPopupDismiss(PopupDismissEntry*) override {}
  void RemovePopupDismiss(PopupDismissEntry*) override {}
  void SetActiveViewModified(int) override {}
  int IsActiveViewModified() const override { return 0; }
  void UpdateCommands() override {}
  int GetRecorderState() const override { return 104; }
};

// A 64 x 48 capture at the top left of a 100 x 80 canvas: the frame red,
// the canvas blue.
// A recorded frame of one colour (0xRRGGBB) over a rectangle.
void AddFrame(vistrel& movie, uint32_t time_ms, platform::Rect r, uint32_t rgb) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  Owned<ImageSurface> picture(surface_create(w, h, 32, 0xFF0000, 0xFF00, 0xFF));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = picture->row(y) + x * 4;
      px[0] = uint8_t(rgb), px[1] = uint8_t(rgb >> 8), px[2] = uint8_t(rgb >> 16), px[3] = 0;
    }
  uint32_t length = 0;
  EncodedFrame* encoded = lossless_encode(picture.get(), &length, kMethodLzo);
  auto frame = std::make_unique<rect_item>();
  frame->time_ms = time_ms;
  frame->rects[0] = r;
  frame->entry_kind[0] = ENTRY_ENCODED;
  frame->set_image(0, encoded, length);
  frame->count = 1;
  FrameLock(&movie.frame_lists)->frames.push_back(std::move(frame));
}

std::unique_ptr<vistrel> Movie() {
  auto movie = std::make_unique<vistrel>();
  movie->init();
  movie->capture_rect = {0, 0, 64, 48};
  movie->canvas_rect = {0, 0, 100, 80};
  movie->canvas_color = 0xFF0000;  // COLORREF blue
  movie->start_ms = 1000;
  movie->end_ms = 2000;
  Owned<ImageSurface> picture(surface_create(64, 48, 32, 0xFF0000, 0xFF00, 0xFF));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* px = picture->row(y) + x * 4;
      px[0] = 0, px[1] = 0, px[2] = 255, px[3] = 0;
    }
  uint32_t length = 0;
  EncodedFrame* encoded = lossless_encode(picture.get(), &length, kMethodLzo);
  auto frame = std::make_unique<rect_item>();
  frame->time_ms = 1000;
  frame->rects[0] = {0, 0, 64, 48};
  frame->entry_kind[0] = ENTRY_ENCODED;
  frame->set_image(0, encoded, length);
  frame->count = 1;
  FrameLock(&movie->frame_lists)->frames.push_back(std::move(frame));
  return movie;
}

TEST(ZorView, ShowsThePageWithTheRecordedScreen) {
  ZorProject project;
  CZorView view(&project);
  view.resize(240, 200);
  ASSERT_EQ(view.AttachProject(Movie()), 1);
  EXPECT_TRUE(view.IsActive());
  EXPECT_TRUE(view.IsReadyToPlay());
  QImage shot = view.viewport()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(16 + 10, 16 + 10)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(16 + 90, 16 + 70)), QColor(0, 0, 255));
  EXPECT_EQ(shot.pixel(5, 5), kWorkspace);
  EXPECT_EQ(shot.pixel(16 + 110, 16 + 10), kWorkspace);
  // At 200 % the canvas reaches twice as far.
  view.SetZoom(200);
  shot = view.viewport()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(16 + 120, 16 + 90)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(16 + 190, 16 + 150)), QColor(0, 0, 255));
  // Detached, the view shows only the workspace.
  std::unique_ptr<vistrel> back = view.DetachProject();
  ASSERT_NE(back, nullptr);
  shot = view.viewport()->grab().toImage();
  EXPECT_EQ(shot.pixel(16 + 10, 16 + 10), kWorkspace);
}

// The play-head shows the recorded frames by the rule every export follows:
// the first one from the start, later ones from their own time, none from
// before the start, none switched off.
TEST(ZorView, ThePlayHeadShowsTheFramesTheExportsShow) {
  auto movie = Movie();  // red at 1000, the start
  FrameLock(&movie->frame_lists)->frames.front()->time_ms = 1200;
  AddFrame(*movie, 1500, {0, 0, 10, 10}, 0x00FF00);
  AddFrame(*movie, 900, {10, 0, 20, 10}, 0x0000FF);   // before the start
  AddFrame(*movie, 1600, {20, 0, 30, 10}, 0xFFFF00);  // switched off
  {
    FrameLock lists(&movie->frame_lists);
    rect_item& off = *lists->frames.back();
    off.disabled_count = off.count;
    off.count = 0;
  }
  ZorProject project;
  CZorView view(&project);
  view.resize(240, 200);
  ASSERT_EQ(view.AttachProject(std::move(movie)), 1);
  auto at = [&](uint32_t ms, int x) {
    view.SetCurrentTime(ms);
    return QColor(view.viewport()->grab().toImage().pixel(16 + x, 16 + 5));
  };
  EXPECT_EQ(at(0, 5), QColor(255, 0, 0)) << "the first frame before its own time";
  EXPECT_EQ(at(499, 5), QColor(255, 0, 0));
  EXPECT_EQ(at(500, 5), QColor(0, 255, 0));
  EXPECT_EQ(at(900, 15), QColor(255, 0, 0)) << "a frame from before the start";
  EXPECT_EQ(at(900, 25), QColor(255, 0, 0)) << "a switched-off frame";
}

TEST(ZorView, AChangeOfTheModifiedFlagReachesTheFrameOnce) {
  MarkCounter frame;
  g_main_frame = &frame;
  ZorProject project;
  CZorView view(&project);
  view.AttachProject(Movie());
  EXPECT_EQ(view.SetModified(1), 0);
  EXPECT_EQ(view.SetModified(1), 1);
  EXPECT_TRUE(view.IsModified());
  EXPECT_EQ(view.SetModified(0), 1);
  EXPECT_EQ(frame.marks, (std::vector<bool>{true, false}));
  // A movie attached afresh is not modified.
  view.SetModified(1);
  view.AttachProject(Movie());
  EXPECT_FALSE(view.IsModified());
  g_main_frame = nullptr;
}

TEST(ZorView, ForgetsBeingTheActiveViewWhenDestroyed) {
  ZorProject project;
  auto view = std::make_unique<CZorView>(&project);
  g_active_view = view.get();
  view.reset();
  EXPECT_EQ(g_active_view, nullptr);
}

}  // namespace
