// Lessons without widgets: which folders are lessons, the description in a
// lesson file's header (hand-built bytes of each header version), the
// preview of the first frame, deleting a lesson folder, and the portfolio
// page from our templates with every value escaped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "mainframe/lessons.h"
#include "project_fixture.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& file, const std::string& text = "x") {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Header bytes as the project file starts.
class Header {
 public:
  Header& u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Header& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Header& f64(double v) {
    uint8_t b[8];
    std::memcpy(b, &v, 8);
    bytes.insert(bytes.end(), b, b + 8);
    return *this;
  }
  Header& str(const std::string& s) {
    bytes.push_back(uint8_t(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  std::vector<uint8_t> bytes;
};

// magic, version, a byte, eleven values, name and folder.
Header Start(uint32_t version) {
  Header h;
  h.u32(0x12345678).u32(version).u8(0);
  for (int i = 0; i < 11; ++i) h.u32(uint32_t(i * 7));
  h.str("lesson").str("C:\\lessons\\lesson");
  return h;
}

// A lesson whose first frame is w x h, its left half `left` and its right
// half `right` (0xRRGGBB): root/name/name.zqe.
fs::path MakeLesson(const fs::path& root, const std::string& name, uint32_t left, uint32_t right, int w = 200,
                    int h = 100, const std::string& description = "") {
  const fs::path project = projectfix::MakeSplitProject(root / name, name, left, right, w, h, description);
  const fs::path lesson = lessons::LessonFile(root, name);
  fs::rename(project, lesson);
  return lesson;
}

}  // namespace

TEST(Lessons, OnlyFoldersHoldingTheirOwnProjectAreListed) {
  testsupport::TempDir dir;
  const fs::path root = dir / "Vistrel";
  Touch(root / "a" / "a.zqe");
  Touch(root / "b" / "other.zqe");          // not b.zqe
  fs::create_directories(root / "c" / "c.zqe");  // a folder, not a file
  Touch(root / "d.zqe");                    // a file at the root
  Touch(root / "e" / "e.zqe");
  Touch(root / "f" / "g" / "g.zqe");        // nested one deeper
  Touch(root / "h" / "h.mvq");              // the project extension
  EXPECT_EQ(lessons::ListLessons(root), (std::vector<std::string>{"a", "e"}));
  EXPECT_TRUE(lessons::ListLessons(dir / "missing").empty());
}

TEST(Lessons, DescriptionFromEachHeaderVersion) {
  testsupport::TempDir dir;
  struct Case {
    uint32_t version;
    std::string expected;
  } cases[] = {{2, ""}, {3, "desc 3"}, {15, "desc 15"}, {16, "desc 16"}, {20, "desc 20"}};
  for (const Case& c : cases) {
    Header h = Start(c.version);
    if (c.version > 15) h.f64(1.5);
    if (c.version > 2) h.str("author").str("desc " + std::to_string(c.version));
    h.u8(0).u8(3).str("rest of the file");
    const fs::path file = dir / ("v" + std::to_string(c.version) + ".zqe");
    testsupport::write_file(file, h.bytes);
    EXPECT_EQ(lessons::ReadLessonDescription(file), c.expected) << "version " << c.version;
  }
  // Version 15 has no play speed before the author.
  {
    Header h = Start(15);
    h.str("author").str("fifteen");
    testsupport::write_file(dir / "exact.zqe", h.bytes);
    EXPECT_EQ(lessons::ReadLessonDescription(dir / "exact.zqe"), "fifteen");
  }
  // An absurd length (2^31 - 16) in a file of a hundred bytes, a header cut
  // short and a missing file give "" without reading or allocating it.
  Header absurd = Start(20);
  absurd.f64(1.0).str("author").u8(0xFF).u8(0xFF).u8(0xFF).u32(0x7FFFFFF0);
  testsupport::write_file(dir / "absurd.zqe", absurd.bytes);
  EXPECT_EQ(lessons::ReadLessonDescription(dir / "absurd.zqe"), "");
  Header cut = Start(20);
  cut.f64(1.0).str("author").u8(40).u8('x');
  testsupport::write_file(dir / "cut.zqe", cut.bytes);
  EXPECT_EQ(lessons::ReadLessonDescription(dir / "cut.zqe"), "");
  EXPECT_EQ(lessons::ReadLessonDescription(dir / "none.zqe"), "");
  fs::create_directories(dir / "folder.zqe");
  EXPECT_EQ(lessons::ReadLessonDescription(dir / "folder.zqe"), "");
}

TEST(Lessons, FitKeepsTheAspectCentredAndTruncated) {
  struct Case {
    QRect target;
    int w, h;
    QRect expected;
  } cases[] = {
      {{0, 0, 240, 180}, 200, 100, {0, 30, 240, 120}},   // wider source: full width
      {{0, 0, 240, 180}, 100, 200, {75, 0, 90, 180}},    // taller source: full height
      {{0, 0, 240, 180}, 4, 3, {0, 0, 240, 180}},        // the same aspect
      {{10, 20, 100, 100}, 3, 1, {10, 53, 100, 33}},     // 33.3 truncated, offset kept
      {{0, 0, 240, 180}, 0, 10, {}},                     // no source
  };
  for (const Case& c : cases)
    EXPECT_EQ(lessons::FitRectKeepAspect(c.target, c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(Lessons, PreviewIsTheFirstFrameScaledIntoTheBox) {
  testsupport::TempDir dir;
  const fs::path lesson = MakeLesson(dir.path(), "demo", 0xFF0000, 0x0000FF);
  QRect placed;
  const QImage preview = lessons::ReadLessonPreview(lesson, QRect(0, 0, 240, 180), &placed);
  ASSERT_FALSE(preview.isNull());
  EXPECT_EQ(placed, QRect(0, 30, 240, 120));
  EXPECT_EQ(preview.size(), QSize(240, 120));
  // The smooth resampler's rounding may take a step off a channel.
  auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 && std::abs(qBlue(a) - qBlue(b)) <= 2;
  };
  EXPECT_TRUE(near(preview.pixel(20, 60), qRgb(255, 0, 0)));
  EXPECT_TRUE(near(preview.pixel(100, 5), qRgb(255, 0, 0)));
  EXPECT_TRUE(near(preview.pixel(140, 115), qRgb(0, 0, 255)));
  EXPECT_TRUE(near(preview.pixel(230, 60), qRgb(0, 0, 255)));
  // A file that is no project, or cut before its first frame, gives none.
  testsupport::write_file(dir / "junk.zqe", {1, 2, 3, 4, 5});
  EXPECT_TRUE(lessons::ReadLessonPreview(dir / "junk.zqe", QRect(0, 0, 240, 180), &placed).isNull());
  auto bytes = testsupport::read_file(lesson);
  bytes.resize(bytes.size() / 2);
  testsupport::write_file(dir / "half.zqe", bytes);
  EXPECT_TRUE(lessons::ReadLessonPreview(dir / "half.zqe", QRect(0, 0, 240, 180), &placed).isNull());
}

TEST(Lessons, DeletingALessonRemovesNestedFoldersAndLinksButNotTheirTargets) {
  testsupport::TempDir dir;
  const fs::path lesson = dir / "Vistrel" / "demo";
  Touch(lesson / "demo.zqe");
  Touch(lesson / "sounds" / "deeper" / "a.wav");
  Touch(dir / "outside" / "keep.txt", "keep");
  fs::create_directory_symlink(dir / "outside", lesson / "sounds" / "linked-folder");
  fs::create_symlink(dir / "outside" / "keep.txt", lesson / "linked-file");
  lessons::DeleteFolderTree(lesson);
  EXPECT_FALSE(fs::exists(fs::symlink_status(lesson)));
  EXPECT_TRUE(fs::exists(dir / "Vistrel"));
  EXPECT_EQ(ReadText(dir / "outside" / "keep.txt"), "keep");
  // A lesson that is itself a link goes as a link.
  fs::create_directory_symlink(dir / "outside", dir / "Vistrel" / "linked");
  lessons::DeleteFolderTree(dir / "Vistrel" / "linked");
  EXPECT_EQ(ReadText(dir / "outside" / "keep.txt"), "keep");
}

TEST(Lessons, PortfolioPageListsEachLessonOnceWithItsValuesEscaped) {
  testsupport::TempDir dir;
  const fs::path program = testsupport::source_dir() / "data";
  const fs::path portfolio = dir / "My Learning Portfolio";
  MakeLesson(portfolio, "alpha", 0xFF0000, 0x00FF00, 40, 30, "first <lesson> & \"more\"");
  MakeLesson(portfolio, "<b>&", 0xFF0000, 0x00FF00, 40, 30, "x");
  Touch(portfolio / "notes" / "todo.txt");  // a folder without its lesson

  lessons::PortfolioPage page = lessons::WritePortfolioPage(portfolio, program);
  ASSERT_TRUE(page.written);
  EXPECT_EQ(page.page, portfolio / "review.html");
  EXPECT_EQ(page.items, 2);
  // The logo is copied beside the page; the page and the logo are no lessons.
  EXPECT_EQ(testsupport::read_file(portfolio / "portfolio_logo.gif"), testsupport::read_file(program / "portfolio_logo.gif"));
  if (testsupport::have_tool("gifsicle")) {
    std::string info;
    EXPECT_EQ(testsupport::run("gifsicle --info '" + (portfolio / "portfolio_logo.gif").string() + "' 2>&1", &info), 0);
    EXPECT_NE(info.find("logical screen 48x48"), std::string::npos) << info;
  }
  page = lessons::WritePortfolioPage(portfolio, program);
  ASSERT_TRUE(page.written);
  EXPECT_EQ(page.items, 2);
  const std::string html = ReadText(page.page);
  size_t items = 0;
  for (size_t at = html.find("class=\"lesson\""); at != std::string::npos; at = html.find("class=\"lesson\"", at + 1))
    ++items;
  EXPECT_EQ(items, 2u);
  EXPECT_EQ(html.find("<b>&"), std::string::npos);
  EXPECT_NE(html.find(">&lt;b&gt;&amp;</a>"), std::string::npos) << html;
  EXPECT_NE(html.find("href=\"%3Cb%3E%26/%3Cb%3E%26.html\""), std::string::npos) << html;
  EXPECT_NE(html.find("first &lt;lesson&gt; &amp; &quot;more&quot;"), std::string::npos);
  EXPECT_NE(html.find("href=\"alpha/alpha.html\""), std::string::npos);
  EXPECT_EQ(html.find("notes"), std::string::npos);
  EXPECT_NE(html.find("portfolio_logo.gif"), std::string::npos);
  EXPECT_EQ(html.find("$("), std::string::npos);
  testsupport::keep_artefact(page.page, "portfolio-review.html");

  // The author's own page of that name is left alone and not shown.
  testsupport::TempDir other;
  MakeLesson(other.path(), "alpha", 0xFF0000, 0x00FF00, 40, 30);
  Touch(other / "review.html", "<p>mine</p>");
  EXPECT_FALSE(lessons::WritePortfolioPage(other.path(), program).written);
  EXPECT_EQ(ReadText(other / "review.html"), "<p>mine</p>");
  // Without the item template nothing happens, and no folder is made.
  testsupport::TempDir empty_program;
  EXPECT_FALSE(lessons::WritePortfolioPage(portfolio, empty_program.path()).written);
  EXPECT_FALSE(lessons::WritePortfolioPage(dir / "none", empty_program.path()).written);
  EXPECT_FALSE(fs::exists(dir / "none"));
  // A missing folder, and the folders above it, are made for the page; one
  // that cannot be made (a file in its way) gives no page.
  page = lessons::WritePortfolioPage(dir / "new" / "My Learning Portfolio", program);
  EXPECT_TRUE(page.written);
  EXPECT_EQ(page.items, 0);
  EXPECT_TRUE(fs::is_regular_file(dir / "new" / "My Learning Portfolio" / "portfolio_logo.gif"));
  Touch(dir / "blocked", "x");
  EXPECT_FALSE(lessons::WritePortfolioPage(dir / "blocked" / "My Learning Portfolio", program).written);
}
