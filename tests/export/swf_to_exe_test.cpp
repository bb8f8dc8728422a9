// Converting an SWF movie into a self-playing Windows program: the movie
// record byte for byte, the program file as tools we did not write read it
// (pefile, wrestool, objdump, file), the native record reader on what was
// written, and the failures that must leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <QImage>

#include "export/swf_export.h"
#include "export/swf_to_exe.h"
#include "platform/app_folder.h"
#include "platform/le_bytes.h"
#include "platform/pe/pe_resources.h"
#include "platform/profile.h"
#include "swf_record.h"
#include "swf_test_util.h"
#include "swf_writer_fixture.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testsupport::read_file;

namespace {

// The build supplies both paths whether or not the players were made, so each test that needs a
// player first asks fs::exists and skips when it is absent.
const fs::path kPlayer64 = ORV_EXE_PLAYER;
const fs::path kPlayer32 = ORV_EXE_PLAYER32;

// Takes ints so that character literals and values above 127 can stand in one list without
// narrowing errors; each value is cut to its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

// A small movie from our own SWF writer: two flat frames.
std::vector<uint8_t> WriterMovie(const fs::path& path) {
  // The two flat colours, 0x3366CC and 0xCC6633, are the ones the browser check in the wine test
  // looks for, so change them together. A failed export does not stop the test here, as EXPECT_EQ
  // only records it.
  auto movie = exporttest::MakeMovie(64, 48, 0);
  exporttest::AddFrame(*movie, 0, {{platform::Rect{0, 0, 64, 48}, exporttest::Flat(64, 48, 0x3366CC)}});
  exporttest::AddFrame(*movie, 500, {{platform::Rect{0, 0, 64, 48}, exporttest::Flat(64, 48, 0xCC6633)}});
  EXPECT_EQ(ExportProjectAsSwf(*movie, path, 1, nullptr), 1);
  return read_file(path);
}

// What pe_check.py printed, split in two: one line for each resource and the verdict on the
// checksum.
struct Listed {
  std::vector<std::string> lines;  // "TYPE NAME LANG SIZE SHA"
  bool checksum_ok = false;
};

// pefile's view of a program file; the data of its "SWF" 110 1033 into `swf_out`.
Listed PeFile(const fs::path& exe, const fs::path& swf_out) {
  // Callers that need only the listing pass "-" for `swf_out`. Only the exact line "checksum ok"
  // sets the flag; another line starting with "checksum" leaves it false and is still kept out of
  // `lines`, so the resource counts compared later are not disturbed by it.
  Listed l;
  std::string out;
  const std::string script = (testsupport::source_dir() / "tests/export/pe_check.py").string();
  EXPECT_EQ(testsupport::run("/usr/bin/python3 '" + script + "' '" + exe.string() + "' '" + swf_out.string() + "'", &out), 0);
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line == "checksum ok") l.checksum_ok = true;
    else if (line.rfind("checksum", 0) != 0) l.lines.push_back(line);
  }
  return l;
}

// The trailing space in the prefix ends the language field, so a language such as 10330 would not
// be counted. rfind with position 0 tests for a prefix without searching the rest of the line.
int CountSwfLines(const std::vector<std::string>& lines) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& s) { return s.rfind("SWF 110 1033 ", 0) == 0; }));
}

// The exit status of a bare import answers the question; the error text is dropped, since a
// missing module is a reason to skip and not a failure.
bool HavePefile() { return testsupport::run("/usr/bin/python3 -c 'import pefile' 2>/dev/null") == 0; }

// GoogleTest builds a new fixture for each test, so each one starts with its own empty folder and
// no recorded messages. Within one test the messages add up, which is why some checks compare
// counts before and after a call.
class SwfToExe : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
  testsupport::RecordingMessages messages_;
};

}  // namespace

TEST(SwfExeRecord, GoldenBytesCaptionLimitsAndTheNativeReader) {
  const std::vector<uint8_t> swf = Bytes({'F', 'W', 'S', 6, 21, 0, 0, 0, 0x28, 0, 0, 0, 0, 0x0C, 0, 1, 0, 0x40, 0, 0, 0, 0, 0});
  Swf2ExeOptions defaults;
  // Each option is one bit, in the order of the members: the first gives 0x01 and the fifth 0x10.
  // The defaults are 0x1E, binary 11110: the first option off and the other four on.
  EXPECT_EQ(Swf2ExeFlags(defaults), 0x1Eu);
  EXPECT_EQ(Swf2ExeFlags({1, 0, 0, 0, 0}), 0x01u);
  EXPECT_EQ(Swf2ExeFlags({0, 0, 0, 0, 7}), 0x10u) << "any non-zero member sets its bit";

  // The record is four flag bytes, lowest first, then a count byte, the caption, two zeros and the
  // movie. For "Demo" the count is 4 + 2 = 6, as it includes the two zeros.
  const auto demo = MakeExeMovieRecord(Swf2ExeFlags(defaults), "Demo", swf);
  ASSERT_TRUE(demo);
  std::vector<uint8_t> golden = Bytes({0x1E, 0, 0, 0, 0x06, 0x44, 0x65, 0x6D, 0x6F, 0, 0});
  golden.insert(golden.end(), swf.begin(), swf.end());
  EXPECT_EQ(*demo, golden);
  // With no caption the count is still 2 for the zeros, so the movie starts at 4 + 1 + 2 = 7.
  const auto empty = MakeExeMovieRecord(0, "", swf);
  ASSERT_TRUE(empty);
  EXPECT_EQ((*empty)[4], 2);
  EXPECT_TRUE(std::equal(swf.begin(), swf.end(), empty->begin() + 7)) << "the SWF at offset 7";
  // The count must fit in one byte: 253 + 2 = 255 is the largest that does, and 254 + 2 = 256
  // makes the call fail instead of wrapping to 0.
  EXPECT_TRUE(MakeExeMovieRecord(0, std::string(253, 'a'), swf));
  EXPECT_FALSE(MakeExeMovieRecord(0, std::string(254, 'a'), swf));

  // Cut at a character: 252 letters and a two-byte letter keep 252 bytes.
  EXPECT_EQ(LimitExeCaption(std::string(252, 'a') + "\xC3\xA9"), std::string(252, 'a'));
  // The same two-byte letter after 251 letters ends exactly at byte 253 and is kept whole. The
  // limit is in bytes, not in characters.
  EXPECT_EQ(LimitExeCaption(std::string(251, 'a') + "\xC3\xA9"), std::string(251, 'a') + "\xC3\xA9");
  EXPECT_EQ(LimitExeCaption(std::string(300, 'b')).size(), 253u);

  // The caption is compared through its size and not as a zero-terminated string. `demo` has to
  // stay alive as long as `rec` is used, because the reader hands out pointers and sizes, not
  // containers of its own.
  orv_record rec;
  ASSERT_EQ(orv_record_read(demo->data(), demo->size(), &rec), ORV_RECORD_OK);
  EXPECT_EQ(rec.flags, 0x1Eu);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.caption), rec.caption_size), "Demo");
  EXPECT_EQ(std::vector<uint8_t>(rec.swf, rec.swf + rec.swf_size), swf);
}

TEST(SwfExeRecord, OptionsComeFromAndGoToTheProfile) {
  testsupport::TempDir dir;
  platform::Profile profile(dir / "p.ini");
  Swf2ExeOptions o;
  // The profile file does not exist yet, so loading must leave the defaults of `o` as they are.
  LoadSwf2ExeProfile(profile, &o);
  EXPECT_EQ(Swf2ExeFlags(o), 0x1Eu) << "first use: the defaults";
  // These values give 0x05 and differ from the defaults in four of the five members, so a key that
  // is not saved or not loaded shows up below.
  o = {1, 0, 1, 0, 0};
  SaveSwf2ExeProfile(profile, o);
  const std::pair<const char*, int> stored[] = {{"swf2exe_fullscreen", 1}, {"swf2exe_showmenu", 0}, {"swf2exe_play", 1},
                                                {"swf2exe_loop", 0},       {"swf2exe_100", 0}};
  // The fallback of -1 tells a key that was never written from one stored as 0.
  for (const auto& [key, value] : stored) EXPECT_EQ(profile.get_int("config", key, -1), value) << key;
  // Starts from the defaults again, so the flags can match only if loading really overwrites the
  // members that differ.
  Swf2ExeOptions back;
  LoadSwf2ExeProfile(profile, &back);
  EXPECT_EQ(Swf2ExeFlags(back), Swf2ExeFlags(o));
}

// The conversion as outside tools see it, for the x86-64 player and the
// 32-bit build: exactly one SWF 110 1033 holding the record, the player's
// own resources kept, the checksum right; converting again keeps one.
TEST_F(SwfToExe, ProgramFileHoldsTheRecordOnceAndKeepsThePlayersResources) {
  if (!HavePefile()) GTEST_SKIP() << "python3-pefile not installed";
  const fs::path swf = dir_ / "demo.swf";
  const std::vector<uint8_t> movie = WriterMovie(swf);
  ASSERT_FALSE(movie.empty());
  // The expected record is spelled out by hand and not made with MakeExeMovieRecord, so an error
  // in that function cannot hide itself here.
  std::vector<uint8_t> record = Bytes({0x1E, 0, 0, 0, 0x06, 'D', 'e', 'm', 'o', 0, 0});
  record.insert(record.end(), movie.begin(), movie.end());

  struct Case {
    fs::path player;
    const char* file_says;
    const char* objdump;
  } cases[] = {{kPlayer64, "PE32+ executable (GUI) x86-64", "x86_64-w64-mingw32-objdump"},
               {kPlayer32, "PE32 executable (GUI) Intel 80386", "i686-w64-mingw32-objdump"}};
  int tried = 0;
  for (const Case& c : cases) {
    // A player that was not built is passed over. Only when neither exists is the test reported as
    // skipped, through `tried` at the end.
    if (!fs::exists(c.player)) continue;
    ++tried;
    SCOPED_TRACE(c.player.filename().string());
    // The player's stem goes into the name so that the two players write to different program
    // files.
    const fs::path exe = dir_ / (c.player.stem().string() + "_demo.exe");
    ASSERT_TRUE(ConvertSwfToExe(swf, exe, "Demo", Swf2ExeOptions{}, c.player))
        << testing::PrintToString(messages_.boxes()) << testing::PrintToString(messages_.logs());
    const Listed before = PeFile(c.player, "-");
    const Listed after = PeFile(exe, dir_ / "swf.bin");
    EXPECT_TRUE(after.checksum_ok);
    EXPECT_EQ(CountSwfLines(after.lines), 1);
    EXPECT_EQ(read_file(dir_ / "swf.bin"), record);
    // The lines carry size and hash, so finding a player's line again means that its resource kept
    // its contents as well as its name. With the size check after the loop, the movie is the one
    // resource added.
    for (const std::string& line : before.lines)
      EXPECT_NE(std::find(after.lines.begin(), after.lines.end(), line), after.lines.end()) << "lost: " << line;
    EXPECT_EQ(after.lines.size(), before.lines.size() + 1);

    std::string out;
    if (testsupport::have_tool("wrestool")) {
      ASSERT_EQ(testsupport::run("wrestool -l '" + exe.string() + "'", &out), 0);
      EXPECT_NE(out.find("--type='SWF' --name=110 --language=1033"), std::string::npos) << out;
      size_t count = 0;
      // Steps on by one character from each hit, so a second SWF entry anywhere in the listing
      // would be counted.
      for (size_t at = out.find("--type='SWF'"); at != std::string::npos; at = out.find("--type='SWF'", at + 1)) ++count;
      EXPECT_EQ(count, 1u) << out;
    }
    if (testsupport::have_tool(c.objdump)) {
      ASSERT_EQ(testsupport::run(std::string(c.objdump) + " -p '" + exe.string() + "'", &out), 0);
      // "Entry: name: [val: ... len 3]: SWF, Value: ...", then its name
      // 110 (0x6e) and language 1033 (0x409).
      size_t count = 0, at = out.find("]: SWF,");
      for (size_t i = at; i != std::string::npos; i = out.find("]: SWF,", i + 1)) ++count;
      EXPECT_EQ(count, 1u) << "objdump lists one SWF type";
      ASSERT_NE(at, std::string::npos);
      // Both searches start at the SWF type, so entries of earlier types cannot match. A missing
      // name gives npos, the largest value, and fails the comparison; a missing language would
      // pass it, which is why that one is checked separately.
      const size_t name = out.find("Entry: ID: 0x00006e", at), lang = out.find("Entry: ID: 0x000409", at);
      EXPECT_LT(name, lang);
      EXPECT_NE(lang, std::string::npos);
    }
    if (testsupport::have_tool("file")) {
      ASSERT_EQ(testsupport::run("file -b '" + exe.string() + "'", &out), 0);
      EXPECT_NE(out.find(c.file_says), std::string::npos) << out;
    }

    // The record as the player reads it back.
    std::vector<platform::pe::Resource> resources;
    std::string why;
    ASSERT_TRUE(platform::pe::read_resources(read_file(exe), &resources, &why)) << why;
    // The type is a name in UTF-16 while the resource name is the number 110, so one is compared
    // through `name` and the other through `id`.
    const auto it = std::find_if(resources.begin(), resources.end(), [](const auto& r) {
      return r.type.name == u"SWF" && r.name.id == 110 && r.language == 1033;
    });
    ASSERT_NE(it, resources.end());
    orv_record rec;
    ASSERT_EQ(orv_record_read(it->data.data(), it->data.size(), &rec), ORV_RECORD_OK);
    EXPECT_EQ(std::vector<uint8_t>(rec.swf, rec.swf + rec.swf_size), movie);

    // Again, over the program made, with other options: still one.
    ASSERT_TRUE(ConvertSwfToExe(swf, exe, "Demo 2", Swf2ExeOptions{1, 0, 0, 0, 0}, c.player));
    const Listed again = PeFile(exe, dir_ / "swf2.bin");
    EXPECT_EQ(CountSwfLines(again.lines), 1);
    EXPECT_TRUE(again.checksum_ok);
    // The first flag byte is now 0x01 and no longer 0x1E, so the record left in the file is the
    // new one and not the first.
    EXPECT_EQ(read_file(dir_ / "swf2.bin")[0], 0x01);
    // Converts once more with the default options, so that the program kept as an artefact has the
    // caption "Demo" and not the options of the check above.
    if (c.player == kPlayer64) {
      ASSERT_TRUE(ConvertSwfToExe(swf, exe, "Demo", Swf2ExeOptions{}, c.player));
      testsupport::keep_artefact(swf, "demo.swf");
      testsupport::keep_artefact(exe, "demo.exe");
    }
  }
  if (tried == 0) GTEST_SKIP() << "no player built (MinGW-w64 not installed)";
}

// Each failure: a message, no program file, the movie untouched.
TEST_F(SwfToExe, FailuresLeaveNoProgramAndTheInputUntouched) {
  if (!fs::exists(kPlayer64)) GTEST_SKIP() << "no player built";
  const fs::path swf = dir_ / "m.swf";
  const std::vector<uint8_t> movie = WriterMovie(swf);
  // Has the right extension but plain text inside, so the refusal has to come from the contents.
  const fs::path text = dir_ / "notes.swf";
  testsupport::write_file(text, Bytes({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}));
  fs::create_directories(dir_ / "sub");
  // Begins with the "MZ" mark but ends after four bytes, so it exists and yet cannot be taken
  // apart as a program file.
  testsupport::write_file(dir_ / "not_a_player.exe", Bytes({'M', 'Z', 0, 0}));
  // `message` is only the start of the expected text; what follows "Can't create ", for instance,
  // is left open.
  struct Case {
    const char* what;
    fs::path input, exe, player;
    std::string message;
  } cases[] = {
      {"same path", swf, swf, kPlayer64, "The EXE file must not be the SWF file itself."},
      {"same file by another name", swf, dir_ / "sub" / ".." / "m.swf", kPlayer64,
       "The EXE file must not be the SWF file itself."},
      {"not an SWF", text, dir_ / "a.exe", kPlayer64, text.string() + " is not an SWF movie."},
      {"no such SWF", dir_ / "missing.swf", dir_ / "b.exe", kPlayer64, "Can't open your appointed .swf file"},
      {"missing player", swf, dir_ / "c.exe", dir_ / "gone" / "swf_player.exe",
       "The movie player swf_player.exe is missing from the program folder."},
      {"broken player", swf, dir_ / "d.exe", dir_ / "not_a_player.exe", "UpdateResource() ERROR!"},
      {"folder that does not exist", swf, dir_ / "no" / "such" / "e.exe", kPlayer64, "Can't create "},
      {"a folder", swf, dir_ / "sub", kPlayer64, "Can't create "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture's recorder runs through the whole table, so one message per case is checked as a
    // growth of one.
    const size_t before = messages_.boxes().size();
    // The case with a missing input gets an empty vector, which turns off the comparison of the
    // input after the call.
    const std::vector<uint8_t> input = fs::exists(c.input) ? read_file(c.input) : std::vector<uint8_t>{};
    EXPECT_FALSE(ConvertSwfToExe(c.input, c.exe, "x", Swf2ExeOptions{}, c.player));
    ASSERT_EQ(messages_.boxes().size(), before + 1);
    EXPECT_EQ(messages_.boxes().back().rfind(c.message, 0), 0u) << messages_.boxes().back();
    if (!input.empty()) {
      EXPECT_EQ(read_file(c.input), input) << "the input is untouched";
    }
    // In these cases the target was there before the call: the movie itself, also when reached
    // through "sub/..", and the folder "sub". Elsewhere the target must not exist afterwards.
    if (c.exe.filename() != "m.swf" && c.exe.filename() != "sub") {
      EXPECT_FALSE(fs::exists(c.exe));
    }
  }
  EXPECT_EQ(read_file(swf), movie);
  // Nothing half made is left in the folder.
  for (const auto& e : fs::directory_iterator(dir_.path()))
    EXPECT_EQ(e.path().extension() == ".exe" && e.path().filename() != "not_a_player.exe", false) << e.path();

  // A folder the program file cannot be written into (read-only even for root).
  const fs::path locked = dir_ / "locked";
  fs::create_directories(locked);
  testsupport::write_file(locked / "m.swf", movie);
  // The lambda folds its conditions into one result, 1 when they all hold. A negative result is
  // passed over below without a check, and the movie is written before the folder is locked.
  const int r = testsupport::in_read_only_folder(locked, [&] {
    // A recorder of its own, so the count of one concerns this conversion alone and not the
    // messages of the table above.
    testsupport::RecordingMessages quiet;
    return !ConvertSwfToExe(locked / "m.swf", locked / "m.exe", "x", Swf2ExeOptions{}, kPlayer64) &&
           quiet.boxes().size() == 1 && quiet.boxes()[0].rfind("Can't create ", 0) == 0 && !fs::exists(locked / "m.exe");
  });
  if (r >= 0) {
    EXPECT_EQ(r, 1) << "a read-only folder: a message and no file";
  }
  EXPECT_EQ(read_file(locked / "m.swf"), movie);
}

TEST_F(SwfToExe, ReplacingAnExistingProgramOnlyWhenAllowed) {
  if (!fs::exists(kPlayer64)) GTEST_SKIP() << "no player built";
  const fs::path swf = dir_ / "m.swf";
  WriterMovie(swf);
  const fs::path exe = dir_ / "m.exe";
  testsupport::write_file(exe, Bytes({'o', 'l', 'd'}));
  int asked = 0;
  // The comma counts the question and then answers it. Declining makes the conversion return
  // false, but it is the user's choice and not an error, so no message box may appear.
  EXPECT_FALSE(ConvertSwfToExe(swf, exe, "x", Swf2ExeOptions{}, kPlayer64, [&](const fs::path&) { return ++asked, false; }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(read_file(exe), Bytes({'o', 'l', 'd'})) << "declined: kept";
  EXPECT_TRUE(messages_.boxes().empty());
  EXPECT_TRUE(ConvertSwfToExe(swf, exe, "x", Swf2ExeOptions{}, kPlayer64, [&](const fs::path&) { return ++asked, true; }));
  // The count goes on from the first call, so 2 means one question for each conversion.
  EXPECT_EQ(asked, 2);
  // The result holds the player plus the movie record, so it must be larger than the player alone;
  // the three old bytes would fail this.
  EXPECT_GT(read_file(exe).size(), read_file(kPlayer64).size());
}

// The player itself under wine: its self-check writes back what it reads
// from its resource, byte for byte; serving, it offers the page, the movie
// (unpacked, with a stop at the end when not looping) and the web player on
// its random path only. Skipped where wine is not installed.
TEST_F(SwfToExe, PlayerReadsItsRecordAndServesTheMovieUnderWine) {
  if (!fs::exists(kPlayer64)) GTEST_SKIP() << "no player built";
  std::string wine;
  for (const char* name : {"wine64", "wine"})
    if (testsupport::have_tool(name)) {
      wine = name;
      break;
    }
  // Some installations keep the program here without putting it on the search path, so the full
  // path is tried last.
  if (wine.empty() && fs::exists("/usr/lib/wine/wine64")) wine = "/usr/lib/wine/wine64";
  if (wine.empty()) GTEST_SKIP() << "wine not installed";
  const fs::path swf = dir_ / "m.swf";
  const std::vector<uint8_t> movie = WriterMovie(swf);
  const fs::path exe = dir_ / "m.exe";
  // A two-byte letter and the characters &, < and > test two things: the caption must come back
  // from the record unchanged, and it must be escaped in the page title.
  const std::string caption = "Caf\xC3\xA9 & <movie>";
  // The first, third and fifth options are on: 0x01 + 0x04 + 0x10 = 0x15, the flags expected in
  // the dump. Looping is off, which is what brings the added Stop into the served movie.
  ASSERT_TRUE(ConvertSwfToExe(swf, exe, caption, Swf2ExeOptions{1, 0, 1, 0, 1}, kPlayer64));
  // The wine prefix lies in the temporary folder, so the user's own wine settings are not touched.
  // The time limit covers the whole Python script, so a player that hangs ends the test with a
  // failure.
  const std::string env = "WINEPREFIX='" + (dir_ / "wine").string() +
                          "' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' timeout 300 ";
  // One session (wine keeps its desktop process, and so its display, from
  // the first program it starts): the self-check, then serving, which
  // needs a display for its window.
  const std::string script = R"(
import os, subprocess, sys, time, urllib.request, urllib.error
folder, shot, exe, wine = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
if subprocess.call(wine + [exe, "--dump", "Z:" + folder + "/dump"]) != 0: sys.exit(2)
if not os.environ.get("DISPLAY"): sys.exit(0)
url_file = folder + "/url.txt"
p = subprocess.Popen(wine + [exe, "--serve", "Z:" + url_file])
try:
    url = ""
    for _ in range(600):
        if os.path.exists(url_file): url = open(url_file).read().strip()
        if url: break
        time.sleep(0.1)
    base = url[:-len("index.html")]
    def get(u):
        try:
            with urllib.request.urlopen(u, timeout=30) as r:
                return r.status, r.headers.get("Content-Type"), r.read()
        except urllib.error.HTTPError as e:
            return e.code, None, b""
    s, t, page = get(url)
    open(folder + "/index.html", "wb").write(page)
    s2, t2, movie = get(base + "movie.swf")
    open(folder + "/served.swf", "wb").write(movie)
    s3, t3, js = get(base + "ruffle/ruffle.js")
    s4, _, _ = get(url.replace(base.split("/")[3], "0" * 32))
    print(s, t, s2, t2, s3, t3, s4, len(js) > 0)
    # The page as a browser shows it, once the web player has drawn its
    # stage (the page's black or the stage's white until then).
    import shutil
    chromium = os.environ.get("ORV_CHROMIUM") or shutil.which("chromium")
    if chromium:
        print("shot", subprocess.call([sys.executable, shot, chromium, url, folder + "/page.png", "400", "300",
                                       "200", "150", "000000,ffffff", "90"]))
    else:
        print("shot none")
finally:
    p.kill()
)";
  testsupport::write_file(dir_ / "wine.py", std::vector<uint8_t>(script.begin(), script.end()));
  const bool display = testsupport::have_tool("xvfb-run");
  std::string result;
  const fs::path shot_script = testsupport::source_dir() / "tests/export/page_shot.py";
  // Error output is dropped so that `result` holds only what is printed, as its lines are compared
  // exactly. Without xvfb-run the dump is still made and checked.
  ASSERT_EQ(testsupport::run(std::string(display ? "xvfb-run -a " : "") + "env " + env + "/usr/bin/python3 '" +
                                 (dir_ / "wine.py").string() + "' '" + dir_.path().string() + "' '" + shot_script.string() +
                                 "' '" + exe.string() + "' " + wine + " 2>/dev/null",
                             &result),
            0);
  const fs::path out = dir_ / "dump";
  EXPECT_EQ(read_file(out / "flags"), Bytes({0x15, 0, 0, 0}));
  const auto c = read_file(out / "caption");
  EXPECT_EQ(std::string(c.begin(), c.end()), caption);
  EXPECT_EQ(read_file(out / "movie.swf"), movie);
  // The skip comes after the dump checks on purpose: a failure in them is still reported where
  // there is no display.
  if (!display) GTEST_SKIP() << "xvfb-run not installed: serving not tried";
  std::istringstream lines(result);
  std::string served_line, shot_line;
  std::getline(lines, served_line);
  std::getline(lines, shot_line);
  // Status and type for the page, the movie and the web player, then 404 for the wrong path and
  // True for a web player that is not empty.
  EXPECT_EQ(served_line, "200 text/html; charset=utf-8 200 application/x-shockwave-flash 200 text/javascript 404 True");
  const auto page = read_file(dir_ / "index.html");
  const std::string html(page.begin(), page.end());
  EXPECT_NE(html.find("<title>Caf\xC3\xA9 &amp; &lt;movie&gt;</title>"), std::string::npos) << html;
  // The four switches follow the options given above, and the size is that of the movie. Looping
  // is not among them; it is checked in the served movie below.
  EXPECT_NE(html.find("fullScreen: 1, menu: 0, play: 1, natural: 1, width: 64, height: 48"), std::string::npos);
  // In the browser: the 64 x 48 stage unscaled in the middle of the black
  // page, showing one of the movie's two frames.
  if (shot_line != "shot none") {
    // Read before the checks so that their failure messages can include what the page logged.
    const auto said = read_file(dir_ / "page.png.console.txt");
    const std::string console(said.begin(), said.end());
    EXPECT_EQ(shot_line, "shot 0") << "the stage was not drawn in time (1) or the browser not driven (2); "
                                      "the page's console:\n" << console;
    ASSERT_TRUE(fs::exists(dir_ / "page.png"));
    testsupport::keep_artefact(dir_ / "page.png", "exe-player-page.png");
    const QImage shot(QString::fromStdString((dir_ / "page.png").string()));
    // The pixel positions below rely on this size: the centre is (200, 150), and an unscaled 64 x
    // 48 stage covers x from 168 to 231 and y from 126 to 173.
    ASSERT_EQ(shot.size(), QSize(400, 300));
    const QRgb centre = shot.pixel(200, 150);
    // Each channel may be off by up to 23, which allows for small colour differences in drawing
    // while still telling the two frame colours and black apart.
    auto near = [](QRgb c, QRgb want) {
      return std::abs(qRed(c) - qRed(want)) < 24 && std::abs(qGreen(c) - qGreen(want)) < 24 &&
             std::abs(qBlue(c) - qBlue(want)) < 24;
    };
    EXPECT_TRUE(near(centre, qRgb(0x33, 0x66, 0xCC)) || near(centre, qRgb(0xCC, 0x66, 0x33)))
        << std::hex << centre << "\n" << console;
    // Row 120 is six pixels above the stage, and column 160 in the next check is eight pixels to
    // its left. A stage enlarged to fill the page would cover both.
    EXPECT_TRUE(near(shot.pixel(200, 150 - 30), qRgb(0, 0, 0))) << "no scaling: the stage is 48 high";
    EXPECT_TRUE(near(shot.pixel(200 - 40, 150), qRgb(0, 0, 0))) << "no scaling: the stage is 64 wide";
  }
  // Not looping: the served movie has a DoAction Stop before its last frame.
  ASSERT_EQ(movie[0], 'F') << "the writer's movie is not packed";
  const auto served = read_file(dir_ / "served.swf");
  // The growth is the four bytes of `stop`: a two-byte tag header, 0x0302, which is type 12 with a
  // length of 2, then the Stop action 0x07 and the closing 0x00.
  ASSERT_EQ(served.size(), movie.size() + 4);
  const uint8_t stop[] = {0x02, 0x03, 0x07, 0x00};
  EXPECT_NE(std::search(served.begin(), served.end(), std::begin(stop), std::end(stop)), served.end());
  // The length field at offset 4 must count the added bytes too, or a reader that trusts it would
  // stop four bytes early.
  EXPECT_EQ(platform::le32(&served[4]), served.size());
  if (!swftest::SwfParserDir().empty()) {
    // swf-parser reads it: the same frames, a Stop action in the last one.
    const auto before = exporttest::TagsWithFrames(swftest::ParseSwf(swf));
    const auto after = exporttest::TagsWithFrames(swftest::ParseSwf(dir_ / "served.swf"));
    ASSERT_FALSE(before.empty());
    // One tag more and the same last frame number: the Stop joins the existing last frame and does
    // not make a new one.
    ASSERT_EQ(after.size(), before.size() + 1);
    const int last = before.back().frame;
    EXPECT_EQ(after.back().frame, last);
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const exporttest::FrameTag& t) {
      // The parser gives the action bytes without the tag header, so 0x07 0x00 appears as "0700".
      return t.frame == last && t.tag["type"] == "DoAction" &&
             t.tag["actions"].toObject()["hex"].toString().toUpper() == QStringLiteral("0700");
    }));
  }
}
