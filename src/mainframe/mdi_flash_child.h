#pragma once
// The export preview: a window of the project area that shows the preview
// page of a finished SWF or GIF export in a web view, the movie playing in
// the web SWF player. Its own server hands the view that page, the player
// and the movie, and nothing else. When another window becomes active a
// playing movie stops.
#include <QMdiSubWindow>

#include <filesystem>

class CShockwaveFlash;
class PreviewServer;

class CMDIFlashChild : public QMdiSubWindow {
 public:
  // The page (and for an SWF its script) as written beside the movie.
  struct Page {
    std::filesystem::path movie;   // the exported file
    QByteArray html, script;       // the page, and its script (may be empty)
    std::filesystem::path player;  // the program folder's player files
  };
  explicit CMDIFlashChild(QWidget* parent = nullptr);
  ~CMDIFlashChild() override;
  // Serves the page and opens it; false when the server could not start.
  bool Open(const Page& page);
  CShockwaveFlash* Player() const { return player_; }
  PreviewServer* Server() const { return server_; }
  // Stops the movie when it plays (the window lost its place as the
  // active one).
  void StopIfPlaying();

 private:
  CShockwaveFlash* player_;
  PreviewServer* server_;
};
