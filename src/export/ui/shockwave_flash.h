#pragma once
// The player of the movie preview: a web view that shows a preview page
// served by PreviewServer, the movie playing in the web SWF player
// (Ruffle) the page loads. "Is playing" and "stop" are calls into the
// page's script (window.orvantoPreview), asked without waiting.
#include <QWidget>

#include <functional>

class QWebEngineView;
class QUrl;

class CShockwaveFlash : public QWidget {
 public:
  explicit CShockwaveFlash(QWidget* parent = nullptr);
  // Opens the page; false when there is no web view.
  bool Create(const QUrl& page);
  QWebEngineView* View() const { return view_; }

 private:
  QWebEngineView* view_ = nullptr;
};

// Asks the page whether the movie plays; the answer comes later (false for
// a page without a player, or on any failure).
void FlashPlayerIsPlaying(CShockwaveFlash* player, std::function<void(bool)> answer);
// Stops (pauses) the movie; does nothing for a page without a player.
void FlashPlayerStop(CShockwaveFlash* player);
