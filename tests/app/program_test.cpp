// The program itself, in real processes on Qt's offscreen platform: one
// instance per user with the hand-over of a file, stale records, and the
// report of a fault.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cctype>
#include <regex>

#include "movie/vistrel.h"
#include "program_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using programtest::Process;
using programtest::ProgramFolder;
using programtest::file_text;
using programtest::recorded_instance;
using programtest::wait_until;

const std::vector<std::string> kOffscreen = {"QT_QPA_PLATFORM=offscreen"};

bool exited_with(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Ends a running instance the way a log-out does; it goes through its exit
// sequence (the log is written) and exits 0.
void end_gracefully(Process& p) {
  ASSERT_TRUE(wait_until([&] { return programtest::catches_signal(p.pid(), SIGTERM); }));
  p.signal(SIGTERM);
  EXPECT_TRUE(exited_with(p.wait(testsupport::kHang), 0));
}

TEST(SingleInstance, ASecondInstanceHandsItsFileOverAndStaleRecordsAreRecognised) {
  ProgramFolder folder;
  const auto env = folder.environment(kOffscreen);

  Process first(folder.exe(), {}, env);
  ASSERT_TRUE(wait_until([&] { return recorded_instance(folder.profile()) == uint32_t(first.pid()); }));

  // A path with a blank, given as two arguments: handed over whole. The
  // project is there, so the frame opens it without a message.
  const fs::path project = folder.bin() / "My demo" / "demo.mvq";
  {
    fs::create_directories(project.parent_path());
    vistrel movie;
    movie.init();
    movie.capture_rect = movie.canvas_rect = {0, 0, 64, 48};
    movie.folder = project.parent_path().string();
    movie.name = "demo";
    ASSERT_EQ(movie.save(), 1);
  }
  Process second(folder.exe(), {(folder.bin() / "My").string(), "demo/demo.mvq"}, env);
  EXPECT_TRUE(exited_with(second.wait(testsupport::kHang), 0));

  // Without a file a second start brings the running instance to the front
  // and ends; the record stays the first's.
  Process third(folder.exe(), {}, env);
  EXPECT_TRUE(exited_with(third.wait(30s), 0));
  EXPECT_EQ(recorded_instance(folder.profile()), uint32_t(first.pid()));

  end_gracefully(first);
  // The main frame's open road got it.
  const std::string opened = "Open \"" + project.string() + "\"";
  const std::string log = file_text(folder.bin() / "orvanto.log");
  EXPECT_NE(log.find("Second instance hands over \"" + project.string() + "\""), std::string::npos) << log;
  EXPECT_EQ(count_of(log, opened), 1) << log;
  EXPECT_EQ(count_of(log, "Second instance hands over message 1825"), 1) << log;

  // The record still names the first instance, which has ended: the next
  // start with a file opens it itself and takes the record over.
  Process fourth(folder.exe(), {project.string()}, env);
  ASSERT_TRUE(wait_until([&] { return recorded_instance(folder.profile()) == uint32_t(fourth.pid()); }));
  // Killed, it leaves its record and its socket behind.
  fourth.signal(SIGKILL);
  fourth.wait(testsupport::kHang);
  Process fifth(folder.exe(), {project.string()}, env);
  ASSERT_TRUE(wait_until([&] { return recorded_instance(folder.profile()) == uint32_t(fifth.pid()); }));
  Process sixth(folder.exe(), {project.string()}, env);
  EXPECT_TRUE(exited_with(sixth.wait(testsupport::kHang), 0));
  end_gracefully(fifth);
  // Its own command line and the sixth's hand-over, both through the frame.
  const std::string fifth_log = file_text(folder.bin() / "orvanto.log");
  EXPECT_NE(fifth_log.find("Second instance hands over"), std::string::npos);
  EXPECT_EQ(count_of(fifth_log, opened), 2) << fifth_log;
}

// A request to end while a box waits for its answer (here the message about
// a file named on the command line that is not there, shown before the
// message loop runs) ends the program all the same, through its exit
// sequence.
TEST(Termination, ABoxWaitingForAnAnswerDoesNotKeepTheProgram) {
  ProgramFolder folder;
  Process p(folder.exe(), {(folder.bin() / "missing.mvq").string()}, folder.environment(kOffscreen));
  end_gracefully(p);
  EXPECT_NE(file_text(folder.bin() / "orvanto.log").find("missing.mvq"), std::string::npos);
}

TEST(CrashReport, AFaultIsReportedOnceAndTheReporterShowsIt) {
  struct Row {
    const char* where;
    const char* reporter_switch;  // a main window exists: the dialog; else the box
  } rows[] = {{"worker", "--crash-report"}, {"startup", "--crash-report-box"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.where);
    ProgramFolder folder;
    testsupport::write_file(folder.bin() / "Orvanto.build", {'t', '2', '4', 'x'});
    Process program(folder.exe(), {}, folder.environment({"QT_QPA_PLATFORM=offscreen",
                                                          std::string("ORVANTO_TEST_CRASH=") + r.where}));
    // The faulting process waits for its reporter, started with the report.
    std::vector<std::string> reporter_args;
    pid_t reporter = 0;
    ASSERT_TRUE(wait_until([&] {
      for (pid_t child : programtest::children_of(program.pid())) {
        reporter_args = programtest::command_line_of(child);
        reporter = child;
        if (reporter_args.size() == 3) return true;
      }
      return false;
    }));
    EXPECT_EQ(reporter_args[0], folder.exe().string());
    EXPECT_EQ(reporter_args[1], r.reporter_switch);
    const fs::path report = reporter_args[2];
    EXPECT_EQ(report.parent_path(), folder.bin());
    EXPECT_TRUE(std::regex_match(report.filename().string(), std::regex("bug[0-9]{5,10}(_[0-9]+)?\\.txt")))
        << report;
    // The reporter shows it until the user closes it; then the program ends.
    EXPECT_FALSE(program.wait(100ms));
    ::kill(reporter, SIGKILL);
    EXPECT_TRUE(exited_with(program.wait(testsupport::kHang), 255));

    int reports = 0;
    for (const auto& e : fs::directory_iterator(folder.bin()))
      reports += e.path().filename().string().rfind("bug", 0) == 0;
    EXPECT_EQ(reports, 1);
    const std::string text = file_text(report);
    ASSERT_FALSE(text.empty());
    EXPECT_LE(text.size(), 8000u);
    EXPECT_EQ(text.back(), '\0');
    EXPECT_EQ(text.rfind("2.0 (t24x)\n\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\nProcess:  " + folder.exe().string() + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nException Code:  C0000005\r\nWrite Address:  0000000000000000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nRegisters:\r\nRAX: "), std::string::npos);
    // The stack starts at the faulting instruction, inside the program.
    const std::smatch frame = [&] {
      std::smatch m;
      std::regex_search(text, m, std::regex("\r\nCall Stack:\r\n[0-9A-F]{16}  ([^\r]+)\r\n  \\+([0-9A-F]{8})  Exception Offset"));
      return m;
    }();
    ASSERT_EQ(frame.size(), 3u) << text;
    EXPECT_EQ(frame[1].str(), folder.exe().string());
    // And the walk goes on to the callers.
    size_t records = 0;
    for (size_t at = text.find("\r\nCall Stack:"); (at = text.find("\r\n", at + 2)) != std::string::npos;)
      records += text.compare(at, 5, "\r\n  +") == 0 || std::isxdigit(static_cast<unsigned char>(text[at + 2]));
    EXPECT_GE(records, 3u) << text;
    // An outside reader of the program's debug information names the function.
    if (testsupport::have_tool("addr2line")) {
      std::string function;
      testsupport::run("addr2line -f -C -e '" + folder.exe().string() + "' 0x" + frame[2].str(), &function);
      EXPECT_NE(function.find("ForcedCrashForTest"), std::string::npos) << function;
    }
  }
}

}  // namespace
