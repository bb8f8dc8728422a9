// CWS compression of finished movies.
#include <gtest/gtest.h>
#include <zlib.h>

#include "swf/swf_compress.h"
#include "swf/swf_shapes.h"
#include "swf_test_util.h"
#include "test_support.h"

namespace {

// Saves small movies, compresses them in place, to a second file or during the save, and compares
// the results with the plain bytes. Movie() builds the input for nearly all the tests and also
// checks that a reason for staying uncompressed is given exactly when compression was asked of a
// version below 6. Each test has its own temporary directory, which lets some of them count its
// files to prove that no temporary file stays behind.
class SwfCompress : public ::testing::Test {
 protected:
  void SetUp() override { ResetCharacterIds(); }
  void TearDown() override { ResetCharacterIds(); }

  std::filesystem::path Movie(const std::string& name, uint8_t version, int boxes, bool compress = false) {
    SwfTimeline timeline;
    timeline.version = version;
    std::vector<std::unique_ptr<SwfRectangle>> objects;
    for (int i = 0; i < boxes; ++i) {
      objects.push_back(std::make_unique<SwfRectangle>(i * 10, i * 7, i * 10 + 500, i * 7 + 300));
      objects.back()->SetDepth(i + 1);
      // Ten boxes go into each frame, so 200 boxes fill frames 0 to 19. The depth i + 1 differs
      // for each box, so none takes another's place on the stage.
      timeline.GetFrame(i / 10).AddObject(*objects.back());
    }
    const auto path = dir / name;
    // An ASSERT macro can't be used here, because it returns without a value and this function
    // returns a path.
    EXPECT_TRUE(timeline.SaveToFile(path, compress)) << timeline.error();
    EXPECT_EQ(timeline.uncompressed_reason().empty(), !compress || version >= 6) << timeline.uncompressed_reason();
    return path;
  }
  testsupport::TempDir dir;
};

TEST_F(SwfCompress, CwsInflatesToTheFwsBytes) {
  const auto path = Movie("a.swf", 7, 200);
  // The plain bytes must be read now, since the next call replaces the file under the same name.
  const auto fws = testsupport::read_file(path);
  ASSERT_TRUE(CompressSwfFile(path));
  const auto cws = testsupport::read_file(path);
  ASSERT_GT(cws.size(), 8u);
  EXPECT_EQ(std::string(cws.begin(), cws.begin() + 3), "CWS");
  EXPECT_EQ(cws[3], 7);
  // The header keeps the uncompressed length of the whole file, its own 8 bytes included, lowest
  // byte first.
  EXPECT_EQ(cws[4] | cws[5] << 8 | cws[6] << 16 | cws[7] << 24, static_cast<int>(fws.size()));
  std::vector<uint8_t> body(fws.size());
  uLongf n = body.size();
  // Only what follows the 8-byte header is deflated. The buffer is 8 bytes larger than needed, so
  // n must come back as the plain size less 8.
  ASSERT_EQ(uncompress(body.data(), &n, cws.data() + 8, cws.size() - 8), Z_OK);
  ASSERT_EQ(n, fws.size() - 8);
  EXPECT_TRUE(std::equal(body.begin(), body.begin() + n, fws.begin() + 8));
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u) << "no temporary file left";

  // The parser is optional: without it the checks above still count, so the test isn't skipped.
  if (!swftest::SwfParserDir().empty()) {
    const QJsonObject movie = swftest::ParseSwf(path);
    EXPECT_EQ(swftest::TagsOfType(movie, "DefineShape").size(), 200u);
  }
}

TEST_F(SwfCompress, RefusalsLeaveTheFileAsItWas) {
  const auto v5 = Movie("v5.swf", 5, 3);
  const auto v6 = Movie("v6.swf", 6, 3);
  ASSERT_TRUE(CompressSwfFile(v6));
  const auto tiny = dir / "tiny.swf";
  testsupport::write_file(tiny, {'F', 'W', 'S', 7, 1});
  // Three refusals: a version below 6, a movie already compressed by the call above, and a file
  // shorter than the 8-byte header.
  for (const auto& p : {v5, v6, tiny}) {
    const auto before = testsupport::read_file(p);
    EXPECT_FALSE(CompressSwfFile(p)) << p;
    EXPECT_EQ(testsupport::read_file(p), before) << p;
  }
  EXPECT_FALSE(CompressSwfFile(dir / "missing.swf"));
  EXPECT_FALSE(CompressSwfFile(""));
}

TEST_F(SwfCompress, NeighbouringFilesAreNotTouched) {
  const auto path = Movie("demo.swf", 7, 5);
  // This is the name a temporary file would get if only the extension were swapped, so its content
  // must survive.
  testsupport::write_file(dir / "demo.tmp", {9, 9, 9});
  ASSERT_TRUE(CompressSwfFile(path));
  EXPECT_EQ(testsupport::read_file(dir / "demo.tmp"), (std::vector<uint8_t>{9, 9, 9}));
  // An output whose own name ends in "tmp" survives its compression.
  const auto odd = Movie("x.tmp", 7, 5);
  ASSERT_TRUE(CompressSwfFile(odd));
  const auto bytes = testsupport::read_file(odd);
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes[0], 'C');

  const auto to = dir / "copy.swf";
  const auto src = Movie("src.swf", 8, 5);
  // The destination comes first. Unlike the in-place call, this one leaves the source plain.
  EXPECT_TRUE(CompressSwfFileTo(to, src));
  EXPECT_EQ(testsupport::read_file(src)[0], 'F');
  EXPECT_EQ(testsupport::read_file(to)[0], 'C');
}

// A movie saved compressed is the compressed form of the same movie saved
// plainly, byte for byte; a version below 6 is saved plainly, with a reason.
TEST_F(SwfCompress, SavingCompressedWritesTheCwsFormDirectly) {
  const auto plain = Movie("plain.swf", 7, 300);
  ASSERT_TRUE(CompressSwfFile(plain));
  const auto direct = Movie("direct.swf", 7, 300, true);
  EXPECT_EQ(testsupport::read_file(direct), testsupport::read_file(plain));
  // Movie() expects the save to succeed and a reason to be set; the file itself must begin with F.
  const auto old = Movie("old.swf", 5, 3, true);
  EXPECT_EQ(testsupport::read_file(old)[0], 'F');
  EXPECT_EQ(testsupport::read_file(old), testsupport::read_file(Movie("old-plain.swf", 5, 3)));
}

// A cancel asked while the movie is deflated stops the save: nothing is
// written and a movie already under the name stays as it was.
TEST_F(SwfCompress, ACancelWhileCompressingLeavesTheOldFile) {
  const auto path = dir / "movie.swf";
  testsupport::write_file(path, {'o', 'l', 'd'});
  SwfTimeline timeline;
  timeline.version = 7;
  std::vector<std::unique_ptr<SwfRectangle>> objects;
  for (int i = 0; i < 20; ++i) {
    objects.push_back(std::make_unique<SwfRectangle>(0, 0, 100 + i, 100));
    objects.back()->SetDepth(i + 1);
    timeline.GetFrame(i).AddObject(*objects.back());
  }
  int asked = 0;
  // The callback says yes the first time it is asked, and the count of 1 below shows that it isn't
  // asked again after that.
  EXPECT_FALSE(timeline.SaveToFile(path, true, [&] { return ++asked > 0; }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(testsupport::read_file(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_TRUE(timeline.uncompressed_reason().empty()) << "a cancel is no reason to write it plainly";
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u) << "no temporary file left";
}

}  // namespace
