/*
 * Passes a request from a second instance to the running one over a local socket. InstanceServer
 * works by signals and needs a running event loop: it accepts a peer, sends a hello with its
 * process id, gathers bytes until they parse or prove malformed, and answers with one byte.
 * RunningInstanceLink is the blocking counterpart: Find connects and checks the hello, then Send
 * writes one hand-over and waits for that byte.
 */
#include "app/ui/instance_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <vector>

#include "app/message_log.h"
#include "platform/profile.h"

namespace {

constexpr char kBufferProperty[] = "orv_received";

// The peer is a process of this user (the socket's folder already keeps
// others out; this holds even where that folder is shared).
bool same_user(const QLocalSocket* peer) {
  ucred cred{};
  socklen_t size = sizeof cred;
  const auto fd = static_cast<int>(peer->socketDescriptor());
  // A closed socket or a failed query counts as another user.
  return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::geteuid();
}

}  // namespace

InstanceServer::InstanceServer(platform::Profile& profile, std::function<bool(uint32_t)> deliver, QObject* parent)
    : QObject(parent), profile_(profile), deliver_(std::move(deliver)), server_(std::make_unique<QLocalServer>()) {
  // Has to be set before listen, which creates the socket with this access.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_.get(), &QLocalServer::newConnection, this, &InstanceServer::OnNewConnection);
}

InstanceServer::~InstanceServer() {
  // While every member still lives: closing drops the connections.
  server_->close();
  // Accepted sockets are children of the server, so they die here, while connections_, which their
  // destroyed handlers count down, still exists.
  server_.reset();
}

bool InstanceServer::Listen(const std::filesystem::path& socket, std::string* error) {
  const QString name = QString::fromStdString(socket.string());
  // A socket file left behind, or the one of the instance whose place this
  // one takes: the name is ours now.
  QLocalServer::removeServer(name);
  if (!server_->listen(name)) {
    if (error) *error = server_->errorString().toStdString();
    return false;
  }
  socket_ = socket;
  return true;
}

void InstanceServer::OnNewConnection() {
  while (QLocalSocket* peer = server_->nextPendingConnection()) {
    // Refused peers leave before the count and its destroyed handler are set up, so the two stay
    // balanced. With 16 sockets alive the 17th is aborted.
    if (!same_user(peer) || connections_ >= kMaxConnections) {
      peer->abort();
      peer->deleteLater();
      continue;
    }
    ++connections_;
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    connect(peer, &QObject::destroyed, this, [this] { --connections_; });
    connect(peer, &QLocalSocket::readyRead, this, [this, peer] { OnReadable(peer); });
    // The peer is the timer's context, so the timer lapses when the socket is deleted. The time
    // runs from acceptance; arriving bytes do not renew it.
    QTimer::singleShot(kIdleMs, peer, [peer] { peer->abort(); });
    const std::vector<uint8_t> hello = EncodeServerHello(static_cast<uint32_t>(::getpid()));
    peer->write(reinterpret_cast<const char*>(hello.data()), static_cast<qint64>(hello.size()));
  }
}

void InstanceServer::OnReadable(QLocalSocket* peer) {
  // A hand-over may arrive in pieces, so the bytes so far stay with the socket as a property. Each
  // read asks only for the rest up to the cap, which bounds the buffer.
  QByteArray received = peer->property(kBufferProperty).toByteArray();
  received += peer->read(12 + kMaxHandOverPath + 1 - received.size());
  peer->setProperty(kBufferProperty, received);
  HandOver hand_over;
  const HandOverParse state =
      ParseHandOver(std::vector<uint8_t>(received.begin(), received.end()), hand_over);
  if (state == HandOverParse::kIncomplete) return;
  bool posted = false;
  if (state == HandOverParse::kDone) {
    if (hand_over.message == 1958) {
      profile_.write_string("application", "ddefilename", hand_over.path);
      LogMessage("Second instance hands over \"%s\"\n", hand_over.path.c_str());
    } else {
      LogMessage("Second instance hands over message %u\n", hand_over.message);
    }
    // Gets only the number, so the path of 1958 has to be stored before this call.
    posted = deliver_(hand_over.message);
  } else {
    LogMessage("Refused a malformed hand-over from a second instance\n");
  }
  // 1 needs both a parsed hand-over and a successful deliver_; a malformed one is answered with 0.
  const char answer = posted ? 1 : 0;
  peer->write(&answer, 1);
  peer->flush();
  peer->disconnectFromServer();
}

RunningInstanceLink::~RunningInstanceLink() = default;

std::unique_ptr<RunningInstanceLink> RunningInstanceLink::Find(const RunningInstanceRecord& record,
                                                               const std::filesystem::path& socket) {
  if (socket.empty() || record.process_id == 0) return nullptr;
  std::unique_ptr<RunningInstanceLink> link(new RunningInstanceLink);
  link->socket_ = std::make_unique<QLocalSocket>();
  QLocalSocket& s = *link->socket_;
  s.connectToServer(QString::fromStdString(socket.string()));
  if (!s.waitForConnected(kConnectMs)) return nullptr;
  QByteArray hello;
  // The hello may come in parts, and each wait may take up to kConnectMs anew.
  while (hello.size() < static_cast<qsizetype>(kServerHelloBytes)) {
    if (s.bytesAvailable() == 0 && !s.waitForReadyRead(kConnectMs)) return nullptr;
    hello += s.read(static_cast<qint64>(kServerHelloBytes) - hello.size());
  }
  const auto pid = DecodeServerHello(std::vector<uint8_t>(hello.begin(), hello.end()));
  // Another process at the socket is not the instance the record names.
  if (!pid || *pid != record.process_id) return nullptr;
  return link;
}

bool RunningInstanceLink::Send(const HandOver& hand_over) {
  QLocalSocket& s = *socket_;
  const std::vector<uint8_t> bytes = EncodeHandOver(hand_over);
  s.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  if (!s.waitForBytesWritten(kConnectMs)) return false;
  // The answer may already have come in during the wait for the write, and waiting for new data
  // would then miss it. After a timeout, false does not tell whether the message arrived.
  if (s.bytesAvailable() == 0 && !s.waitForReadyRead(kAnswerMs)) return false;
  char answer = 0;
  return s.read(&answer, 1) == 1 && answer == 1;
}
