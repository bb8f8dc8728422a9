// An open project's editing state without any window.
#include <gtest/gtest.h>

#include "editor/blend_colors.h"
#include "editor/zor_project.h"
#include "movie/vistrel.h"

namespace {

std::unique_ptr<vistrel> Movie(int width, int height) {
  auto movie = std::make_unique<vistrel>();
  movie->init();
  movie->canvas_rect = movie->capture_rect = {0, 0, width, height};
  movie->start_ms = 1000;
  movie->end_ms = 5000;
  return movie;
}

TEST(ZorProject, AttachingStartsTheEditingStateAfresh) {
  ZorProject project;
  EXPECT_EQ(project.AttachProject(nullptr), 0);
  ASSERT_EQ(project.AttachProject(Movie(640, 480)), 1);
  EXPECT_TRUE(project.IsProjectReady());
  project.SetModified(1);
  project.SetZoom(200);
  project.SetCurrentTime(700);
  project.SetViewMode(2);
  auto replacement = Movie(320, 240);
  replacement->track.show_pointer = 1;
  ASSERT_EQ(project.AttachProject(std::move(replacement)), 1);
  EXPECT_EQ(project.IsModified(), 0);
  EXPECT_EQ(project.zoom(), 100);
  EXPECT_EQ(project.current_time_ms(), 0u);
  EXPECT_EQ(project.view_mode(), 0);
  EXPECT_TRUE(project.show_mouse_track());
  EXPECT_EQ(project.duration_ms(), 4000u);
  // The detached movie is handed back, not deleted.
  std::unique_ptr<vistrel> back = project.DetachProject();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(project.movie(), nullptr);
  EXPECT_FALSE(project.IsProjectReady());
}

// A capture of no width or height has no picture: the movie is held (it can
// be saved and closed) but not shown.
TEST(ZorProject, AttachProjectHoldsAZeroSizedCaptureWithoutShowingIt) {
  for (auto [w, h] : {std::pair(0, 480), std::pair(640, 0)}) {
    ZorProject project;
    EXPECT_EQ(project.AttachProject(Movie(w, h)), 0);
    EXPECT_NE(project.movie(), nullptr);
    EXPECT_FALSE(project.IsProjectReady());
  }
}

// The mouse-track switches are the movie's: a change is stored in its
// track and marks the project modified (told as new only the first time);
// setting what the track already has changes nothing.
TEST(ZorProject, MouseTrackSwitchesAreKeptInTheMovieAndMarkItModified) {
  ZorProject project;
  EXPECT_FALSE(project.SetShowMouseTrack(false)) << "no movie";
  project.AttachProject(Movie(10, 10));
  vistrel& m = *project.movie();
  ASSERT_EQ(m.track.show_pointer, 1);
  EXPECT_FALSE(project.SetShowMouseTrack(true));
  EXPECT_EQ(project.IsModified(), 0);
  EXPECT_TRUE(project.SetShowMouseTrack(false));
  EXPECT_EQ(m.track.show_pointer, 0);
  EXPECT_FALSE(project.show_mouse_track());
  EXPECT_EQ(project.IsModified(), 1);
  EXPECT_FALSE(project.SetMouseTrackLocked(true)) << "modified already";
  EXPECT_EQ(m.track.locked, 1u);
  project.SetModified(0);
  EXPECT_FALSE(project.SetMouseTrackLocked(true));
  EXPECT_EQ(project.IsModified(), 0);
  EXPECT_TRUE(project.SetMouseTrackLocked(false));
  EXPECT_EQ(m.track.locked, 0u);
  EXPECT_FALSE(project.SetShowMouseTrack(true)) << "modified already";
  EXPECT_EQ(m.track.show_pointer, 1);
  EXPECT_TRUE(project.show_mouse_track());
}

TEST(ZorProject, ACaptureTooLargeToShowIsHeldButNotReady) {
  ZorProject project;
  EXPECT_EQ(project.AttachProject(Movie(9001, 100)), 0);
  EXPECT_NE(project.movie(), nullptr);
  EXPECT_FALSE(project.IsProjectReady());
  EXPECT_EQ(project.AttachProject(Movie(9000, 9000)), 1);
}

TEST(ZorProject, ModifiedFlagReportsItsPreviousValue) {
  ZorProject project;
  project.AttachProject(Movie(10, 10));
  EXPECT_EQ(project.SetModified(1), 0);
  EXPECT_EQ(project.SetModified(1), 1);
  EXPECT_EQ(project.SetModified(0), 1);
  EXPECT_EQ(project.IsModified(), 0);
}

TEST(ZorProject, ZoomStaysWithinItsLimits) {
  ZorProject project;
  EXPECT_FALSE(project.SetZoom(200));  // no movie
  project.AttachProject(Movie(4000, 100));
  for (int refused : {0, 1000, 226}) {
    EXPECT_FALSE(project.SetZoom(refused)) << refused;
    EXPECT_EQ(project.zoom(), 100);
  }
  EXPECT_TRUE(project.SetZoom(225));
  EXPECT_TRUE(project.SetZoom(1));
  project.AttachProject(Movie(100, 100));
  EXPECT_TRUE(project.SetZoom(999));
}

TEST(BlendColors, MixesEachChannel) {
  // COLORREF: red in the low byte.
  EXPECT_EQ(BlendColors(0x0000FF, 0xFF0000, 30), 0xB2004Cu);  // RGB(76, 0, 178)
  EXPECT_EQ(Darken(0x3264C8, 70), 0x23468Cu);                  // RGB(140, 70, 35)
  EXPECT_EQ(BlendColors(0xFFFFFF, 0, 95), 0xF2F2F2u);
}

}  // namespace
