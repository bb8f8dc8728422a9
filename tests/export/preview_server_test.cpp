// The preview's server answers only on 127.0.0.1, only under its token, and
// only with the files it was given.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>

#include "export/ui/preview_server.h"
#include "test_support.h"

namespace {

struct Reply {
  int status = 0;
  QByteArray body, type;
};

// Waits in a nested event loop rather than blocking, because the server lives on this same thread
// and can answer only while events are being processed. Without an HTTP answer the status
// attribute is empty and status comes out as 0, so a failed connection can't pass for a 404.
Reply Get(const QUrl& url) {
  QNetworkAccessManager net;
  QNetworkReply* reply = net.get(QNetworkRequest(url));
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
            reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
  reply->deleteLater();
  return out;
}

}  // namespace

TEST(PreviewServer, ServesOnlyItsFilesUnderItsToken) {
  // QApplication keeps referring to argc and argv for as long as it exists, hence the statics. The
  // application is made only when none exists yet and is left alive for later tests.
  static int argc = 1;
  static char name[] = "export_ui_tests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!QApplication::instance()) new QApplication(argc, argv);
  testsupport::TempDir dir;
  testsupport::write_file(dir / "movie.swf", {'F', 'W', 'S'});
  std::filesystem::create_directories(dir / "player");
  testsupport::write_file(dir / "player" / "ruffle.js", {'j', 's'});
  testsupport::write_file(dir / "secret.txt", {'s'});

  PreviewServer server;
  ASSERT_TRUE(server.Start());
  EXPECT_EQ(server.serverAddress(), QHostAddress(QHostAddress::LocalHost));
  EXPECT_GE(server.token().size(), 64);
  server.AddBytes("movie.html", "<p>page</p>");
  server.AddFile("movie.swf", dir / "movie.swf");
  server.AddFolder("ruffle", dir / "player");

  Reply page = Get(server.Url("movie.html"));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<p>page</p>");
  EXPECT_TRUE(page.type.startsWith("text/html"));
  EXPECT_EQ(Get(server.Url("movie.swf")).body, "FWS");
  EXPECT_EQ(Get(server.Url("ruffle/ruffle.js")).body, "js");

  // Nothing else: another token, other names, paths out of the folder.
  QUrl other = server.Url("movie.html");
  // This replaces the whole path, token included, while host and port stay, so the 404 comes from
  // the token alone.
  other.setPath("/0000/movie.html");
  EXPECT_EQ(Get(other).status, 404);
  EXPECT_EQ(Get(server.Url("secret.txt")).status, 404);
  // Decoded, this is ../secret.txt, which seen from the player folder names a file that does
  // exist. The 404 therefore can't come from a missing file.
  EXPECT_EQ(Get(server.Url("ruffle/%2E%2E%2Fsecret.txt")).status, 404);
  EXPECT_EQ(Get(server.Url("ruffle/..%2Fsecret.txt")).status, 404);

  // A request that never ends is cut off, not collected without bound.
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
  ASSERT_TRUE(socket.waitForConnected(10000));
  // 64 KiB without a single line break, so not even the request line is ever complete.
  socket.write(QByteArray(64 * 1024, 'x'));
  socket.flush();
  // The server runs on this thread: let it read while waiting.
  QDeadlineTimer limit(20000);
  // processEvents runs the server's side and the short wait runs the client's, so the two take
  // turns until the server hangs up or 20 seconds pass.
  while (socket.state() != QAbstractSocket::UnconnectedState && !limit.hasExpired()) {
    QCoreApplication::processEvents();
    socket.waitForDisconnected(10);
  }
  EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
}
