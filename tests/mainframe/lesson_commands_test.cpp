// The lessons list, the group name and group library dialogs through their
// controls, and the frame's lessons, portfolio and group library commands
// with a stand-in view, on the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <cstring>
#include <fstream>

#include "editor/ui/editor_pointers.h"
#include "editor/ui/object_tips.h"
#include "frame_fakes.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "items/group_object.h"
#include "items/image_cache.h"
#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "mainframe/command_table.h"
#include "mainframe/lesson_dialogs.h"
#include "mainframe/lessons.h"
#include "mainframe/main_frame.h"
#include "movie/vistrel.h"
#include "platform/app_folder.h"
#include "platform/profile.h"
#include "project_fixture.h"
#include "res/commands.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

template <class T>
T* Find(QWidget* parent, const char* name) {
  T* w = parent->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// root/name/name.zqe whose first frame is 160 x 80, `rgb` left of the
// middle and white right of it.
fs::path MakeLesson(const fs::path& root, const std::string& name, uint32_t rgb) {
  const fs::path project = projectfix::MakeSplitProject(root / name, name, rgb, 0xFFFFFF, 160, 80);
  const fs::path lesson = lessons::LessonFile(root, name);
  fs::rename(project, lesson);
  return lesson;
}

bool Near(QRgb a, uint32_t rgb) {
  auto close = [](int x, int y) { return std::abs(x - y) <= 2; };
  return close(qRed(a), (rgb >> 16) & 0xFF) && close(qGreen(a), (rgb >> 8) & 0xFF) && close(qBlue(a), rgb & 0xFF);
}

}  // namespace

TEST(LessonsDialog, ListsLessonsWithTheFirstFramesPreviewAndAsksBeforeDeleting) {
  testsupport::TempDir dir;
  const fs::path root = dir / "Vistrel";
  MakeLesson(root, "alpha", 0xCC0000);
  MakeLesson(root, "beta", 0x00AA00);
  fs::create_directories(root / "gamma");  // no gamma.zqe
  testsupport::RecordingMessages messages;

  CEduDlg3 dlg(nullptr);
  dlg.root = root;
  dlg.Init();
  dlg.show();
  QListWidget* list = Find<QListWidget>(&dlg, "1069");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("alpha"));
  EXPECT_EQ(list->currentRow(), 0);

  // The 160 x 80 frame fitted into the 240 x 180 frame: 240 x 120 at y 30.
  LessonPreviewFrame* preview = dlg.Preview();
  EXPECT_EQ(preview->PictureRect(), QRect(0, 30, 240, 120));
  QImage shot = preview->grab().toImage();
  EXPECT_TRUE(Near(shot.pixel(20, 90), 0xCC0000)) << std::hex << shot.pixel(20, 90);
  EXPECT_TRUE(Near(shot.pixel(220, 90), 0xFFFFFF)) << std::hex << shot.pixel(220, 90);
  EXPECT_NE(shot.pixel(20, 10), shot.pixel(20, 90));  // above the picture: nothing drawn
  list->setCurrentRow(1);
  shot = preview->grab().toImage();
  EXPECT_TRUE(Near(shot.pixel(20, 90), 0x00AA00)) << std::hex << shot.pixel(20, 90);
  shot.save(QString::fromStdString((dir / "lesson-preview.png").string()));
  testsupport::keep_artefact(dir / "lesson-preview.png", "lesson-preview.png");

  // Delete asks first: No keeps the lesson, Yes removes its folder.
  messages.answer = platform::IDNO;
  Find<QPushButton>(&dlg, "1076")->click();
  ASSERT_EQ(messages.boxes().size(), 1u);
  EXPECT_EQ(messages.boxes()[0], "Are you sure to do this?");
  EXPECT_TRUE(fs::exists(root / "beta" / "beta.zqe"));
  messages.answer = platform::IDYES;
  Find<QPushButton>(&dlg, "1076")->click();
  EXPECT_FALSE(fs::exists(root / "beta"));
  ASSERT_EQ(list->count(), 1);
  // The preview follows to the lesson now selected.
  shot = preview->grab().toImage();
  EXPECT_TRUE(Near(shot.pixel(20, 90), 0xCC0000)) << std::hex << shot.pixel(20, 90);

  // OK hands over the selected lesson's file.
  Find<QPushButton>(&dlg, "1")->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.chosen_path, (root / "alpha" / "alpha.zqe").string());

  // Without lessons OK and Delete are off; Review runs the writer and closes as Cancel.
  lessons::DeleteFolderTree(root / "alpha");
  CEduDlg3 empty(nullptr);
  empty.root = root;
  int reviews = 0;
  empty.review = [&] { ++reviews; };
  empty.Init();
  empty.show();
  EXPECT_FALSE(Find<QPushButton>(&empty, "1")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(&empty, "1076")->isEnabled());
  Find<QPushButton>(&empty, "1229")->click();
  EXPECT_EQ(reviews, 1);
  EXPECT_EQ(empty.result(), QDialog::Rejected);
}

namespace {

// Answers the frame's lesson and group dialogs.
class LessonDialogs final : public FrameDialogs {
 public:
  std::string lesson, group_name;
  int chosen_entry = -1;  // the library entry chosen, -1 for Cancel
  int RunLessonsDlg(const std::string& sub_folder, std::string& path, const std::function<void()>&) override {
    asked_sub_folder = sub_folder;
    if (lesson.empty()) return platform::IDCANCEL;
    path = lesson;
    return platform::IDOK;
  }
  int RunGroupNameDlg(const GroupLibrary&, std::string& name) override {
    if (group_name.empty()) return platform::IDCANCEL;
    name = group_name;
    return platform::IDOK;
  }
  int RunGroupLibraryDlg(GroupLibrary& library, group_object*& chosen) override {
    ++library_shown;
    chosen = nullptr;
    if (chosen_entry < 0) return platform::IDCANCEL;
    chosen = library.entries()[size_t(chosen_entry)].group.get();
    return platform::IDOK;
  }
  std::string asked_sub_folder;
  int library_shown = 0;
};

class LessonCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program folder of these tests: our templates and the group library.
    fs::create_directories(dir_ / "program");
    for (const char* f : {"content.html", "review.html", "portfolio_logo.gif"})
      fs::copy_file(testsupport::source_dir() / "data" / f, dir_ / "program" / f);
    platform::set_app_folder(dir_ / "program");
    fs::create_directories(dir_ / "home" / "Documents");
    old_home_ = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString((dir_ / "home").string()));
    profile_ = std::make_unique<platform::Profile>(dir_ / "profile.ini");
    Make();
  }
  void TearDown() override {
    g_active_view = nullptr;
    frame_.reset();
    view_.placed.reset();
    qputenv("HOME", old_home_);
    platform::set_app_folder(ORV_PROGRAM_DIR);
  }
  void Make() {
    frame_ = std::make_unique<CMainFrame>(profile_.get(), &dialogs_);
    frame_->resize(900, 600);
    frame_->SetUrlOpener([this](const QUrl& url) {
      opened_.push_back(url);
      return true;
    });
  }
  void Restart() {
    g_active_view = nullptr;
    frame_->close();
    frame_.reset();
    Make();
  }
  // A project window with the stand-in view over movie_.
  void OpenView() {
    frame_->show();
    auto* w = new FakeProjectWindow(&view_, QStringLiteral("demo"));
    frame_->MdiArea()->addSubWindow(w);
    w->show();
    frame_->MdiArea()->setActiveSubWindow(w);
    frame_->AddProjectWindow(w);
    view_.movie = &movie_;
    g_active_view = &view_;
    frame_->SetCurrentMovie(&movie_);
    frame_->recorder_state = 104;
  }
  void Run(int id) {
    frame_->UpdateCommands();
    QAction* action = frame_->Commands().Action(id);
    ASSERT_NE(action, nullptr);
    action->trigger();
  }

  testsupport::TempDir dir_;
  QByteArray old_home_;
  std::unique_ptr<platform::Profile> profile_;
  LessonDialogs dialogs_;
  std::unique_ptr<CMainFrame> frame_;
  vistrel movie_;
  FakeView view_;
  std::vector<QUrl> opened_;
};

}  // namespace

TEST_F(LessonCommands, ALessonOpensAndThePortfolioIsShownOnlyWhenWrittenNow) {
  testsupport::RecordingMessages messages;
  frame_->show();
  const fs::path documents = dir_ / "home" / "Documents";
  dialogs_.lesson = MakeLesson(documents / "Vistrel", "demo", 0x3366CC).string();
  Run(cmd::kLessons);
  EXPECT_EQ(dialogs_.asked_sub_folder, "Vistrel");
  ASSERT_NE(frame_->CurrentMovie(), nullptr);
  EXPECT_EQ(frame_->CurrentMovie()->name, "demo");

  // A file where the portfolio's folder would be: nothing to show, and the
  // user is told.
  testsupport::write_file(documents / "My Learning Portfolio", {1});
  Run(cmd::kPortfolio);
  EXPECT_TRUE(opened_.empty());
  ASSERT_EQ(messages.boxes().size(), 1u);
  EXPECT_NE(messages.boxes()[0].find("could not be written"), std::string::npos) << messages.boxes()[0];
  fs::remove(documents / "My Learning Portfolio");
  // With one lesson the page is written and handed to the desktop's opener.
  MakeLesson(documents / "My Learning Portfolio", "first", 0x3366CC);
  Run(cmd::kPortfolio);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], QUrl::fromLocalFile(QString::fromStdString(
                            (documents / "My Learning Portfolio" / "review.html").string())));
  EXPECT_TRUE(fs::exists(documents / "My Learning Portfolio" / "portfolio_logo.gif"));

  // The commands are in the Help menu.
  QMenu* help = frame_->TopMenu(8);
  ASSERT_NE(help, nullptr);
  QStringList captions;
  for (QAction* a : help->actions()) captions << a->text();
  EXPECT_TRUE(captions.contains(QStringLiteral("Lessons..."))) << captions.join(',').toStdString();
  EXPECT_TRUE(captions.contains(QStringLiteral("&Review my learning portfolio"))) << captions.join(',').toStdString();
}

// On a fresh profile neither the portfolio's folder nor the documents
// folder exists: both are made, and the page, without lessons yet, is shown.
TEST_F(LessonCommands, ThePortfolioIsMadeOnAFreshProfile) {
  testsupport::RecordingMessages messages;
  const fs::path documents = dir_ / "home" / "Documents";
  fs::remove_all(documents);
  Run(cmd::kPortfolio);
  EXPECT_TRUE(messages.boxes().empty()) << messages.boxes()[0];
  const fs::path page = documents / "My Learning Portfolio" / "review.html";
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], QUrl::fromLocalFile(QString::fromStdString(page.string())));
  EXPECT_TRUE(fs::is_regular_file(page));
  EXPECT_TRUE(fs::exists(documents / "My Learning Portfolio" / "portfolio_logo.gif"));
  testsupport::keep_artefact(page, "portfolio-fresh-profile.html");
}

TEST_F(LessonCommands, AMultiSelectionIsKeptAsANamedGroupAndPlacedAgainWithItsPictures) {
  OpenView();
  movie_.start_ms = 1000;
  movie_.end_ms = 9000;
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(qRgb(10, 200, 30));
  ASSERT_TRUE(picture.save(QString::fromStdString((dir_ / "leaf.png").string()), "PNG"));
  auto* box = new rect_object(2000, 4000);
  box->x1 = 10, box->y1 = 10, box->x2 = 50, box->y2 = 40;
  auto* image = new image_object(1500, 3000);
  image->path = (dir_ / "leaf.png").string();
  image->x1 = 60, image->y1 = 10, image->x2 = 76, image->y2 = 26;
  auto* sound = new sound_object(1000, 8000);
  movie_.objects.add_object(ObjectPtr(box));
  movie_.objects.add_object(ObjectPtr(image));
  movie_.objects.add_object(ObjectPtr(sound));
  movie_.objects.relink();
  ASSERT_NE(image->entry, nullptr);

  // A single object that is no group, and Cancel in the name dialog, keep nothing.
  view_.selected = box;
  dialogs_.group_name = "Leaves";
  frame_->OnCommand(cmd::kSaveGroup);
  EXPECT_TRUE(frame_->Groups().entries().empty());
  view_.selected = nullptr;
  view_.multi = {box, image, sound};
  dialogs_.group_name.clear();
  frame_->OnCommand(cmd::kSaveGroup);
  EXPECT_TRUE(frame_->Groups().entries().empty());

  dialogs_.group_name = "Leaves";
  frame_->OnCommand(cmd::kSaveGroup);
  ASSERT_EQ(frame_->Groups().entries().size(), 1u);
  const GroupLibrary::Entry& kept = frame_->Groups().entries()[0];
  EXPECT_EQ(kept.name, "Leaves");
  EXPECT_EQ(kept.group->children.size(), 2u);  // the sound stays out
  EXPECT_EQ(kept.group->start_ms, 1500u);
  EXPECT_EQ(kept.group->end_ms, 4000u);
  EXPECT_EQ(movie_.objects.objects().size(), 3u);  // the movie keeps its own objects

  // Placed again into a movie that lost the picture: the clone brings it.
  view_.multi.clear();
  movie_.objects.delete_all();
  movie_.objects.drop_unused_images();
  dialogs_.chosen_entry = 0;
  frame_->OnCommand(cmd::kGroupLibrary);
  ASSERT_TRUE(view_.placed);
  ASSERT_EQ(view_.placed->type(), OBJ_GROUP);
  auto* placed = static_cast<group_object*>(view_.placed.get());
  EXPECT_NE(placed, frame_->Groups().entries()[0].group.get());
  image_object* placed_image = nullptr;
  for (auto& c : placed->children)
    if (auto* i = dynamic_cast<image_object*>(c.get())) placed_image = i;
  ASSERT_NE(placed_image, nullptr);
  ASSERT_NE(placed_image->entry, nullptr);
  bool in_movie = false;
  for (auto& e : movie_.objects.cache().entries()) in_movie = in_movie || e.get() == placed_image->entry;
  EXPECT_TRUE(in_movie);
  EXPECT_FALSE(placed_image->entry->image_data.empty());
  view_.placed.reset();

  // Both commands are in the Edit menu and the editing menu.
  auto has_group_commands = [](QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    return texts.contains(QStringLiteral("Add to &group library...")) &&
           texts.contains(QStringLiteral("Insert from group &library..."));
  };
  EXPECT_TRUE(has_group_commands(frame_->TopMenu(1)));
  std::unique_ptr<QMenu> popup(frame_->BuildPopupMenu(cmd::kEditMenu, nullptr));
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(has_group_commands(popup.get()));

  // The library is there again after a restart.
  Restart();
  ASSERT_EQ(frame_->Groups().entries().size(), 1u);
  EXPECT_EQ(frame_->Groups().entries()[0].name, "Leaves");
  EXPECT_EQ(frame_->Groups().entries()[0].group->children.size(), 2u);
}

TEST(GroupLibraryDialogs, UsedNamesAreRefusedRenamedRowsKeepTheirGroupAndTheTipGoesFirst) {
  testsupport::RecordingMessages messages;
  GroupLibrary library;
  for (const char* name : {"Boxes", "Circles"}) {
    std::unique_ptr<group_object, object_deleter> group(new group_object(0, 1000));
    group->add_child(ObjectPtr(new rect_object(0, 1000)));
    ASSERT_TRUE(library.Add(name, std::move(group)));
  }

  // The name dialog: a used name (byte-wise) is refused with string 1299.
  {
    CEduDlg4 dlg(library, nullptr);
    dlg.show();
    dlg.NameEdit()->setText(QStringLiteral("Boxes"));
    Find<QPushButton>(&dlg, "1")->click();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_EQ(messages.boxes()[0], "The name already exist, please enter a new name.");
    dlg.NameEdit()->setText(QStringLiteral("boxes"));
    Find<QPushButton>(&dlg, "1")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.name, "boxes");
  }

  CEduDlg5 dlg(library, nullptr);
  dlg.show();
  QListWidget* list = Find<QListWidget>(&dlg, "1069");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("  Boxes"));
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("  Circles"));
  // Rename answers through the name dialog: its own name is refused too.
  QString answer;
  dlg.ask_name = [&](std::string& name) {
    CEduDlg4 ask(library, &dlg);
    ask.show();
    ask.NameEdit()->setText(answer);
    ask.OnOK();
    if (ask.result() != QDialog::Accepted) return false;
    name = ask.name;
    return true;
  };
  list->setCurrentRow(0);
  answer = QStringLiteral("Boxes");
  Find<QPushButton>(&dlg, "1076")->click();
  EXPECT_EQ(library.entries()[0].name, "Boxes");
  EXPECT_EQ(messages.boxes().size(), 2u);
  answer = QStringLiteral("Zebra");
  Find<QPushButton>(&dlg, "1076")->click();
  EXPECT_EQ(library.entries()[0].name, "Zebra");
  // Shown without the blanks; sorted after "  Circles", and still selected.
  ASSERT_NE(list->currentItem(), nullptr);
  EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Zebra"));
  EXPECT_EQ(list->row(list->currentItem()), 1);
  // OK returns the renamed row's own group.
  Find<QPushButton>(&dlg, "1")->click();
  EXPECT_EQ(dlg.chosen, library.entries()[0].group.get());
  EXPECT_EQ(dlg.chosen_index, 0);

  // The program's tip shows the group under the mouse and is gone with it.
  {
    SetObjectTipsOn(true);
    CEduDlg5 tips(library, nullptr);
    tips.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tips));
    QListWidget* rows = Find<QListWidget>(&tips, "1069");
    rows->setCurrentRow(0);
    const QRect first = rows->visualItemRect(rows->item(0));
    QMouseEvent move(QEvent::MouseMove, first.center(), rows->viewport()->mapToGlobal(first.center()), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(rows->viewport(), &move);
    ASSERT_NE(ObjectTipWindow(), nullptr);
    EXPECT_EQ(ObjectTipWindow()->object(), library.entries()[1].group.get());  // "  Circles" sorts first
    Find<QPushButton>(&tips, "1043")->click();
    EXPECT_EQ(ObjectTipWindow()->object(), nullptr);
    ASSERT_EQ(library.entries().size(), 1u);
    EXPECT_EQ(library.entries()[0].name, "Zebra");
    std::unique_ptr<group_object, object_deleter> group(new group_object(0, 1000));
    group->add_child(ObjectPtr(new rect_object(0, 1000)));
    ASSERT_TRUE(library.Add("Circles", std::move(group)));
  }

  // Delete: the tip is hidden while its group still lives, then it is freed.
  CEduDlg5 again(library, nullptr);
  again.show();
  std::vector<size_t> sizes_at_hide;
  again.hide_tip = [&] { sizes_at_hide.push_back(library.entries().size()); };
  QListWidget* rows = Find<QListWidget>(&again, "1069");
  rows->setCurrentRow(0);
  Find<QPushButton>(&again, "1043")->click();
  ASSERT_EQ(sizes_at_hide.size(), 1u);
  EXPECT_EQ(sizes_at_hide[0], 2u);
  ASSERT_EQ(library.entries().size(), 1u);
  EXPECT_EQ(rows->count(), 1);
  EXPECT_EQ(rows->currentRow(), 0);
  Find<QPushButton>(&again, "1043")->click();
  EXPECT_TRUE(library.entries().empty());
  EXPECT_FALSE(Find<QPushButton>(&again, "1076")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(&again, "1043")->isEnabled());
  Find<QPushButton>(&again, "1")->click();
  EXPECT_EQ(again.chosen, nullptr);
}

// A library file that claims more groups than are read is left as it is:
// adding a group says so, naming the file, and keeps nothing; neither that
// nor the end of the program writes over it.
TEST_F(LessonCommands, AGroupLibraryFileThatWasNotReadIsNeverWrittenOver) {
  // Written while no frame runs: a running one writes its own library at its end.
  frame_->close();
  frame_.reset();
  const fs::path file = platform::writable_data_file("group.dat");
  const std::vector<uint8_t> claimed{0x14, 0, 0, 0, 0x2C, 0x01, 0, 0, 1, 2, 3};  // 300 groups
  testsupport::write_file(file, claimed);
  Make();
  EXPECT_TRUE(frame_->Groups().entries().empty());
  OpenView();
  auto* box = new rect_object(2000, 4000);
  auto* ring = new ellipse_object(2000, 3000);
  movie_.objects.add_object(ObjectPtr(box));
  movie_.objects.add_object(ObjectPtr(ring));
  view_.multi = {box, ring};
  dialogs_.group_name = "Mine";

  testsupport::RecordingMessages messages;
  frame_->OnCommand(cmd::kSaveGroup);
  ASSERT_EQ(messages.boxes().size(), 1u);
  EXPECT_NE(messages.boxes()[0].find("\"" + file.string() + "\""), std::string::npos) << messages.boxes()[0];
  EXPECT_NE(messages.boxes()[0].find("kept as it is"), std::string::npos) << messages.boxes()[0];
  EXPECT_TRUE(frame_->Groups().entries().empty());
  EXPECT_EQ(testsupport::read_file(file), claimed);

  // Insert from the library says the same instead of an empty list.
  frame_->OnCommand(cmd::kGroupLibrary);
  EXPECT_EQ(dialogs_.library_shown, 0);
  EXPECT_EQ(messages.boxes().size(), 2u);

  view_.multi.clear();
  Restart();
  EXPECT_EQ(testsupport::read_file(file), claimed);
  fs::remove(file);
}
