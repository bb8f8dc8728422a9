/*
 * Wraps a web view that fills the widget and talks to the movie only through script run in the
 * loaded page. Create starts a load and returns at once, so the script calls allow for a page
 * whose player object does not exist yet.
 */
#include "export/ui/shockwave_flash.h"

#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

CShockwaveFlash::CShockwaveFlash(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QWebEngineView(this);
  view_->setObjectName(QStringLiteral("preview_view"));
  // The page is ours and local; it needs no plugins or outside content.
  QWebEngineSettings* settings = view_->settings();
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  // Lets the movie start, with sound, before the user has clicked in the page.
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  layout->addWidget(view_);
}

bool CShockwaveFlash::Create(const QUrl& page) {
  if (!view_) return false;
  view_->load(page);
  return true;
}

// Without a view the answer is given before this returns, otherwise later from the event loop;
// what the callback captures must live that long.
void FlashPlayerIsPlaying(CShockwaveFlash* player, std::function<void(bool)> answer) {
  if (!player || !player->View()) {
    if (answer) answer(false);
    return;
  }
  player->View()->page()->runJavaScript(
      QStringLiteral("!!(window.orvantoPreview && window.orvantoPreview.isPlaying())"),
      [answer = std::move(answer)](const QVariant& result) {
        if (answer) answer(result.toBool());
      });
}

void FlashPlayerStop(CShockwaveFlash* player) {
  if (!player || !player->View()) return;
  // The && guard makes this a no-op instead of a script error while the player object is missing.
  player->View()->page()->runJavaScript(
      QStringLiteral("window.orvantoPreview && window.orvantoPreview.stop()"));
}
