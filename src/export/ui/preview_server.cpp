/*
 * Answers HTTP requests from three tables of names: bytes in memory, single files and one-level
 * folders. Each socket gathers bytes in its own buffer until a blank line ends the request head;
 * Answer then looks the name up, replies once and closes the connection. Files are opened at
 * request time, so a changed file is served with its new content. Start must succeed before Url is
 * called, since the port is not known earlier.
 */
#include "export/ui/preview_server.h"

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>

namespace {

// The size is tested before the end of the request is looked for, so 16384 bytes still pass and
// one more drops the connection.
constexpr qsizetype kMaxRequest = 16 * 1024;

QByteArray ContentType(const QString& name) {
  if (name.endsWith(QLatin1String(".html")) || name.endsWith(QLatin1String(".htm"))) return "text/html; charset=utf-8";
  if (name.endsWith(QLatin1String(".js"))) return "text/javascript; charset=utf-8";
  if (name.endsWith(QLatin1String(".wasm"))) return "application/wasm";
  if (name.endsWith(QLatin1String(".swf"))) return "application/x-shockwave-flash";
  if (name.endsWith(QLatin1String(".gif"))) return "image/gif";
  return "application/octet-stream";
}

// The name arrives here already percent-decoded, so a "%2F" has become a slash and is refused too.
bool PlainName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         name != QLatin1String(".") && name != QLatin1String("..");
}

}  // namespace

PreviewServer::PreviewServer(QObject* parent) : QTcpServer(parent) {
  QRandomGenerator* random = QRandomGenerator::system();
  // Each number is padded to 16 hex digits, so the token always has 64 characters; unpadded, 255
  // would add just "ff".
  for (int i = 0; i < 4; ++i) token_ += QString::number(random->generate64(), 16).rightJustified(16, QLatin1Char('0'));
  connect(this, &QTcpServer::newConnection, this, &PreviewServer::OnConnection);
}

// Port 0 lets the system choose. A repeated call while listening keeps the port, so addresses
// handed out stay valid.
bool PreviewServer::Start() { return isListening() || listen(QHostAddress::LocalHost, 0); }

void PreviewServer::AddBytes(const QString& name, const QByteArray& bytes) { bytes_[name] = bytes; }
void PreviewServer::AddFile(const QString& name, const std::filesystem::path& file) { files_[name] = file; }
void PreviewServer::AddFolder(const QString& name, const std::filesystem::path& folder) { folders_[name] = folder; }

QUrl PreviewServer::Url(const QString& name) const {
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  url.setHost(QStringLiteral("127.0.0.1"));
  url.setPort(serverPort());
  url.setPath(QLatin1Char('/') + token_ + QLatin1Char('/') + name);
  return url;
}

void PreviewServer::OnConnection() {
  while (QTcpSocket* socket = nextPendingConnection()) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A request may come in several pieces, so the buffer outlives each readyRead and is freed
    // with its socket.
    auto* request = new QByteArray;
    connect(socket, &QObject::destroyed, socket, [request] { delete request; });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
      request->append(socket->readAll());
      if (request->size() > kMaxRequest) {
        socket->abort();
        return;
      }
      if (request->contains("\r\n\r\n")) {
        Answer(socket, *request);
        request->clear();
      }
    });
  }
}

void PreviewServer::Answer(QTcpSocket* socket, const QByteArray& request) {
  const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
  QByteArray status = "404 Not Found";
  QByteArray body;
  QString name;
  const bool head = !line.isEmpty() && line[0] == "HEAD";
  if (line.size() >= 2 && (line[0] == "GET" || head)) {
    // The query is cut off before decoding, so an encoded "%3F" stays part of the name.
    QString path = QUrl::fromPercentEncoding(line[1].split('?').first());
    const QString prefix = QLatin1Char('/') + token_ + QLatin1Char('/');
    if (path.startsWith(prefix)) {
      name = path.mid(prefix.size());
      bool found = false;
      // Memory wins over a file of the same name. A registered file that cannot be opened ends as
      // 404; the folders are not tried for it.
      if (auto b = bytes_.find(name); b != bytes_.end()) {
        body = b->second;
        found = true;
      } else if (auto f = files_.find(name); f != files_.end()) {
        QFile file(QString::fromStdString(f->second.string()));
        if (file.open(QIODevice::ReadOnly)) {
          body = file.readAll();
          found = true;
        }
      } else if (const qsizetype slash = name.indexOf(QLatin1Char('/')); slash > 0) {
        // "player/a.js" gives folder "player" and leaf "a.js"; in "player/x/a.js" the leaf keeps a
        // slash and is refused.
        const QString leaf = name.mid(slash + 1);
        if (auto d = folders_.find(name.left(slash)); d != folders_.end() && PlainName(leaf)) {
          QFile file(QString::fromStdString((d->second / leaf.toStdString()).string()));
          if (file.open(QIODevice::ReadOnly)) {
            body = file.readAll();
            found = true;
          }
        }
      }
      if (found) status = "200 OK";
    }
  } else {
    status = "405 Method Not Allowed";
  }
  QByteArray reply = "HTTP/1.1 " + status + "\r\nContent-Type: " + ContentType(name) +
                     "\r\nContent-Length: " + QByteArray::number(body.size()) +
                     "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
  socket->write(reply);
  // HEAD gets the length the body would have, but not the body.
  if (!head) socket->write(body);
  // Pending bytes are still written before the socket closes.
  socket->disconnectFromHost();
}
