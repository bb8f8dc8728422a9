// The preview pages: template expansion, values escaped for the page they
// go into, the page values of an export, and pages never written over the
// author's own files.
#include <gtest/gtest.h>

#include <fstream>

#include "mainframe/preview_pages.h"
#include "movie/vistrel.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before the caller reads it back. Binary mode keeps "\n" as one byte on every
// platform.
void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// A file that can't be opened reads as an empty string, so a comparison with a text that isn't
// empty also shows that the file exists.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(ExpandTemplate, ReferencesAndWhatIsNotOne) {
  // Both names are keys of the map, so the longer one staying unexpanded below comes from its
  // length and not from a failed lookup.
  const std::string k64(64, 'k'), k65(65, 'k');
  const PreviewTemplateMap map{{"src", "m.swf"}, {"w", "640"}, {k64, "long"}, {k65, "longer"}, {"empty", ""}};
  struct Case {
    std::string text, out;
  } cases[] = {
      {"<$(w)x$(w)>", "<640x640>"},
      {"ends $(src)", "ends m.swf"},          // a reference at the very end
      {"$(unknown)", "$(unknown)"},           // not a key
      {"$(" + k64 + ")", "long"},             // 64 bytes is a name
      {"$(" + k65 + ")", "$(" + k65 + ")"},   // 65 is not
      {"$(src", "$(src"},                      // no ")"
      {"a$b $ $$(w)", "a$b $ $640"},           // a "$" alone is copied
      {"$(empty)", ""},                        // an empty result
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandTemplate(c.text, map), c.out) << c.text;
}

// The same values go through both escapes: first each function alone, then whole pages made from
// templates on disk.
TEST(PreviewPages, HostileTextsAreEscapedForTheirPage) {
  const std::string hostile = "<script>alert('x')</script>\"&\n\xE2\x80\xA8";
  EXPECT_EQ(EscapeHtml(hostile), "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&quot;&amp;\n\xE2\x80\xA8");
  // "<" and ">" become \x3C and \x3E so that "</script>" inside a string can't close the element
  // around it.
  EXPECT_EQ(EscapeScript(hostile), "\\x3Cscript\\x3Ealert(\\'x\\')\\x3C/script\\x3E\\\"&\\n\\u2028");
  // The backslash is doubled, or it would join the next character into an escape; the control byte
  // 1 becomes the two-digit \x01.
  EXPECT_EQ(EscapeScript("a\\b\x01"), "a\\\\b\\x01");

  testsupport::TempDir dir;
  vistrel movie;
  movie.canvas_rect = {0, 0, 640, 480};
  movie.author = hostile;
  movie.description = "</title><img src=x onerror=alert(1)>";
  Write(dir / "page.htm", "<title>$(desc)</title><p>$(author)</p>");
  // One value stands in double quotes and the other in single quotes, so both kinds of quote have
  // to be escaped.
  Write(dir / "page.js", "var a = \"$(author)\"; var d = '$(desc)';");
  // One map serves both pages, so the escape has to follow the PageKind given to MakePreviewPage.
  const PreviewTemplateMap map = FillPreviewMap(movie, dir / "m.swf", 1, 0);
  const std::string html = MakePreviewPage(dir / "page.htm", map, PageKind::kHtml);
  // The template itself has no "<script" or "<img", so a match could come just from a value.
  EXPECT_EQ(html.find("<script"), std::string::npos) << html;
  EXPECT_EQ(html.find("<img"), std::string::npos) << html;
  EXPECT_NE(html.find("&lt;/title&gt;&lt;img src=x onerror=alert(1)&gt;"), std::string::npos) << html;
  const std::string js = MakePreviewPage(dir / "page.js", map, PageKind::kScript);
  EXPECT_EQ(js.find("</script"), std::string::npos) << js;
  EXPECT_EQ(js.find('\n'), std::string::npos) << "a new line would end the string";
  EXPECT_NE(js.find("alert(\\'x\\')"), std::string::npos) << js;
}

TEST(PreviewPages, ValuesOfTheSwfAndTheGifPage) {
  testsupport::TempDir dir;
  vistrel movie;
  // The rectangle doesn't start at 0, so the size must be a difference of edges: 650 - 10 = 640
  // and 500 - 20 = 480. The SWF page gets 480 + 25 = 505 high here, the GIF page the plain 480.
  movie.canvas_rect = {10, 20, 650, 500};
  movie.control_bar_kind = 2;
  testsupport::write_file(dir / "demo.swf", std::vector<uint8_t>(5000));
  const PreviewTemplateMap swf = FillPreviewMap(movie, dir / "demo.swf", 1, 0);
  EXPECT_EQ(swf.at("width") + "x" + swf.at("height"), "640x505");
  EXPECT_EQ(swf.at("src"), "demo.swf");
  EXPECT_EQ(swf.at("js"), "demo.js");
  EXPECT_EQ(swf.at("name"), "project:demo");
  // 5000 / 1024 is 4.88, cut down to whole kilobytes.
  EXPECT_EQ(swf.at("size"), "size:4k");
  EXPECT_EQ(swf.at("quality"), "quality:high");
  ASSERT_FALSE(swf.at("time").empty());
  EXPECT_EQ(swf.at("time").back(), '\n');
  // ctime gives 24 characters and a new line, which stays in the value.
  EXPECT_EQ(swf.at("time").size(), 25u) << "ctime's form";
  const PreviewTemplateMap gif = FillPreviewMap(movie, dir / "demo.gif", kGifPageQuality, 0);
  EXPECT_EQ(gif.at("width") + "x" + gif.at("height"), "640x480");
  EXPECT_EQ(gif.at("quality"), "quality:low");
  EXPECT_EQ(gif.at("size"), "size:") << "no file, no size";
  EXPECT_EQ(PreviewPagePath(dir / "demo.swf"), dir / "demo.html");
  EXPECT_EQ(PreviewScriptPath(dir / "demo.swf"), dir / "demo.js");
}

TEST(PreviewPages, NeverWrittenOverTheAuthorsOwnFile) {
  testsupport::TempDir dir;
  // The generator tag marks a page as the program's own: the file holding it is replaced below,
  // the one without it is kept.
  const std::string ours = "<meta name=\"generator\" content=\"orvanto-preview\"> new";
  EXPECT_EQ(WritePreviewFile(dir / "a.html", ours), PageWrite::kWritten);
  EXPECT_EQ(Read(dir / "a.html"), ours);
  // An earlier page of ours is replaced.
  EXPECT_EQ(WritePreviewFile(dir / "a.html", ours + " again"), PageWrite::kWritten);
  EXPECT_EQ(Read(dir / "a.html"), ours + " again");
  // The author's own page, and a folder of that name, stay as they are.
  Write(dir / "b.html", "my own page");
  EXPECT_EQ(WritePreviewFile(dir / "b.html", ours), PageWrite::kAuthorsFile);
  EXPECT_EQ(Read(dir / "b.html"), "my own page");
  fs::create_directories(dir / "c.html");
  EXPECT_EQ(WritePreviewFile(dir / "c.html", ours), PageWrite::kAuthorsFile);
  // An empty text is told apart from a failed write, and no empty file is left behind.
  EXPECT_EQ(WritePreviewFile(dir / "d.html", ""), PageWrite::kNoPage);
  EXPECT_FALSE(fs::exists(dir / "d.html"));
  EXPECT_EQ(WritePreviewFile(dir / "none" / "e.html", ours), PageWrite::kFailed);
  // An empty template makes no page.
  Write(dir / "empty.htm", "");
  // An empty and a missing template both give an empty page, which WritePreviewFile answers with
  // kNoPage.
  EXPECT_TRUE(MakePreviewPage(dir / "empty.htm", {}, PageKind::kHtml).empty());
  EXPECT_TRUE(MakePreviewPage(dir / "missing.htm", {}, PageKind::kHtml).empty());

  // The player beside the pages: our copy, never into another "ruffle".
  fs::create_directories(dir / "player");
  Write(dir / "player" / "ruffle.js", "player");
  Write(dir / "player" / "package.json", "{\"name\": \"@ruffle-rs/ruffle\"}");
  fs::create_directories(dir / "out");
  // The movie file needn't exist; its path tells which folder gets the "ruffle" copy.
  EXPECT_TRUE(CopyPlayerBeside(dir / "out" / "m.swf", dir / "player"));
  EXPECT_EQ(Read(dir / "out" / "ruffle" / "ruffle.js"), "player");
  fs::create_directories(dir / "mine" / "ruffle");
  Write(dir / "mine" / "ruffle" / "ruffle.js", "the author's");
  // This "ruffle" folder has a script but no package.json, and it is refused whole: the result is
  // false and the script keeps its text.
  EXPECT_FALSE(CopyPlayerBeside(dir / "mine" / "m.swf", dir / "player"));
  EXPECT_EQ(Read(dir / "mine" / "ruffle" / "ruffle.js"), "the author's");
}
