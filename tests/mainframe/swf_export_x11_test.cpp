// An SWF movie with a control bar, made as a user makes it: the bar chosen
// in the "Control bar" dialog of the Tools menu, the movie written by Export
// SWF. Its header and tags are read by swf-parser, and it plays in the web
// SWF player the preview uses.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <filesystem>
#include <string>

#include "swf_player.h"
#include "swf_test_util.h"
#include "whole_program_x11.h"

namespace {

namespace fs = std::filesystem;
using namespace wholeprogram;

class SwfExport : public WholeProgram {
 protected:
  // Opens `project`, chooses control-bar style `style` in the dialog and
  // exports the SWF through Ctrl+E; the movie's path, once it and its
  // preview page are written.
  fs::path ExportWithBar(const fs::path& project, int style) {
    // The preview's web view runs as the tests' user, root in containers.
    env_ += "QTWEBENGINE_DISABLE_SANDBOX=1 ";
    Start("'" + project.string() + "'");
    if (HasFatalFailure()) return {};
    Screen shot;
    EXPECT_TRUE(WaitForProject("swf-bar-project.png", &shot));
    X("windowfocus --sync " + window_);
    X("key alt+t");
    Settle();
    X("key p");
    const std::string dialog = FindWindow("^Control bar$");
    EXPECT_FALSE(dialog.empty()) << Shot("swf-bar-dialog-missing.png");
    if (dialog.empty()) return {};
    // The style list has the focus; each step down is the next style.
    for (int i = 0; i < style; ++i) X("key Down");
    Shot("swf-bar-dialog.png");
    X("key Return");
    EXPECT_TRUE(WaitFor([&] { return WindowName(dialog).empty(); })) << "the dialog stayed";
    // The editor with the bar below the page.
    EXPECT_TRUE(WaitFor([&] {
      editor_ = ReadScreen(Shot("swf-bar-editor.png"));
      const auto corner = PageCorner(editor_);
      return IsFrame(editor_.at(corner.first + 10, corner.second + 10)) &&
             !IsFrame(editor_.at(corner.first + 10, corner.second + kPageH + 5));
    }));
    page_corner_ = PageCorner(editor_);
    X("windowfocus --sync " + window_);
    X("key ctrl+e");
    EXPECT_FALSE(FindWindow("^Export SWF").empty()) << Shot("swf-bar-export-missing.png");
    X("key Return");
    const fs::path folder = project.parent_path();
    const fs::path swf = folder / (project.stem().string() + ".swf");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(swf) && fs::exists(folder / (project.stem().string() + ".html")); }))
        << Shot("swf-bar-export-failed.png");
    testsupport::keep_artefact(swf, "swf-with-control-bar.swf");
    return swf;
  }

  static constexpr int kPageW = 600, kPageH = 400, kBarH = 25;
  Screen editor_;                // the editor once the bar was chosen
  std::pair<int, int> page_corner_;  // of the page in it
};

// The header's frame count is the number of ShowFrame tags the movie
// holds, with the control bar as without: players and tools that trust it
// judge the movie's length by it.
TEST_F(SwfExport, TheHeaderCountsTheFramesTheMovieShows) {
  ORV_REQUIRE_SWF_PARSER();
  const fs::path project = projectfix::MakeProject(dir_ / "projects" / "bar", "bar", 0xCC3333, {}, 600, 400);
  const fs::path swf = ExportWithBar(project, 2);
  ASSERT_FALSE(swf.empty());
  const QJsonObject movie = swftest::ParseSwf(swf);
  // The main timeline's ShowFrame tags (the bar's clip has its own).
  int shown = 0;
  for (const auto& tag : movie["tags"].toArray()) shown += tag.toObject()["type"].toString() == "ShowFrame";
  // The bar's frame and the project's.
  EXPECT_GE(shown, 2);
  EXPECT_EQ(movie["header"].toObject()["frameCount"].toInt(), shown);
  // The stage holds the bar below the picture.
  EXPECT_EQ(movie["header"].toObject()["frameSize"].toObject()["yMax"].toInt(), (400 + 25) * 20);
}

// The bar plays as the editor draws it below the page: the strip over the
// whole width from the first frame on, the buttons as they are at every
// time, and the groove filled as far as the movie has played.
TEST_F(SwfExport, TheControlBarPlaysAsTheEditorDrawsIt) {
  ORV_REQUIRE_SWF_PLAYER();
  // Two seconds of recording: a second frame of another colour at its end.
  const fs::path project = projectfix::MakeProject(dir_ / "projects" / "play", "play", 0xCC3333, {}, kPageW, kPageH);
  {
    vistrel movie;
    ASSERT_EQ(movie.load(project), 1);
    AddWholeFrame(movie, 2000, 0x3333CC);
    movie.end_ms = movie.start_ms + 2000;
    ASSERT_EQ(movie.save(), 1);
  }
  const fs::path swf = ExportWithBar(project, 2);
  ASSERT_FALSE(swf.empty());
  auto& player = *testsupport::SwfPlayer::Shared();
  ASSERT_TRUE(player.Load(swf)) << player.error();
  ASSERT_EQ(player.movie().height, kPageH + kBarH);
  const auto [left, top] = page_corner_;
  auto editor = [&](int x, int y) { return editor_.at(left + x, top + kPageH + y); };
  // Points of the bar (pixels from its top-left corner): marks, the strip
  // at both ends and in the middle, the groove, the wedge at the right end.
  struct Point {
    const char* what;
    int x, y;
  };
  const Point fixed[] = {{"play", 10, 12},       {"pause", 27, 12},       {"stop", 49, 12},
                         {"strip left", 62, 3},  {"strip middle", 300, 3}, {"strip right", kPageW - 3, 3},
                         {"wedge", kPageW - 14, 15}, {"below the wedge", kPageW - 30, 22}};
  // The groove runs from x 66 to 12 pixels into the right piece (94 wide).
  const int groove_from = 66, groove_to = kPageW - 94 + 12;
  auto groove_at = [&](double share) { return groove_from + int(share * (groove_to - groove_from)); };
  const Rgb empty_groove = editor(groove_at(0.5), 12), mark = editor(27, 12);
  ASSERT_FALSE(Near(empty_groove, mark.r, mark.g, mark.b, 30)) << "the editor's groove and marks differ";
  struct Moment {
    const char* name;
    int played;        // frames played, the bar's own first
    double filled;     // share of the groove filled
  } moments[] = {{"bar-frame", 1, 0}, {"start", 2, 0}, {"middle", 12, 0.5}, {"end", 22, 1}};
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(player.PlayTo(m.played)) << player.error();
    const QImage shown = player.Picture();
    const fs::path file = dir_ / (std::string("swf-bar-") + m.name + ".png");
    shown.save(QString::fromStdString(file.string()));
    testsupport::keep_artefact(file, file.filename().string());
    auto at = [&](int x, int y) {
      const QRgb c = shown.pixel(x, kPageH + y);
      return Rgb{qRed(c), qGreen(c), qBlue(c)};
    };
    for (const Point& p : fixed) {
      const Rgb want = editor(p.x, p.y), got = at(p.x, p.y);
      EXPECT_TRUE(Near(got, want.r, want.g, want.b, 10)) << p.what << ": " << Describe(got) << " where the editor shows "
                                                         << Describe(want);
    }
    // The groove: filled up to the time played, empty after it.
    for (double share : {0.02, 0.3, 0.7, 0.98}) {
      const Rgb got = at(groove_at(share), 12);
      const Rgb& want = share < m.filled ? mark : empty_groove;
      EXPECT_TRUE(Near(got, want.r, want.g, want.b, 10)) << "groove at " << share << ": " << Describe(got);
    }
  }
}

}  // namespace
