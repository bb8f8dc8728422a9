// An SWF movie with a control bar, made as a user makes it: the bar chosen
// in the "Control bar" dialog of the Tools menu, the movie written by Export
// SWF. Its header and tags are read by swf-parser.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <filesystem>
#include <string>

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
    // Menu keys typed while a loaded machine is still opening the menu can
    // be lost: the steps are taken again until the dialog shows.
    std::string dialog;
    for (int attempt = 0; attempt < 4 && dialog.empty(); ++attempt) {
      if (attempt > 0) X("key Escape Escape");
      X("windowfocus --sync " + window_);
      X("key alt+t");
      Settle();
      X("key p");
      dialog = FindWindow("^Control bar$", 10);
    }
    EXPECT_FALSE(dialog.empty()) << Shot("swf-bar-dialog-missing.png");
    if (dialog.empty()) return {};
    // The style list has the focus; each step down is the next style.
    for (int i = 0; i < style; ++i) X("key Down");
    Shot("swf-bar-dialog.png");
    X("key Return");
    EXPECT_TRUE(WaitFor(20s, [&] { return WindowName(dialog).empty(); })) << "the dialog stayed";
    X("windowfocus --sync " + window_);
    X("key ctrl+e");
    EXPECT_FALSE(FindWindow("^Export SWF", 30).empty()) << Shot("swf-bar-export-missing.png");
    X("key Return");
    const fs::path folder = project.parent_path();
    const fs::path swf = folder / (project.stem().string() + ".swf");
    EXPECT_TRUE(WaitFor(60s, [&] { return fs::exists(swf) && fs::exists(folder / (project.stem().string() + ".html")); }))
        << Shot("swf-bar-export-failed.png");
    testsupport::keep_artefact(swf, "swf-with-control-bar.swf");
    return swf;
  }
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

}  // namespace
