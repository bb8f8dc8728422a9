/*
 * Shows a finished export in a web view that loads everything from a server the window owns. The
 * player and the server are built as children, so they go when the window goes. Opening starts the
 * server, registers the page, movie and player files, and only then sends the player to the page's
 * address.
 */
#include "mainframe/mdi_flash_child.h"

#include <QPointer>
#include <QWebEngineView>

#include "app/translation.h"
#include "platform/message_service.h"

#include "export/ui/preview_server.h"
#include "export/ui/shockwave_flash.h"
#include "mainframe/preview_pages.h"

CMDIFlashChild::CMDIFlashChild(QWidget* parent) : QMdiSubWindow(parent) {
  setObjectName(QStringLiteral("preview"));
  setAttribute(Qt::WA_DeleteOnClose);
  player_ = new CShockwaveFlash(this);
  setWidget(player_);
  server_ = new PreviewServer(this);
  // A web view whose engine cannot run says so; the program goes on.
  if (QWebEngineView* view = player_->View())
    connect(view, &QWebEngineView::renderProcessTerminated, this,
            [](QWebEnginePage::RenderProcessTerminationStatus, int code) {
              platform::log_line("The preview's web view ended with " + std::to_string(code));
              platform::show_notice(TranslateText("The movie preview could not be shown; the movie itself was written."));
            });
}

CMDIFlashChild::~CMDIFlashChild() = default;

bool CMDIFlashChild::Open(const Page& page) {
  if (!server_->Start()) return false;
  // An export named "film.swf" is served as "film.html", "film.js" and "film.swf"; an empty script
  // registers no ".js" name.
  const QString base = QString::fromStdString(page.movie.stem().string());
  const QString page_name = base + QStringLiteral(".html");
  server_->AddBytes(page_name, page.html);
  if (!page.script.isEmpty()) server_->AddBytes(base + QStringLiteral(".js"), page.script);
  server_->AddFile(QString::fromStdString(page.movie.filename().string()), page.movie);
  server_->AddFolder(QString::fromUtf8(kPagePlayerFolder.data(), static_cast<qsizetype>(kPagePlayerFolder.size())),
                     page.player);
  setWindowTitle(QString::fromStdString(page.movie.filename().string()));
  return player_->Create(server_->Url(page_name));
}

void CMDIFlashChild::StopIfPlaying() {
  // The answer arrives through a callback, and the window deletes itself on close. The guarded
  // pointer turns null then, where a captured "this" would dangle.
  QPointer<CMDIFlashChild> self(this);
  FlashPlayerIsPlaying(player_, [self](bool playing) {
    if (self && playing) FlashPlayerStop(self->player_);
  });
}
