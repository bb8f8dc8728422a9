// The crash report's pieces, without a crash: names, dates, the module
// map, the report's layout and the rule that no report is replaced.
#include "app/crash_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "test_support.h"

namespace {

// Month, day, hour, minute and second are joined without padding and the year is left out, so two
// times can share a name: 1 November and 11 January at midnight both give "bug111000".
// CreateReportFile settles such clashes with a numbered suffix.
TEST(CrashReport, NamesFromTheTime) {
  struct Row {
    CivilTime time;
    const char* name;
  } rows[] = {{{2024, 12, 31, 23, 59, 59}, "bug1231235959"},
              {{2024, 1, 2, 3, 4, 5}, "bug12345"},
              {{2024, 10, 1, 0, 0, 0}, "bug101000"}};
  for (const Row& r : rows) {
    char name[32];
    ReportBaseName(r.time, name);
    EXPECT_STREQ(name, r.name);
  }
}

// The rows sit on the edges of the calendar: 2000 has a leap day because it divides by 400, 2100
// has none, so 1 March follows 28 February there. Second -1 must round down to the previous day,
// not towards zero.
TEST(CrashReport, CalendarFromSeconds) {
  struct Row {
    int64_t seconds;
    CivilTime t;
  } rows[] = {{0, {1970, 1, 1, 0, 0, 0}},
              {951782400, {2000, 2, 29, 0, 0, 0}},
              {1735689599, {2024, 12, 31, 23, 59, 59}},
              {4107542400, {2100, 3, 1, 0, 0, 0}},
              {-1, {1969, 12, 31, 23, 59, 59}}};
  for (const Row& r : rows) {
    const CivilTime c = CivilFromUnix(r.seconds);
    EXPECT_EQ(c.year, r.t.year) << r.seconds;
    EXPECT_EQ(c.month, r.t.month) << r.seconds;
    EXPECT_EQ(c.day, r.t.day) << r.seconds;
    // The time is compared as seconds of the day, so 23:59:59 counts as 86399 and one check covers
    // all three fields.
    EXPECT_EQ(c.hour * 3600 + c.minute * 60 + c.second, r.t.hour * 3600 + r.t.minute * 60 + r.t.second) << r.seconds;
  }
}

TEST(CrashReport, TextIsCutToItsBuffer) {
  char buffer[8];
  ReportText t(buffer, sizeof buffer);
  // Eight bytes hold seven characters and the terminator. After "abc" there is room for four of
  // the six digits of "00BEEF", so the text ends in the middle of the number and cut() reports it.
  t.Append("abc").Hex(0xBEEF, 6);
  EXPECT_STREQ(buffer, "abc00BE");
  EXPECT_TRUE(t.cut());
  char b2[32];
  ReportText u(b2, sizeof b2);
  // The large number is the highest 64-bit value, 20 digits long. Dec writes no leading zeros,
  // while Dec2 pads to two digits.
  u.Dec(0).Append(" ").Dec(18446744073709551615ull).Append(" ").Dec2(7);
  EXPECT_STREQ(b2, "0 18446744073709551615 07");
  EXPECT_FALSE(u.cut());
}

TEST(CrashReport, ModulesFromTheProcessMap) {
  // Neighbouring lines with the same path make one module, which starts at the first,
  // non-executable mapping. The third line has no path and does not extend the range, and names in
  // brackets are not modules. The last line has spaces in its path and no line end.
  std::string maps =
      "55d0c0000000-55d0c0010000 r--p 00000000 08:01 1234   /opt/orvanto/orvanto\n"
      "55d0c0010000-55d0c0200000 r-xp 00010000 08:01 1234   /opt/orvanto/orvanto\n"
      "55d0c0200000-55d0c0210000 rw-p 00000000 00:00 0 \n"
      "7f0000000000-7f0000100000 r-xp 00000000 08:01 99     /usr/lib/x86_64-linux-gnu/libc.so.6\n"
      "7f0000200000-7f0000300000 rw-p 00000000 00:00 0      [heap]\n"
      "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0      [stack]\n"
      "7ffe00000000-7ffe00001000 r-xp 00000000 00:00 0      /tmp/a file (deleted)";
  ModuleRange modules[8];
  const size_t n = ParseModuleMap(maps.data(), maps.size(), modules, 8);
  ASSERT_EQ(n, 3u);
  EXPECT_STREQ(modules[0].path, "/opt/orvanto/orvanto");
  EXPECT_EQ(modules[0].base, 0x55d0c0000000u);
  EXPECT_EQ(modules[0].end, 0x55d0c0200000u);
  EXPECT_STREQ(modules[1].path, "/usr/lib/x86_64-linux-gnu/libc.so.6");
  EXPECT_STREQ(modules[2].path, "/tmp/a file (deleted)");
  // This address lies in the second mapping of the first module; the next one lies in the heap's
  // range, which belongs to no module.
  EXPECT_EQ(FindModule(modules, n, 0x55d0c0012345), &modules[0]);
  EXPECT_EQ(FindModule(modules, n, 0x7f0000200010), nullptr);
  // Truncated text and a full table are handled.
  std::string cut = maps.substr(0, 30);
  // The first 30 characters end right after the permissions, so the line has no path and gives no
  // module.
  EXPECT_EQ(ParseModuleMap(cut.data(), cut.size(), modules, 8), 0u);
  std::string again =
      "1000-2000 r-xp 00000000 08:01 1 /a\n3000-4000 r-xp 00000000 08:01 2 /b\n";
  // With room for one module the second is dropped, and the count returned is what was stored, not
  // what was found.
  EXPECT_EQ(ParseModuleMap(again.data(), again.size(), modules, 1), 1u);
}

// SIGSEGV and SIGBUS share one code, whereas SIGFPE needs the signal's detail code to tell an
// integer division by zero from an invalid floating-point operation.
TEST(CrashReport, SignalsGiveTheExceptionCodes) {
  EXPECT_EQ(ExceptionCodeForSignal(SIGSEGV, SEGV_MAPERR), kAccessViolation);
  EXPECT_EQ(ExceptionCodeForSignal(SIGBUS, BUS_ADRERR), kAccessViolation);
  EXPECT_EQ(ExceptionCodeForSignal(SIGILL, ILL_ILLOPC), kIllegalInstruction);
  EXPECT_EQ(ExceptionCodeForSignal(SIGFPE, FPE_INTDIV), kIntegerDivideByZero);
  EXPECT_EQ(ExceptionCodeForSignal(SIGFPE, FPE_FLTINV), kFloatInvalidOperation);
  EXPECT_EQ(ExceptionCodeForSignal(SIGABRT, SI_TKILL), kAbort);
}

TEST(CrashReport, LayoutOfTheText) {
  char module_a[] = "/opt/orvanto/orvanto";
  char module_b[] = "/usr/lib/libQt6Core.so.6";
  const ModuleRange modules[] = {{0x400000, 0x500000, module_a}, {0x7f0000000000, 0x7f0000800000, module_b}};
  const uint8_t code[] = {0xC7, 0x00, 0x01, 0x00};
  // The third value is the number of hex digits printed: 16 for the 64-bit registers, 8 for the
  // flags.
  const ReportRegister regs[] = {{"RAX", 0, 16}, {"RBX", 1, 16}, {"RCX", 2, 16}, {"RDX", 3, 16}, {"RIP", 0x401234, 16},
                                 {"EFlags", 0x10246, 8}};
  // Frames inside a module are printed as offsets from its base, so 0x401234 - 0x400000 gives
  // +00001234. The last frame lies in neither module and is printed as a full address.
  const uintptr_t frames[] = {0x401234, 0x401300, 0x7f0000001000, 0x12345678};
  // The facts hold pointers to the arrays and strings above, which must stay alive until the
  // report is formatted.
  CrashFacts f;
  f.build = "2.0 (0001)";
  f.system = "Linux 6.1.0 (6.1.0-18-amd64, x86_64)";
  f.process = module_a;
  f.code = kAccessViolation;
  f.address = 0x401234;
  f.has_access = true;
  f.write = true;
  f.access_address = 0;
  f.instruction = code;
  f.instruction_length = sizeof code;
  f.registers = regs;
  f.register_count = 6;
  f.frames = frames;
  f.frame_count = 4;
  f.modules = modules;
  f.module_count = 2;
  // The last second of 2024. The report shows just the date, and a shift by a time zone east of
  // Greenwich would turn it into 2025.
  f.module_modified_local = 1735689599;
  char buffer[8000];
  const size_t n = FormatCrashReport(f, buffer, sizeof buffer);
  EXPECT_EQ(std::strlen(buffer), n);
  // The build line ends with a bare LF and every later line begins with CR LF, so there is no line
  // end after the last one. Registers go four to a line, and a module's path is written once above
  // its frames' offsets.
  EXPECT_EQ(std::string(buffer, n),
            "2.0 (0001)\n"
            "\r\nSystem:  Linux 6.1.0 (6.1.0-18-amd64, x86_64)"
            "\r\nProcess:  /opt/orvanto/orvanto"
            "\r\nModule:  /opt/orvanto/orvanto"
            "\r\nDate Modified:  12/31/2024"
            "\r\nException Code:  C0000005"
            "\r\nWrite Address:  0000000000000000"
            "\r\nInstruction: C7 00 01 00"
            "\r\nRegisters:"
            "\r\nRAX: 0000000000000000  RBX: 0000000000000001  RCX: 0000000000000002  RDX: 0000000000000003"
            "\r\nRIP: 0000000000401234  EFlags: 00010246"
            "\r\nCall Stack:"
            "\r\n0000000000400000  /opt/orvanto/orvanto"
            "\r\n  +00001234  Exception Offset"
            "\r\n  +00001300"
            "\r\n00007F0000000000  /usr/lib/libQt6Core.so.6"
            "\r\n  +00001000"
            "\r\n0000000012345678");

  // Outside every module, a read, and a buffer too small for the walk.
  f.address = 0x10;
  f.write = false;
  f.access_address = 0x10;
  f.instruction_length = 0;
  f.frame_count = 1;
  // The single frame is read from the facts' own address field, so it is 0x10 as well.
  f.frames = &f.address;
  const size_t m = FormatCrashReport(f, buffer, sizeof buffer);
  const std::string text(buffer, m);
  // Without a module the address itself is reported. With no instruction bytes the heading still
  // appears, with nothing after it.
  EXPECT_NE(text.find("\r\nException Addr:  0000000000000010\r\nException Code:  C0000005"
                      "\r\nRead Address:  0000000000000010\r\nInstruction:\r\n"),
            std::string::npos)
      << text;
  char small[100];
  // The report is cut to 99 characters, and the hundredth byte is the terminator. The return value
  // is the length written, not the length the full text would need.
  EXPECT_EQ(FormatCrashReport(f, small, sizeof small), 99u);
  EXPECT_EQ(small[99], 0);
}

TEST(CrashReport, AnExistingReportIsNeverReplaced) {
  testsupport::TempDir dir;
  // The plain name is taken beforehand, so the first call has to move on to "_1". Its file stays
  // on disk, which pushes the second call to "_2".
  testsupport::write_file(dir / "bug12345.txt", {'o', 'l', 'd'});
  char path[512];
  const int fd = CreateReportFile(dir.path().c_str(), "bug12345", path, sizeof path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(std::string(path), (dir / "bug12345_1.txt").string());
  const int fd2 = CreateReportFile(dir.path().c_str(), "bug12345", path, sizeof path);
  ASSERT_GE(fd2, 0);
  ::close(fd2);
  EXPECT_EQ(std::string(path), (dir / "bug12345_2.txt").string());
  EXPECT_EQ(testsupport::read_file(dir / "bug12345.txt"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // A path that does not fit the caller's buffer opens nothing.
  char tiny[16];
  // The file name with its slash takes 13 characters and the terminator one more, which leaves two
  // of the 16 bytes for the folder.
  EXPECT_EQ(CreateReportFile(dir.path().c_str(), "bug12345", tiny, sizeof tiny), -1);
  // A folder that does not exist.
  EXPECT_EQ(CreateReportFile((dir / "missing").c_str(), "bug1", path, sizeof path), -1);
}

}  // namespace
