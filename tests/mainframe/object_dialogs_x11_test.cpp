// The whole program under a virtual display, driven by xdotool, for the
// object dialogs a user meets: text copied in another program pasted as a
// note; a custom button given its three pictures through "Browse..."; a
// timed action on the timeline that names the movie's variable, and an If
// action without one refused on Finish; and the
// text box dialog keeping the object's face and the size chosen; the
// colourful note dialog taking what is typed at once into its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <QImage>

#include "items/button_object.h"
#include "items/event_object.h"
#include "items/rich_text.h"
#include "items/text_objects.h"
#include "movie/vistrel.h"
#include "project_fixture.h"
#include "test_support.h"
#include "clipboard_owner_x11.h"
#include "whole_program_x11.h"

using namespace std::chrono_literals;
using namespace wholeprogram;
namespace fs = std::filesystem;

namespace {

// A 600 x 400 project of the frame colour with `add` run on its movie
// before it is saved.
fs::path Project(const fs::path& dir, const std::string& name, const std::function<void(vistrel&)>& add) {
  const fs::path file = projectfix::MakeProject(dir / "projects" / name, name, 0xCC3333, {}, 600, 400);
  vistrel movie;
  EXPECT_EQ(movie.load(file), 1);
  add(movie);
  EXPECT_EQ(movie.save(), 1);
  return file;
}

class ObjectDialogs : public WholeProgram {
 protected:
  void DragOnPage(int x1, int y1, int x2, int y2) {
    PressAndMove(x1, y1, x2, y2);
    X("mouseup 1");
    Settle();
  }
  // The shown window of that exact title, once it has stopped moving (a
  // dialog is centred over its owner after it is shown).
  std::string Dialog(const std::string& title) {
    const std::string id = FindWindow("^" + title + "$");
    if (id.empty()) return id;
    auto place = [&] {
      std::string out;
      testsupport::run("xdotool getwindowgeometry --shell " + id + " 2>/dev/null | grep -E '^(X|Y)='", &out);
      return out;
    };
    std::string where = place(), before;
    WaitFor([&] {
      Settle();
      before = where;
      where = place();
      return !where.empty() && where == before;
    });
    return id;
  }
  bool Gone(const std::string& title) {
    return WaitFor([&] {
      std::string out;
      testsupport::run("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null", &out);
      return out.empty();
    });
  }
  // Waits until the saved project satisfies `check`.
  bool SavedProject(const fs::path& file, const std::function<bool(vistrel&)>& check) {
    return WaitFor([&] {
      vistrel saved;
      return saved.load(file) == 1 && check(saved);
    });
  }
};

// Text copied in another program, Edit > Paste (Ctrl+V) in the view:
// "Paste text to:" offers the text box and the note; the note chosen shows
// the text in its dialog, is placed by a drag and saved with the text.
TEST_F(ObjectDialogs, TextCopiedElsewhereIsPastedAsANote) {
  const fs::path file = Project(dir_.path(), "paste", [](vistrel&) {});
  ASSERT_NO_FATAL_FAILURE(OpenAtPage(file, "paste-opened.png"));
  ClipboardOwner terminal("Hello from the terminal");
  ASSERT_TRUE(WaitFor([&] { return terminal.owning(); })) << "the clipboard was not taken";

  X("mousemove --sync " + At(500, 350) + " click 1");
  X("key ctrl+v");
  const std::string target = Dialog("Paste text to:");
  ASSERT_FALSE(target.empty()) << "no paste dialog; windows: " << VisibleNames();
  // The first choice ("Text box") has the focus; the arrow moves to "Note".
  X("key Down");
  Settle();
  Shot("paste-text-to.png");
  X("key Return");
  ASSERT_TRUE(Gone("Paste text to:")) << "the paste dialog stayed";
  const std::string note = Dialog("Note Properties");
  ASSERT_FALSE(note.empty()) << "no note dialog; windows: " << VisibleNames();
  Shot("paste-note-dialog.png");
  // OK: from the text, back past the two controls after it.
  X("key shift+Tab shift+Tab space");
  ASSERT_TRUE(Gone("Note Properties")) << "the note dialog stayed";
  DragOnPage(100, 100, 300, 180);
  Screen placed;
  ASSERT_TRUE(WaitFor([&] {
    placed = ReadScreen(Shot("paste-note-placed.png"));
    return !IsFrame(Page(placed, 200, 140));
  })) << Describe(Page(placed, 200, 140));
  EXPECT_TRUE(IsFrame(Page(placed, 450, 300)));

  X("windowfocus --sync " + window_);
  X("key ctrl+s");
  std::string text;
  EXPECT_TRUE(SavedProject(file, [&](vistrel& saved) {
    for (auto& o : saved.objects.objects())
      if (auto* n = dynamic_cast<note_object*>(o.get())) text = n->text;
    return !text.empty();
  }));
  EXPECT_EQ(text, "Hello from the terminal");
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// Insert > Button, "Custom Button": each "Browse..." opens the image
// dialog, whose own "Browse..." finds the file; OK puts the picture in its
// box. The button placed shows its Up picture on the page and is saved with
// the three files.
TEST_F(ObjectDialogs, ACustomButtonGetsItsThreePicturesThroughBrowse) {
  const QRgb colours[3] = {qRgb(0x22, 0x66, 0xEE), qRgb(0x22, 0xCC, 0x22), qRgb(0xEE, 0xCC, 0x11)};
  std::string files[3];
  fs::create_directories(dir_ / "pictures");
  for (int i = 0; i < 3; ++i) {
    files[i] = (dir_ / "pictures" / ("state" + std::to_string(i) + ".png")).string();
    QImage img(120, 40, QImage::Format_RGB32);
    img.fill(colours[i]);
    ASSERT_TRUE(img.save(QString::fromStdString(files[i]), "PNG"));
  }
  const fs::path file = Project(dir_.path(), "custom", [](vistrel&) {});
  ASSERT_NO_FATAL_FAILURE(OpenAtPage(file, "custom-opened.png"));

  X("key ctrl+2");
  std::string wizard = Dialog("Button");
  ASSERT_FALSE(wizard.empty()) << VisibleNames();
  // The kind page: the arrows move from "Simple Button" to "Custom Button".
  X("key Down Down");
  Settle();
  Shot("custom-kind.png");
  X("key alt+n");
  wizard = Dialog("Custom Button");
  ASSERT_FALSE(wizard.empty()) << VisibleNames();
  // The Up "Browse..." has the focus; Tab goes on to Over and Down.
  for (int slot = 0; slot < 3; ++slot) {
    X("windowfocus --sync " + wizard);
    if (slot > 0) X("key Tab");
    X("key space");
    const std::string image = Dialog("Image");
    ASSERT_FALSE(image.empty()) << "slot " << slot << ": " << VisibleNames();
    X("key alt+b");
    std::string chooser;
    ASSERT_TRUE(WaitFor([&] {
      for (const std::string& id : VisibleWindows()) {
        const std::string name = WindowName(id);
        if (name != "Image" && name != "Custom Button" && id != window_) chooser = id;
      }
      return !chooser.empty();
    })) << VisibleNames();
    ASSERT_TRUE(EnterFileName(chooser, files[slot], window_)) << "the file dialog stayed: " << VisibleNames();
    ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == 3; })) << VisibleNames();
    Settle();
    Shot("custom-image-dialog-" + std::to_string(slot) + ".png");
    // The file dialog gone, the keys go to the image dialog again.
    X("windowfocus --sync " + image);
    X("key Return");
    ASSERT_TRUE(Gone("Image")) << "slot " << slot;
  }
  Settle();
  Screen page = ReadScreen(Shot("custom-page.png"));
  for (int slot = 0; slot < 3; ++slot) {
    int found = 0;
    for (int y = 0; y < page.height; y += 2)
      for (int x = 0; x < page.width; x += 2) {
        const Rgb c = page.at(x, y);
        found += Near(c, qRed(colours[slot]), qGreen(colours[slot]), qBlue(colours[slot]), 6);
      }
    EXPECT_GT(found, 100) << "picture " << slot << " not in its box";
  }
  X("windowfocus --sync " + wizard);
  X("key alt+n");  // the actions
  ASSERT_FALSE(Dialog("Event").empty()) << VisibleNames();
  X("key alt+f");
  ASSERT_TRUE(Gone("Event")) << "the wizard stayed";
  DragOnPage(200, 150, 320, 190);
  Screen placed;
  ASSERT_TRUE(WaitFor([&] {
    placed = ReadScreen(Shot("custom-button-placed.png"));
    return Near(Page(placed, 250, 170), qRed(colours[0]), qGreen(colours[0]), qBlue(colours[0]), 8);
  })) << Describe(Page(placed, 250, 170));

  X("windowfocus --sync " + window_);
  X("key ctrl+s");
  std::vector<std::string> names;
  uint8_t style = 0;
  EXPECT_TRUE(SavedProject(file, [&](vistrel& saved) {
    for (auto& o : saved.objects.objects())
      if (auto* b = dynamic_cast<button_object*>(o.get())) {
        style = b->style;
        names.assign(b->image_names.begin(), b->image_names.begin() + 3);
      }
    return !names.empty();
  }));
  EXPECT_EQ(style, BUTTON_IMAGES);
  EXPECT_EQ(names, (std::vector<std::string>{files[0], files[1], files[2]}));
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// Insert action (Ctrl+A) on the timeline of a movie with a text field:
// "&If else..." takes the field's variable, the value typed goes with it,
// and the timed event is saved naming the variable.
TEST_F(ObjectDialogs, ATimedActionNamesTheMoviesVariable) {
  const fs::path file = Project(dir_.path(), "timed", [](vistrel& movie) {
    auto* field = new text_field_object(movie.start_ms, movie.end_ms);
    field->x1 = 40, field->y1 = 40, field->x2 = 200, field->y2 = 70;
    field->variable_name = "score";
    movie.objects.add_object(ObjectPtr(field));
  });
  ASSERT_NO_FATAL_FAILURE(OpenAtPage(file, "timed-opened.png"));
  X("key ctrl+a");
  std::string sheet;
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& id : VisibleWindows())
      if (id != window_) sheet = id;
    return !sheet.empty();
  })) << VisibleNames();
  Settle();
  X("key alt+a");
  Settle();
  X("key i");
  Settle();
  X("type --delay 40 10");
  Settle();
  Shot("timed-action-sheet.png");
  X("key alt+f");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == 1; })) << VisibleNames();

  X("windowfocus --sync " + window_);
  X("key ctrl+s");
  std::vector<std::pair<std::string, std::string>> tests;
  EXPECT_TRUE(SavedProject(file, [&](vistrel& saved) {
    tests.clear();
    for (auto& e : saved.events)
      for (auto& a : e->actions)
        if (a->kind == ACTION_IF) tests.emplace_back(a->variable, a->value);
    return !tests.empty();
  }));
  EXPECT_EQ(tests, (std::vector<std::pair<std::string, std::string>>{{"score", "10"}}));
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// A text box in Arial (which this system draws with another face): its
// dialog shows the face drawn for it, the first letter typed goes into the
// text, and a size chosen from the list is taken while the face stays
// Arial, so the editor and the movie draw what the dialog showed.
TEST_F(ObjectDialogs, TheTextBoxDialogKeepsTheFaceAndTakesTheSize) {
  const fs::path file = Project(dir_.path(), "textbox", [](vistrel& movie) {
    auto* box = new text_object(movie.start_ms, movie.end_ms);
    box->x1 = 40, box->y1 = 40, box->x2 = 360, box->y2 = 200;
    box->text = "";
    box->font = twelve_point_font("Arial");
    movie.objects.add_object(ObjectPtr(box));
  });
  ASSERT_NO_FATAL_FAILURE(OpenAtPage(file, "textbox-opened.png"));
  // A double click on the box opens its properties.
  X("mousemove --sync " + At(200, 120) + " click --repeat 2 --delay 80 1");
  const std::string dialog = Dialog("Text Box Properties");
  ASSERT_FALSE(dialog.empty()) << VisibleNames();
  X("type --delay 40 'Wide text'");
  Settle();
  Shot("textbox-dialog-typed.png");
  // Back from the text past the colour and B, I, U to the size list, whose
  // list is opened and "24" picked there; the font rebuilt, the text has
  // the focus again, and eight steps back (the row, then round past Cancel)
  // is OK.
  X("key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab");
  X("key alt+Down");
  Settle();
  X("type --delay 60 24");
  X("key Return");
  Settle();
  Shot("textbox-dialog-sized.png");
  for (int i = 0; i < 8; ++i) X("key shift+Tab");
  X("key space");
  ASSERT_TRUE(Gone("Text Box Properties")) << "the dialog stayed";
  // The editor draws the text at the size chosen: its dark rows span more
  // than a 12-point line could.
  int top = 1 << 20, bottom = -1;
  ASSERT_TRUE(WaitFor([&] {
    const Screen after = ReadScreen(Shot("textbox-after.png"));
    top = 1 << 20, bottom = -1;
    for (int y = 42; y < 198; ++y)
      for (int x = 42; x < 358; ++x)
        if (Near(Page(after, x, y), 0, 0, 0, 90)) top = std::min(top, y), bottom = std::max(bottom, y);
    return bottom - top >= 22;
  })) << "text rows " << top << " to " << bottom;

  X("windowfocus --sync " + window_);
  X("key ctrl+s");
  std::string text, face;
  int32_t height = 0;
  EXPECT_TRUE(SavedProject(file, [&](vistrel& saved) {
    for (auto& o : saved.objects.objects())
      if (auto* t = dynamic_cast<text_object*>(o.get())) {
        text = t->text;
        face = t->font.face();
        height = t->font.height;
      }
    return !text.empty();
  }));
  EXPECT_EQ(text, "Wide text");
  EXPECT_EQ(face, "Arial");
  EXPECT_EQ(height, -36);  // 24 points at 96 dots per inch
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// Insert > Colorful note (Ctrl+0): the dialog opens with the keyboard in
// its text, so "Lib" typed at once is the note's text (not a search in the
// face list picking a face that starts with "L"). OK, a drag places the
// note, and it is saved with that text in the face a new note starts in.
TEST_F(ObjectDialogs, TheColourfulNoteDialogTakesTypingInItsText) {
  const fs::path file = Project(dir_.path(), "colourful", [](vistrel&) {});
  ASSERT_NO_FATAL_FAILURE(OpenAtPage(file, "colourful-opened.png"));
  X("key ctrl+0");
  const std::string dialog = Dialog("Colorful Note Properties");
  ASSERT_FALSE(dialog.empty()) << VisibleNames();
  X("type --delay 40 Lib");
  Settle();
  Shot("colourful-dialog-typed.png");
  // OK: from the text back past the colour, the three alignment and three
  // effect buttons, the size and face lists, and Cancel.
  for (int i = 0; i < 11; ++i) X("key shift+Tab");
  X("key space");
  ASSERT_TRUE(Gone("Colorful Note Properties")) << "the dialog stayed";
  DragOnPage(100, 100, 300, 200);
  Screen placed;
  ASSERT_TRUE(WaitFor([&] {
    placed = ReadScreen(Shot("colourful-note-placed.png"));
    return !IsFrame(Page(placed, 200, 150));
  })) << Describe(Page(placed, 200, 150));

  X("windowfocus --sync " + window_);
  X("key ctrl+s");
  std::vector<RtfRun> runs;
  EXPECT_TRUE(SavedProject(file, [&](vistrel& saved) {
    runs.clear();
    for (auto& o : saved.objects.objects())
      if (auto* n = dynamic_cast<colorful_note_object*>(o.get())) {
        RtfDocument doc;
        if (!ReadRtf(n->rich_text.data(), n->rich_text.size(), doc)) continue;
        for (const RtfParagraph& p : doc.paragraphs) runs.insert(runs.end(), p.runs.begin(), p.runs.end());
      }
    return !runs.empty();
  }));
  std::string text;
  for (const RtfRun& r : runs) text += r.text;
  EXPECT_EQ(text, "Lib");
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs.front().font.rfind("Liberation Mono", 0), std::string::npos) << runs.front().font;
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// Insert action (Ctrl+A) on the timeline of a movie with no text field:
// "&If else..." has no variable to name, so Finish shows a message box
// (named by the program) and the sheet stays once it is answered; Cancel
// then closes the sheet.
TEST_F(ObjectDialogs, AnIfActionWithoutAVariableIsRefusedOnFinish) {
  const fs::path file = Project(dir_.path(), "novariable", [](vistrel&) {});
  ASSERT_NO_FATAL_FAILURE(OpenAtPage(file, "no-variable-opened.png"));
  X("key ctrl+a");
  std::string sheet;
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& id : VisibleWindows())
      if (id != window_) sheet = id;
    return !sheet.empty();
  })) << VisibleNames();
  ASSERT_TRUE(Focused(sheet));
  Settle();
  X("key alt+a");
  Settle();
  X("key i");
  Settle();
  Shot("no-variable-sheet.png");

  const std::vector<std::string> before = VisibleWindows();
  X("key alt+f");
  const std::string box = NewWindow(before);
  ASSERT_FALSE(box.empty()) << "Finish gave no message; windows: " << VisibleNames();
  EXPECT_EQ(WindowName(box), "Orvanto2");
  EXPECT_TRUE(Shown(sheet)) << "the sheet closed under its message";
  Settle();
  const Screen asked = ReadScreen(Shot("no-variable-message.png"));
  // The box stands over the page, in the light of a dialog.
  std::string geometry;
  testsupport::run("xdotool getwindowgeometry --shell " + box + " | grep -E '^(X|Y)='", &geometry);
  const int bx = std::atoi(geometry.c_str() + geometry.find("X=") + 2);
  const int by = std::atoi(geometry.c_str() + geometry.find("Y=") + 2);
  const auto [bw, bh] = WindowSize(box);
  EXPECT_TRUE(Near(asked.at(bx + 4, by + bh / 2), 239, 239, 239, 20)) << Describe(asked.at(bx + 4, by + bh / 2));
  EXPECT_GT(bw, 200);

  ASSERT_TRUE(Focused(box));
  X("key Return");
  ASSERT_TRUE(WaitFor([&] { return !Shown(box); })) << "the message stayed";
  Settle();
  EXPECT_TRUE(Shown(sheet)) << "Finish took an action without a variable";
  Shot("no-variable-kept.png");

  // No second message comes with Cancel: the sheet goes, and only the main
  // window is left.
  ASSERT_TRUE(Focused(sheet));
  X("key Escape");
  ASSERT_TRUE(WaitFor([&] { return !Shown(sheet); })) << "the sheet stayed: " << VisibleNames();
  Settle();
  EXPECT_EQ(VisibleWindows(), std::vector<std::string>{window_}) << VisibleNames();
  ASSERT_NO_FATAL_FAILURE(Quit());
}

}  // namespace
