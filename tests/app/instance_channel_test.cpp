// The running instance's socket and a second instance's link to it, in one
// process: the link runs on its own thread (it waits synchronously), the
// server on the test's event loop.
#include "app/ui/instance_channel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QTest>

#include <atomic>
#include <future>
#include <vector>

#include "platform/profile.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Runs fn on a thread while the event loop turns; returns its result.
template <typename F>
auto on_thread(F fn) {
  // The launch policy matters: a deferred task would not start until get(), wait_for would keep
  // answering "deferred", and the loop below would not end.
  auto future = std::async(std::launch::async, fn);
  // The zero wait only polls. The time goes to the event loop, which the server needs to answer
  // the link blocked on the other thread.
  while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return future.get();
}

// A server listens in a private temporary folder for each test. Its callback notes the message
// number and answers with accept_, so a test can play a window that is gone.
class InstanceChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(dir_.path().c_str(), 0700);
    server_ = std::make_unique<InstanceServer>(profile_, [this](uint32_t message) {
      delivered_.push_back(message);
      return accept_;
    });
    std::string error;
    ASSERT_TRUE(server_->Listen(socket_, &error)) << error;
  }
  // The server runs in the test's own process, so the record that names it carries this process
  // id.
  RunningInstanceRecord me() const { return {static_cast<uint32_t>(::getpid()), 7}; }

  testsupport::TempDir dir_;
  platform::Profile profile_{dir_ / "Orvanto.ini"};
  fs::path socket_ = dir_ / "Orvanto-test.socket";
  // Declared after the profile and the folder, so it is destroyed before them.
  std::unique_ptr<InstanceServer> server_;
  std::vector<uint32_t> delivered_;
  bool accept_ = true;
};

TEST_F(InstanceChannel, AFileIsHandedOverToTheInstanceTheRecordNames) {
  const bool sent = on_thread([&] {
    auto link = RunningInstanceLink::Find(me(), socket_);
    return link && link->Send({1958, "/home/ann/a b/demo.mvq"});
  });
  EXPECT_TRUE(sent);
  EXPECT_EQ(delivered_, std::vector<uint32_t>{1958});
  // The callback gets just the message number; the path reaches the running instance through this
  // profile entry.
  EXPECT_EQ(profile_.get_string("application", "ddefilename"), "/home/ann/a b/demo.mvq");

  EXPECT_TRUE(on_thread([&] {
    auto link = RunningInstanceLink::Find(me(), socket_);
    return link && link->Send({1960, ""});
  }));
  EXPECT_EQ(delivered_, (std::vector<uint32_t>{1958, 1960}));
}

TEST_F(InstanceChannel, AnotherProcessAtTheSocketOrNoneIsNotTheRunningInstance) {
  // The socket answers here, but its process is not the one in the record, so no link is made.
  EXPECT_FALSE(on_thread([&] { return RunningInstanceLink::Find({me().process_id + 1, 7}, socket_) != nullptr; }));
  EXPECT_FALSE(on_thread([&] { return RunningInstanceLink::Find(me(), dir_ / "none.socket") != nullptr; }));
  EXPECT_TRUE(delivered_.empty());
}

TEST_F(InstanceChannel, AWindowThatIsGoneMakesTheHandOverFail) {
  // The message still arrives once. It is the callback's false that travels back and makes Send
  // fail.
  accept_ = false;
  EXPECT_FALSE(on_thread([&] {
    auto link = RunningInstanceLink::Find(me(), socket_);
    return link && link->Send({1958, "/x.mvq"});
  }));
  EXPECT_EQ(delivered_, std::vector<uint32_t>{1958});
}

TEST_F(InstanceChannel, MalformedBytesAreRefusedAndNothingIsDelivered) {
  // Lengths are given because the zero bytes would end a plain string. After four letters come two
  // little-endian 32-bit numbers, the message and the path's length: A6 07 is 0x07A6, or 1958, and
  // 4 + 4 + 4 + 10 makes 22 bytes.
  const std::vector<QByteArray> inputs = {
      QByteArray("open /etc/passwd\n"),
      QByteArray("ORVH\xA6\x07\0\0\x0A\0\0\0relative/x", 22),  // 1958 with a relative path
      QByteArray("ORVH\xA7\x07\0\0\x02\0\0\0/x", 14),         // 1959 carrying a path
  };
  for (const QByteArray& input : inputs) {
    const char answer = on_thread([&] {
      QLocalSocket s;
      s.connectToServer(QString::fromStdString(socket_.string()));
      if (!s.waitForConnected(3000)) return char(-1);
      // The server speaks first, with eight bytes. They are read off before the input is sent, so
      // that the next byte is its answer.
      QByteArray got;
      while (got.size() < 8 && s.waitForReadyRead(3000)) got += s.read(8 - got.size());
      s.write(input);
      s.waitForBytesWritten(3000);
      char a = -1;
      // The answer may have come in while the write was being waited for, and waitForReadyRead
      // would then wait for further data. With no answer the result stays -1, which differs from
      // the refusal, 0.
      if (s.bytesAvailable() > 0 || s.waitForReadyRead(3000)) s.read(&a, 1);
      return a;
    });
    EXPECT_EQ(answer, 0) << input.toStdString();
  }
  EXPECT_TRUE(delivered_.empty());
  EXPECT_FALSE(profile_.contains("application", "ddefilename"));
}

TEST_F(InstanceChannel, TheSocketGrantsNothingToOthersAndAStaleOneIsTakenOver) {
  struct stat st {};
  ASSERT_EQ(::stat(socket_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // None of the group's and others' permission bits may be set.
  EXPECT_EQ(st.st_mode & 077, 0u);
  // A second server on the same name (an instance taking over the record)
  // gets it; links now reach the new one.
  std::vector<uint32_t> second;
  InstanceServer next(profile_, [&second](uint32_t m) {
    second.push_back(m);
    return true;
  });
  std::string error;
  ASSERT_TRUE(next.Listen(socket_, &error)) << error;
  EXPECT_TRUE(on_thread([&] {
    auto link = RunningInstanceLink::Find(me(), socket_);
    return link && link->Send({1959, ""});
  }));
  EXPECT_EQ(second, std::vector<uint32_t>{1959});
  EXPECT_TRUE(delivered_.empty());
}

}  // namespace
