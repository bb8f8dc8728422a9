// The translation editor opened from the main frame, on Qt's offscreen
// platform: what the translator types shows in the menu bar afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/translation.h"
#include "app/ui/translate_dlg.h"
#include "editor/ui/canvas_dlg.h"
#include "mainframe/frame_dialogs.h"
#include "mainframe/main_frame.h"
#include "platform/profile.h"
#include "res/commands.h"
#include "res/resources.h"
#include "test_support.h"

namespace {

TEST(TranslateEditorFromFrame, ATranslationTypedShowsInTheMenuBarOnceTheEditorCloses) {
  testsupport::TempDir dir;
  // Nothing has put a lang.res into the new folder, so the load has to succeed without one. It
  // comes before the frame is made, whose menu texts are what the test reads.
  ASSERT_TRUE(LoadTranslationTable(dir / "lang.res"));
  platform::Profile profile(dir / "profile.ini");
  ProgramDialogs dialogs(nullptr);
  auto frame = std::make_unique<CMainFrame>(&profile, &dialogs);

  bool typed = false;
  // Queued before OnCommand so that it runs from the editor's own event loop; typed is checked as
  // soon as OnCommand returns.
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<CTranslateDlg*>(QApplication::activeModalWidget());
    if (!dlg) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CTranslateDlg*>(w); d && d->isVisible()) dlg = d;
    }
    // A failed ASSERT leaves only this lambda; typed then stays false and the check after
    // OnCommand ends the test.
    ASSERT_NE(dlg, nullptr);
    QTreeWidget* list = dlg->list();
    // Every registered program dialog could be made hidden for the harvest.
    for (const DialogResource& d : DialogResources()) EXPECT_TRUE(d.make) << d.name;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
      if (list->topLevelItem(r)->text(0) != "&File") continue;
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(r)).center());
      list->scrollToItem(list->topLevelItem(r));
      // The item's rectangle is in viewport coordinates, so it is asked for again after scrolling:
      // a row below the visible part is out of reach of the first click.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(r)).center());
      dlg->translation_edit()->selectAll();
      QTest::keyClicks(dlg->translation_edit(), "&Datei");
      typed = true;
    }
    QTest::keyClick(dlg->translation_edit(), Qt::Key_Return);
  });
  frame->OnCommand(cmd::kTranslate);
  ASSERT_TRUE(typed);
  QStringList texts;
  // QAction::text keeps the mnemonic's ampersand, so the names are compared with it.
  for (QAction* a : frame->menuBar()->actions()) texts << a->text();
  EXPECT_TRUE(texts.contains("&Datei")) << texts.join(",").toStdString();
  EXPECT_FALSE(texts.contains("&File"));
  // The frame goes while the translation table is still open; left to the end of the scope, it
  // would outlive the table.
  frame.reset();
  CloseTranslationTable();
}

}  // namespace

namespace {

TEST(VectorBenchFromFrame, Command32966OpensTheBenchWithoutAMenuItemOrKey) {
  testsupport::TempDir dir;
  platform::Profile profile(dir / "profile.ini");
  ProgramDialogs dialogs(nullptr);
  auto frame = std::make_unique<CMainFrame>(&profile, &dialogs);
  // An item's data holds its command id, which is compared here for the direct items of each top
  // menu.
  for (QAction* a : frame->menuBar()->actions())
    if (a->menu())
      for (QAction* item : a->menu()->actions()) EXPECT_NE(item->data().toInt(), cmd::kVectorTest);
  bool opened = false;
  // The bench is modal: rejecting it from inside its event loop lets OnCommand return, and opened
  // proves that it was this dialog.
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<CCanvasDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    opened = true;
    dlg->reject();
  });
  frame->OnCommand(cmd::kVectorTest);
  EXPECT_TRUE(opened);
}

}  // namespace
