/*
 * Checks the log of recent messages: what it keeps, how it cuts and saves text, and where the file
 * goes. Some tests use a MessageLog of their own; others go through LogMessage, the platform sink
 * and SaveMessageLog, which share one log for the whole process. Those empty it with
 * FreeMessageLog before they begin and again at the end, since lines left over would upset the
 * counts.
 */
#include "app/message_log.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/app_folder.h"
#include "platform/message_service.h"
#include "test_support.h"

namespace {

using testsupport::TempDir;

std::string file_text(const std::filesystem::path& p) {
  const auto bytes = testsupport::read_file(p);
  return std::string(bytes.begin(), bytes.end());
}

TEST(MessageLog, KeepsThe511NewestAndSavesThemOldestFirstWithCrLf) {
  TempDir dir;
  MessageLog log;
  for (int i = 0; i < 600; ++i) log.add("line " + std::to_string(i) + "\n");
  ASSERT_EQ(log.count(), 511u);
  EXPECT_EQ(log.lines().front(), "line 599\n");  // newest first in memory
  EXPECT_EQ(log.lines().back(), "line 89\n");
  ASSERT_TRUE(log.save(dir / "orvanto.log"));
  std::string expected;
  for (int i = 89; i < 600; ++i) expected += "line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(file_text(dir / "orvanto.log"), expected);
}

TEST(MessageLog, LineEndsInsideMessagesBecomeCrLfAndNothingIsAdded) {
  TempDir dir;
  MessageLog log;
  // A lone LF gains a CR and an existing CR LF is left alone. Messages are joined as they are, so
  // the one without an end runs into the next, and the empty one leaves no trace.
  log.add("first\nsecond\n");
  log.add("no end, ");
  log.add("already\r\n");
  log.add("");
  ASSERT_TRUE(log.save(dir / "x.log"));
  EXPECT_EQ(file_text(dir / "x.log"), "first\r\nsecond\r\nno end, already\r\n");
}

TEST(MessageLog, LongMessagesAreCutAndKeepTheirLineEnd) {
  FreeMessageLog();
  const std::string word(3000, 'w');
  // A message keeps at most 1023 bytes. When the text ended with a line end, that takes the last
  // place, leaving 1022 letters.
  LogMessage("%s\n", word.c_str());
  LogMessage("%s", word.c_str());
  LogMessage("%d-%s\n", 42, "short");
  const auto lines = message_log().lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "42-short\n");
  EXPECT_EQ(lines[1], std::string(1023, 'w'));
  EXPECT_EQ(lines[2], std::string(1022, 'w') + "\n");
  // A cut never splits a character: 600 two-byte letters are 1200 bytes,
  // and byte 1023 would be the first half of one.
  std::string umlauts;
  for (int i = 0; i < 600; ++i) umlauts += "\xC3\xA4";
  LogMessage("%s", umlauts.c_str());
  // 1022 bytes are 511 whole letters of two bytes.
  EXPECT_EQ(message_log().lines()[0], umlauts.substr(0, 1022));
  FreeMessageLog();
  EXPECT_EQ(message_log().count(), 0u);
}

TEST(MessageLog, IsTheSinkOfPlatformLogLines) {
  FreeMessageLog();
  testsupport::RecordingMessages recorder;
  InstallMessageLogSink();
  // The sink adds the missing line end; the next line already has one and gets no second.
  platform::log_line("Capture windows is close");
  platform::log_line("already ended\n");
  // From here on lines reach the recorder but not the log, hence two lines against three.
  platform::set_log_sink(nullptr);
  platform::log_line("after removal");
  const auto lines = message_log().lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Capture windows is close\n");
  EXPECT_EQ(lines[0], "already ended\n");
  EXPECT_EQ(recorder.logs().size(), 3u);  // the service still sees every line
  FreeMessageLog();
}

TEST(MessageLog, AFailedSaveReportsZeroAndKeepsThePreviousFile) {
  TempDir dir;
  FreeMessageLog();
  LogMessage("old\n");
  ASSERT_EQ(SaveMessageLog(dir / "orvanto.log"), 1);
  LogMessage("new\n");
  EXPECT_EQ(SaveMessageLog(dir / "missing-folder" / "orvanto.log"), 0);
  EXPECT_EQ(file_text(dir / "orvanto.log"), "old\r\n");
  FreeMessageLog();
}

TEST(MessageLog, IsWrittenToTheProgramFolderOrElseTheUserFolder) {
  TempDir dir;
  platform::set_app_folder(dir.path());
  EXPECT_EQ(MessageLogPath(), dir / "orvanto.log");
  // The folder does not exist, so the path falls back to the user's folder.
  platform::set_app_folder(dir / "not-there");
  EXPECT_EQ(MessageLogPath(), platform::user_data_folder() / "orvanto.log");
  // The program folder is set for the whole process, so it is cleared for the tests that follow.
  platform::set_app_folder({});
}

}  // namespace
