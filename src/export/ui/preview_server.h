#pragma once
// The web server of the movie preview: Ruffle, the web SWF player, will not
// play from file: addresses, so the preview page, the player's files and
// the movie are served over HTTP on 127.0.0.1 only, at a port the system
// picks, under a random path token. It serves nothing but the files it was
// given and the files of the player folder.
#include <QByteArray>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <filesystem>
#include <map>

class PreviewServer : public QTcpServer {
 public:
  explicit PreviewServer(QObject* parent = nullptr);
  // Listens on 127.0.0.1; false when no port could be had.
  bool Start();
  // A file served from memory, or one read from disk when asked for.
  void AddBytes(const QString& name, const QByteArray& bytes);
  void AddFile(const QString& name, const std::filesystem::path& file);
  // The folder served under "<name>/" (the player's plain file names only).
  void AddFolder(const QString& name, const std::filesystem::path& folder);
  // The address of a served name.
  QUrl Url(const QString& name) const;
  const QString& token() const { return token_; }

 private:
  void OnConnection();
  void Answer(class QTcpSocket* socket, const QByteArray& request);

  QString token_;
  std::map<QString, QByteArray> bytes_;
  std::map<QString, std::filesystem::path> files_;
  std::map<QString, std::filesystem::path> folders_;
};
