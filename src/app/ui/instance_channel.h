#pragma once
// The local socket between a running instance and a second one started
// after it. The running instance listens on a socket in a private folder
// of the user and accepts connections only from processes of the same
// user; what arrives is a file to open or a presentation request, never a
// command (app/running_instance.h gives the bytes).
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/running_instance.h"

class QLocalServer;
class QLocalSocket;

namespace platform {
class Profile;
}

// The running instance's end.
class InstanceServer : public QObject {
  Q_OBJECT

 public:
  // deliver posts the message (1958, 1959, 1960) to the main window and
  // says whether it could; the path of 1958 is in "application"/
  // "ddefilename" of the profile by then.
  InstanceServer(platform::Profile& profile, std::function<bool(uint32_t message)> deliver,
                 QObject* parent = nullptr);
  ~InstanceServer() override;
  // Takes the socket over (one left by an ended instance, or by the one
  // whose record this instance takes over) and listens.
  bool Listen(const std::filesystem::path& socket, std::string* error);
  std::filesystem::path socket() const { return socket_; }

  // A connection that sends nothing valid is closed after this long.
  static constexpr int kIdleMs = 5000;
  static constexpr int kMaxConnections = 16;

 private:
  void OnNewConnection();
  void OnReadable(QLocalSocket* peer);

  platform::Profile& profile_;
  std::function<bool(uint32_t)> deliver_;
  std::unique_ptr<QLocalServer> server_;
  std::filesystem::path socket_;
  int connections_ = 0;
};

// The second instance's end: a connection to the instance that the record
// names, made only when that instance answers with the record's process id.
class RunningInstanceLink {
 public:
  ~RunningInstanceLink();
  // Null when no such instance answers (no record, a stale one, no socket,
  // another process at the socket).
  static std::unique_ptr<RunningInstanceLink> Find(const RunningInstanceRecord& record,
                                                   const std::filesystem::path& socket);
  // Sends the hand-over and waits for the answer; true when the running
  // instance posted it to its main window.
  bool Send(const HandOver& hand_over);

  static constexpr int kConnectMs = 3000;
  static constexpr int kAnswerMs = 10000;

 private:
  RunningInstanceLink() = default;
  std::unique_ptr<QLocalSocket> socket_;
};
