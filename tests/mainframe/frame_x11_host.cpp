// The main frame in a process of its own for tests under a virtual display:
// one project window whose view (a stand-in that records its calls) has a
// rectangle selected, so the tool bar's colour and line-width buttons are
// enabled as they are while a project is edited. It writes, into the folder
// given as its argument:
//   buttons.txt  the fill-colour button's screen rectangle and its colour
//                strip's (x y w h each), once the window is shown;
//   panel.txt    the screen position of the colour panel each time it opens;
//   picked.txt   the colour word the view got from the last fill-colour
//                command (hex), rewritten after each one;
//   alphas.txt   the fill transparencies the view got from drags, in order.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QTimer>

#include <memory>

#include "editor/ui/editor_pointers.h"
#include "frame_fakes.h"
#include "items/shape_objects.h"
#include "mainframe/command_table.h"
#include "mainframe/main_frame.h"
#include "movie/vistrel.h"
#include "objectui/ui/bcg_color_menu_button.h"
#include "platform/app_folder.h"
#include "platform/profile.h"
#include "platform/ui/qt_message_service.h"
#include "res/commands.h"

namespace {

void Write(const QString& folder, const char* name, const QString& text) {
  QFile part(folder + "/" + name + ".part");
  if (!part.open(QIODevice::WriteOnly)) return;
  part.write(text.toUtf8());
  part.close();
  QFile::remove(folder + "/" + name);
  part.rename(folder + "/" + name);  // whole or not at all, for the reader
}

QString Rect(const QRect& r) { return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  QApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  platform::QtMessageService messages;
  platform::set_app_folder(ORV_PROGRAM_DIR);
  platform::Profile profile((out + "/profile.ini").toStdString());
  CMainFrame frame(&profile);
  frame.setGeometry(0, 0, 1000, 700);
  frame.show();

  FakeView view;
  vistrel movie;
  rect_object selected(0, 100);
  view.movie = &movie;
  view.selected = &selected;
  auto* window = new FakeProjectWindow(&view, QStringLiteral("demo"));
  frame.MdiArea()->addSubWindow(window);
  window->show();
  frame.MdiArea()->setActiveSubWindow(window);
  frame.AddProjectWindow(window);
  g_active_view = &view;
  frame.SetCurrentMovie(&movie);
  frame.recorder_state = 104;
  frame.UpdateCommands();

  CBCGColorMenuButton* fill = frame.ColourButton(cmd::kFillColour);
  QObject::connect(fill->popup(), &QMenu::aboutToShow, fill, [fill, out] {
    QTimer::singleShot(50, fill, [fill, out] {
      if (CColorPopupBar* bar = fill->popup()->bar()) {
        const QPoint at = bar->mapToGlobal(QPoint(0, 0));
        Write(out, "panel.txt", QStringLiteral("%1 %2\n").arg(at.x()).arg(at.y()));
      }
    });
  });
  QObject::connect(frame.Commands().Action(cmd::kFillColour), &QAction::triggered, &frame,
                   [&view, out] { Write(out, "picked.txt", QString::number(view.last_colour, 16) + "\n"); });
  auto alphas = std::make_shared<QString>();
  QObject::connect(fill, &CBCGColorMenuButton::transparencyPicked, &frame, [&view, out, alphas](int, int) {
    *alphas += QString::number(view.last_alpha) + "\n";
    Write(out, "alphas.txt", *alphas);
  });
  QTimer::singleShot(500, fill, [fill, out] {
    const QRect button(fill->mapToGlobal(QPoint(0, 0)), fill->size());
    const QRect strip = fill->ColourStripRect().translated(button.topLeft());
    Write(out, "buttons.txt", Rect(button) + " " + Rect(strip) + "\n");
  });
  const int result = app.exec();
  g_active_view = nullptr;
  return result;
}
