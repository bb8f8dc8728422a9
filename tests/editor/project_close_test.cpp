// Closing or reopening a project on the user-interface thread at once after
// opening it, while the check of its pictures still has damaged frames to
// report: the thread that waits for the check is the one that shows its
// boxes, so it must not wait for them. The boxes come afterwards, in order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <functional>

#include "editor/zor_project.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "movie/vistrel.h"
#include "platform/ui/qt_message_service.h"
#include "test_support.h"

namespace {

// Builds one recorded frame: a 24x16 gradient, losslessly encoded and held as the item's only
// rectangle. A damaged frame keeps its time, size and encoded length, so only the encoded bytes
// differ from a good one.
std::unique_ptr<rect_item> Frame(uint32_t time, uint8_t shade, bool damaged) {
  constexpr int kW = 24, kH = 16;
  Owned<ImageSurface> s(surface_create(kW, kH, 32, 0xFF0000, 0xFF00, 0xFF));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = s->row(y) + x * 4;
      p[0] = uint8_t(shade + x), p[1] = uint8_t(shade + y), p[2] = shade, p[3] = 0;
    }
  uint32_t length = 0;
  EncodedFrame* e = lossless_encode(s.get(), &length, kMethodLzo);
  if (damaged) {
    auto* bytes = reinterpret_cast<uint8_t*>(e);
    // The first 28 bytes and the last four stay as encoded; for a length of 100, bytes 28 to 95
    // change. XOR with a non-zero value alters every byte it touches.
    for (uint32_t i = 28; i + 4 < length; ++i) bytes[i] ^= 0x5A;
  }
  auto f = std::make_unique<rect_item>();
  f->time_ms = time;
  f->rects[0] = {0, 0, kW, kH};
  f->entry_kind[0] = ENTRY_ENCODED;
  f->set_image(0, e, length);
  f->count = 1;
  return f;
}

// Saves a movie with one frame per flag, 200 ms apart from 1000, and returns the path to load it
// from. Five flags give times 1000 to 1800, inside the movie's range, and shades 100 to 180.
std::filesystem::path WriteProject(const std::filesystem::path& folder, const std::string& name,
                                   std::initializer_list<bool> damaged) {
  vistrel m;
  m.name = name;
  m.folder = folder.string();
  m.capture_rect = m.canvas_rect = m.screen_rect = {0, 0, 24, 16};
  m.start_ms = 1000;
  m.end_ms = 3000;
  {
    FrameLock lists(&m.frame_lists);
    uint32_t time = 1000;
    for (bool d : damaged) {
      lists->frames.push_back(Frame(time, uint8_t(time / 10), d));
      time += 200;
    }
  }
  // EXPECT, because ASSERT can't be used in a function that returns a value.
  EXPECT_EQ(m.save(), 1);
  return m.project_path();
}

// Copied out of the box while it is still open, so the checks at the end don't need the widget.
struct ShownBox {
  std::string text;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
};

}  // namespace

TEST(ProjectClose, ClosingOrReopeningAtOnceShowsTheChecksBoxesAfterwards) {
  testsupport::TempDir dir;
  const auto damaged = WriteProject(dir.path(), "damaged", {false, true, false, true, false});
  const auto sound = WriteProject(dir.path(), "sound", {false, false});
  // What the check says, as a service that answers at once records it.
  std::vector<std::string> expected;
  {
    testsupport::RecordingMessages recorded;
    vistrel m;
    ASSERT_EQ(m.load(damaged), 1);
    // Without this wait the list could be read before the check has reported everything.
    m.wait_frames_checked();
    expected = recorded.boxes();
  }
  ASSERT_EQ(expected.size(), 4u) << "two damaged frames, two messages each";

  struct Case {
    const char* name;
    std::function<void()> close;
  } cases[] = {
      {"the project closed",
       [&] {
         ZorProject project;
         auto movie = std::make_unique<vistrel>();
         // A failed ASSERT leaves only this lambda; the test itself goes on.
         ASSERT_EQ(movie->load(damaged), 1);
         project.AttachProject(std::move(movie));
         // Destroys the movie here, on the thread that also has to show the boxes.
         project.DetachProject().reset();
       }},
      {"another project opened in its place",
       [&] {
         vistrel m;
         ASSERT_EQ(m.load(damaged), 1);
         ASSERT_EQ(m.load(sound), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::QtMessageService service;
    std::vector<ShownBox> shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown.push_back({box->text().toStdString(), box->icon(), box->standardButtons()});
        box->done(QMessageBox::Ok);
      }
    });
    // Keeps firing while events are processed, so it closes one box after another.
    closer.start(5);
    {
      // Limits the close alone; the wait for the boxes has its own deadline.
      testsupport::Watchdog watchdog(std::chrono::seconds(60), "closing a project");
      c.close();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (shown.size() < expected.size() && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // One more pass, so that a surplus box can still show up and fail the count.
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].text, expected[i]) << i;
      EXPECT_EQ(shown[i].icon, QMessageBox::Warning) << i;
      EXPECT_EQ(shown[i].buttons, QMessageBox::StandardButtons(QMessageBox::Ok)) << i;
    }
  }
}
