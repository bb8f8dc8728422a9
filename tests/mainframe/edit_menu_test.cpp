// The editing menu a right click opens over the view and over the object
// rows, with the real frame and a real project on the offscreen platform:
// every item and its sub-menu, the texts through the translation table,
// the enabled states from the command rules, and its commands acting on the
// selection.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/translation.h"
#include "editor/ui/editor_pointers.h"
#include "editor/ui/object_tree.h"
#include "editor/ui/zor_view.h"
#include "editor/zor_project.h"
#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "mainframe/main_frame.h"
#include "movie/vistrel.h"
#include "platform/profile.h"
#include "project_fixture.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// One line of a menu as shown: "text" or "sub-menu > text"; separators are
// left out. '-' before a disabled item.
std::vector<std::string> Lines(QMenu* menu, const std::string& path = {}) {
  std::vector<std::string> lines;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    const std::string text = path + a->text().toStdString();
    if (QMenu* sub = a->menu()) {
      for (const std::string& l : Lines(sub, text + " > ")) lines.push_back(l);
      continue;
    }
    lines.push_back((a->isEnabled() ? "" : "-") + text);
  }
  return lines;
}

// The action at "text" or "sub-menu > text", or null.
QAction* Find(QMenu* menu, const std::string& path) {
  for (QAction* a : menu->actions()) {
    const std::string text = a->text().toStdString();
    if (QMenu* sub = a->menu(); sub && path.rfind(text + " > ", 0) == 0)
      return Find(sub, path.substr(text.size() + 3));
    if (!a->menu() && text == path) return a;
  }
  return nullptr;
}

class EditMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    QApplication::clipboard()->clear();  // nothing to paste
    profile_ = std::make_unique<platform::Profile>(dir_ / "profile.ini");
    frame_ = std::make_unique<CMainFrame>(profile_.get());
    frame_->resize(1000, 700);
    frame_->show();
    frame_->OpenProjectFile(projectfix::MakeProject(dir_ / "demo", "demo", 0x123456, {}, 200, 150).string());
    view_ = dynamic_cast<CZorView*>(g_active_view);
    ASSERT_NE(view_, nullptr);
    tree_ = static_cast<CObjectTree*>(g_object_tree);
    ASSERT_NE(tree_, nullptr);
    movie_ = view_->GetMovie();
    ASSERT_NE(movie_, nullptr);
  }
  void TearDown() override { frame_.reset(); }

  ObjectEditor& Edit() { return view_->project()->edit(); }
  // A shape shown at the play-head, on the top layer.
  timeline_object* AddShape(int x) {
    auto* r = new rect_object(movie_->start_ms, movie_->start_ms + 5000);
    r->x1 = x, r->y1 = 10, r->x2 = x + 60, r->y2 = 70;
    return Edit().AddObject(ObjectPtr(r));
  }
  // Right-clicks `target` at `at` and hands the menu that opens to `use`,
  // then closes it. False when no menu opened.
  bool WithMenu(QWidget* target, QPoint at, const std::function<void(QMenu*)>& use) {
    bool opened = false;
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&opened, timer, use] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      timer->stop();
      timer->deleteLater();
      opened = true;
      use(menu);
      menu->close();
    });
    timer->start();
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &e);
    if (!opened) delete timer;
    return opened;
  }
  bool ViewMenu(const std::function<void(QMenu*)>& use) { return WithMenu(view_->viewport(), QPoint(300, 200), use); }
  // The menu of an object's row, opened on its bar.
  bool RowMenu(const timeline_object* o, const std::function<void(QMenu*)>& use) {
    tree_->Picture();  // lays the rows out
    const ObjectRow* row = tree_->rows().FindRowByObject(o);
    if (!row || row->hits.empty()) return false;
    const StripRect& bar = row->hits.front().rect;
    return WithMenu(tree_, QPoint(int(bar.left + bar.right) / 2, int(bar.top + bar.bottom) / 2), use);
  }
  // Chooses the item, as a click on it does.
  static void Choose(QMenu* menu, const std::string& path) {
    QAction* a = Find(menu, path);
    ASSERT_NE(a, nullptr) << path;
    ASSERT_TRUE(a->isEnabled()) << path;
    a->trigger();
  }
  timeline_object* Top() const { return movie_->objects.objects().front().get(); }

  testsupport::TempDir dir_;
  std::unique_ptr<platform::Profile> profile_;
  std::unique_ptr<CMainFrame> frame_;
  CZorView* view_ = nullptr;
  CObjectTree* tree_ = nullptr;
  vistrel* movie_ = nullptr;
};

TEST_F(EditMenu, TheViewAndTheRowsOpenTheWholeMenuAndItsCommandsAct) {
  timeline_object* low = AddShape(10);
  timeline_object* high = AddShape(40);
  ASSERT_EQ(Top(), high);
  Edit().SelectObject(low);

  // Over the view, with the lower shape selected and nothing to undo.
  std::vector<std::string> lines;
  ASSERT_TRUE(ViewMenu([&](QMenu* menu) {
    lines = Lines(menu);
    Choose(menu, "Layer > &Top\tCtrl+T");
  }));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "-&Undo\tCtrl+Z", "C&ut\tCtrl+X", "&Copy\tCtrl+C", "-P&aste\tCtrl+V", "&Delete\tDelete",
                       "-&Mix audio layers\tCtrl+M", "Layer > &Up\tCtrl+U", "Layer > Do&wn\tCtrl+D",
                       "Layer > &Top\tCtrl+T", "Layer > &Bottom\tCtrl+B", "-Group", "-Ungroup",
                       "-Add to &group library...", "Insert from group &library...", "Moving to a frame...",
                       "&Properties...\tCtrl+P"}));
  EXPECT_EQ(Top(), low);
  EXPECT_TRUE(view_->IsModified());

  // Over the other shape's row: the right click selects it; Delete there,
  // then Undo from the view's menu brings it back.
  ASSERT_TRUE(RowMenu(high, [&](QMenu* menu) { Choose(menu, "&Delete\tDelete"); }));
  ASSERT_EQ(movie_->objects.objects().size(), 1u);
  ASSERT_TRUE(ViewMenu([&](QMenu* menu) { Choose(menu, "&Undo\tCtrl+Z"); }));
  ASSERT_EQ(movie_->objects.objects().size(), 2u);
  EXPECT_EQ(Top(), high);
  EXPECT_NE(tree_->rows().FindRowByObject(high), nullptr);

  // Two sounds selected together: they can be mixed.
  for (int i = 0; i < 2; ++i) {
    auto* s = new sound_object(movie_->start_ms, movie_->start_ms + 1000);
    Edit().AddToMultiSelection(Edit().AddObject(ObjectPtr(s)));
  }
  ASSERT_TRUE(ViewMenu([&](QMenu* menu) {
    QAction* mix = Find(menu, "&Mix audio layers\tCtrl+M");
    ASSERT_NE(mix, nullptr);
    EXPECT_TRUE(mix->isEnabled());
  }));
}

// The items' texts, the sub-menu's too, go through the translation table.
TEST_F(EditMenu, ItsTextsAreTranslated) {
  const fs::path german = dir_ / "german.res";
  fs::copy_file(fs::path(ORV_PROGRAM_DIR) / "german.res", german);
  ASSERT_TRUE(LoadTranslationTable(german));
  std::vector<std::string> lines;
  const bool opened = ViewMenu([&](QMenu* menu) { lines = Lines(menu); });
  CloseTranslationTable();
  ASSERT_TRUE(opened);
  for (const char* line : {"-&Rückgängig\tStrg+Z", "-&Tonspuren mischen\tStrg+M", "-Ebenen > Ganz nac&h oben\tStrg+T"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

}  // namespace
