// The action list editor driven through its controls, in event mode (the
// timeline's action sheet) and button mode (the wizard's last page).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "items/button_object.h"
#include "items/property_dialogs.h"
#include "items/shape_objects.h"
#include "items/text_objects.h"
#include "movie/vistrel.h"
#include "objectui/ui/action_page.h"
#include "qt_app_environment.h"
#include "test_support.h"

namespace {

// Drives the action editor through clicks and keys, and checks the rows the list shows against the
// actions stored in the event. Every test runs twice, once on a separate event_object and once on
// the click event of a button; Event() hides the difference. A test usually fills Event().actions,
// calls Open() to hand the data over and show the sheet, then acts through ClickRow() and
// TypeThenLeave(). A test that builds a second sheet must also fetch page_ again, since the page
// belongs to the sheet.
const auto* const g_qt = testsupport::AddQtEnvironment("objectui_ui_tests");

std::unique_ptr<event_action> Action(int kind, std::string variable = {}, std::string value = {}, int number = 0) {
  auto a = std::make_unique<event_action>();
  a->kind = uint8_t(kind);
  a->variable = std::move(variable);
  a->value = std::move(value);
  a->number = number;
  return a;
}

// Gives the text expected of an unindented row whose value is "yes", for example IF edit0 = "yes".
// The two-argument arg() fills both places in one pass, so a % in the variable name is not taken
// for a place marker.
QString FormatRow(int kind, const std::string& variable) {
  return QStringLiteral("%1 %2 = \"yes\"")
      .arg(kind == ACTION_IF ? QStringLiteral("IF") : QStringLiteral("Set"), QString::fromStdString(variable));
}

class ActionPage : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    sheet_ = std::make_unique<CActionSheet>();
    page_ = sheet_->Page();
    // The mode is set before the button is handed over. In event mode nothing is handed over yet:
    // Open() does that once the test has filled event_.
    page_->SetButtonMode(GetParam());
    if (GetParam()) page_->SetButton(&button_);
  }
  event_object& Event() { return GetParam() ? button_.click : event_; }
  void Open(std::vector<std::string> variables = {}) {
    if (!GetParam()) sheet_->SetEventObject(&event_);
    page_->SetVariables(variables);
    sheet_->show();
  }
  template <class T>
  T* Find(const char* id) {
    // Controls are found by object name, which is the control number as text. A failed search is
    // recorded with EXPECT, since ASSERT cannot be used in a function that returns a value.
    T* w = page_->findChild<T*>(QString::fromLatin1(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  QListWidget* List() { return Find<QListWidget>("1069"); }
  QLineEdit* Value() { return Find<QLineEdit>("1005"); }
  QStringList Rows() {
    QStringList rows;
    for (int i = 0; i < List()->count(); ++i) rows << List()->item(i)->text();
    return rows;
  }
  std::vector<int> Kinds() {
    std::vector<int> kinds;
    for (auto& a : Event().actions) kinds.push_back(a->kind);
    return kinds;
  }
  void ClickRow(int row) {
    // visualItemRect() is in viewport coordinates, so the click goes to the viewport and not to
    // the list. The sheet must be shown first for the row to have its place.
    QRect r = List()->visualItemRect(List()->item(row));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, r.center());
  }
  // Types into the value field and leaves it the way an author does: by
  // clicking another row.
  void TypeThenLeave(const QString& text, int next_row) {
    Value()->setFocus();
    Value()->selectAll();
    QTest::keyClicks(Value(), text);
    ClickRow(next_row);
  }

  // Members are destroyed in reverse order, so the sheet goes before the button and the event it
  // was given pointers to.
  button_object button_{0, 1000};
  event_object event_;
  std::unique_ptr<CActionSheet> sheet_;
  CButtonPageEvent* page_ = nullptr;
};

TEST_P(ActionPage, EmptyListShowsNothingToEdit) {
  Open();
  EXPECT_EQ(List()->currentRow(), -1);
  EXPECT_TRUE(Find<QLabel>("1099")->text().isEmpty());
  EXPECT_TRUE(Value()->text().isEmpty());
  EXPECT_FALSE(Value()->isEnabled());
  // isVisible() is true only once the whole parent chain is shown, so this check needs Open()
  // first. The combo box belongs to button mode alone.
  EXPECT_EQ(Find<QComboBox>("1218")->isVisible(), GetParam());
}

TEST_P(ActionPage, InsertsBelowTheSelectionAndIndentsByLevel) {
  Open();
  page_->OnInsert(ACTION_PLAY);  // nothing selected: at the top
  page_->OnInsert(ACTION_STOP);  // below the last row
  EXPECT_EQ(Kinds(), (std::vector<int>{ACTION_PLAY, ACTION_STOP}));
  // Clearing the selection shows that the place comes from the selected row and not from the end
  // of the list: the new STOP lands before PLAY.
  List()->setCurrentRow(-1);
  page_->OnInsert(ACTION_STOP);
  EXPECT_EQ(Kinds(), (std::vector<int>{ACTION_STOP, ACTION_PLAY, ACTION_STOP}));

  // IF, IF, ELSE, END IF, ELSE, END IF: levels 0, 1, 1, 1, 0, 0.
  Event().actions.clear();
  for (int k : {ACTION_IF, ACTION_IF, ACTION_ELSE, ACTION_END_IF, ACTION_ELSE, ACTION_END_IF})
    Event().actions.push_back(Action(k, "v", "1"));
  sheet_ = std::make_unique<CActionSheet>();
  page_ = sheet_->Page();
  page_->SetButtonMode(GetParam());
  page_->SetButton(&button_);
  Open();
  // ELSE and END IF stand at the level of their own IF, two spaces a level, so the unindented ELSE
  // belongs to the outer IF.
  EXPECT_EQ(Rows(), (QStringList{"IF v = \"1\"", "  IF v = \"1\"", "  ELSE", "  END IF", "ELSE", "END IF"}));
}

TEST_P(ActionPage, IfElseInsertsThreeRowsAndDeletingTheIfKeepsTheRest) {
  Open({"score"});
  page_->OnInsert(ACTION_IF);
  EXPECT_EQ(Rows(), (QStringList{"IF score = \"\"", "ELSE", "END IF"}));
  // The IF is the selected row after the insert, so the delete button takes out that one action,
  // and its ELSE and END IF stay behind unpaired.
  EXPECT_EQ(List()->currentRow(), 0);
  Find<QPushButton>("1043")->click();
  EXPECT_EQ(Rows(), (QStringList{"ELSE", "END IF"}));
  EXPECT_EQ(Kinds(), (std::vector<int>{ACTION_ELSE, ACTION_END_IF}));
}

TEST_P(ActionPage, AddEventOffersTheKindsInAMenu) {
  Open({"x"});
  for (const char* text : {"Set variable...", "Goto &frame..."}) {
    // The menu runs its own event loop inside click(), so the answer has to be queued before the
    // click. Closing the menu at the end lets click() return even when no entry matched the text.
    QTimer::singleShot(0, [text] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      for (QAction* a : menu->actions())
        if (a->text() == QString::fromLatin1(text)) a->trigger();
      menu->close();
    });
    Find<QPushButton>("1076")->click();
  }
  EXPECT_EQ(Kinds(), (std::vector<int>{ACTION_SET_VARIABLE, ACTION_GOTO_FRAME}));
  EXPECT_EQ(Event().actions.front()->variable, "x");
  EXPECT_EQ(Value()->text(), QStringLiteral("0"));
}

TEST_P(ActionPage, GotoFrameTakesOnlyFramesInRange) {
  struct Case {
    const char* typed;
    int expected;
  } cases[] = {{"12abc", 12}, {"100000", 5}, {"-1", 5}, {"99998", 99998}, {"abc", 0},
               {"99999999999999999999999", 5}, {"0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Event().actions.clear();
    // The starting frame 5 tells a refused entry from one read as 0: "100000", "-1" and the
    // overlong number leave 5, "abc" gives 0, and "12abc" gives its leading 12.
    Event().actions.push_back(Action(ACTION_GOTO_FRAME, "", "", 5));
    Event().actions.push_back(Action(ACTION_PLAY));
    sheet_ = std::make_unique<CActionSheet>();
    page_ = sheet_->Page();
    page_->SetButtonMode(GetParam());
    page_->SetButton(&button_);
    Open();
    ClickRow(0);
    TypeThenLeave(QString::fromLatin1(c.typed), 1);
    EXPECT_EQ(Event().actions.front()->number, c.expected);
    EXPECT_EQ(Rows()[0], QStringLiteral("Goto Frame \"%1\"").arg(c.expected));
  }
}

TEST_P(ActionPage, LeavingTheFieldAppliesToTheRowEdited) {
  Event().actions.push_back(Action(ACTION_GOTO_FRAME));
  Event().actions.push_back(Action(ACTION_GOTO_FRAME));
  Event().actions.push_back(Action(ACTION_SET_VARIABLE, "a", "x"));
  Open({"a"});
  ClickRow(0);
  // The click that ends the typing also changes the current row. The 7 must reach row 0 and not
  // the newly selected row 1, whose own 0 is then loaded into the field.
  TypeThenLeave("7", 1);
  EXPECT_EQ(List()->currentRow(), 1);
  EXPECT_EQ(Event().actions.front()->number, 7);
  EXPECT_EQ((*std::next(Event().actions.begin()))->number, 0);
  EXPECT_EQ(Value()->text(), QStringLiteral("0"));
  TypeThenLeave("y", 0);  // typed into row 1's field, which is a frame: "y" reads 0
  ClickRow(2);
  TypeThenLeave("hello", 0);
  EXPECT_EQ(Event().actions.back()->value, "hello");
  // Row 0 was selected again after both later edits, so a 7 here shows that neither "y" nor
  // "hello" was applied to the row being entered.
  EXPECT_EQ(Event().actions.front()->number, 7);
}

TEST_P(ActionPage, NewGetUrlStartsWithTheExampleAddressAndTakesTheTarget) {
  Open();
  page_->OnInsert(ACTION_GET_URL);
  auto& a = *Event().actions.front();
  EXPECT_EQ(a.value, "https://example.com/");
  EXPECT_EQ(a.target, "_self");
  EXPECT_EQ(Value()->text(), QStringLiteral("https://example.com/"));
  // The field takes the focus after the insert, but a widget in a window the platform has not made
  // active reports no focus, so that case passes too.
  EXPECT_TRUE(Value()->hasFocus() || !sheet_->isActiveWindow());
  Find<QRadioButton>("1039")->click();
  EXPECT_EQ(a.target, "_blank");
  Find<QRadioButton>("1041")->click();
  EXPECT_EQ(a.target, "_top");
  EXPECT_EQ(Rows()[0], QStringLiteral("Get URL \"https://example.com/\""));
}

TEST_P(ActionPage, VariableChooserShowsTheExactNameAndOnlyTheAuthorChangesIt) {
  // The match is exact and case-sensitive: "sc" is only the start of a name and "Score" differs in
  // case, so both leave the chooser empty.
  struct Case {
    const char* variable;
    const char* shown;  // nullptr: no entry selected
  } cases[] = {{"score", "score"}, {"score2", "score2"}, {"sc", nullptr}, {"Score", nullptr}, {"", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    Event().actions.clear();
    Event().actions.push_back(Action(ACTION_IF, c.variable, "1"));
    Event().actions.push_back(Action(ACTION_PLAY));
    sheet_ = std::make_unique<CActionSheet>();
    page_ = sheet_->Page();
    page_->SetButtonMode(GetParam());
    page_->SetButton(&button_);
    Open({"score2", "score", "Name"});
    auto* chooser = Find<QComboBox>("1213");
    EXPECT_EQ(chooser->itemText(0), QStringLiteral("Name"));  // sorted
    EXPECT_EQ(chooser->currentText(), c.shown ? QString::fromLatin1(c.shown) : QString());
    // Editing the value leaves the variable as it was.
    ClickRow(0);
    // Applying the value must not write the chooser's empty selection back, or an action naming
    // "sc" would lose its variable.
    TypeThenLeave("2", 1);
    EXPECT_EQ(Event().actions.front()->variable, c.variable);
    EXPECT_EQ(Event().actions.front()->value, "2");
  }
  // The author's pick does change it.
  ClickRow(0);
  auto* chooser = Find<QComboBox>("1213");
  chooser->setFocus();
  // setCurrentIndex() does not emit activated(), so the page sees no pick by the author until the
  // Down key moves from "Name" to "score".
  chooser->setCurrentIndex(0);
  QTest::keyClick(chooser, Qt::Key_Down);
  EXPECT_EQ(Event().actions.front()->variable, chooser->currentText().toStdString());
  EXPECT_EQ(Rows()[0], QStringLiteral("IF %1 = \"2\"").arg(chooser->currentText()));
}

// An IF or Set variable without a variable name would test or set nothing
// in the movie: the chooser shows no name for it and says why, and Finish is
// refused with a message, its row selected, until a name is chosen or the
// action deleted. A movie without text fields gives nothing to choose.
TEST_P(ActionPage, AnActionWithoutAVariableIsRefusedOnFinish) {
  struct Case {
    int kind;
    std::vector<std::string> variables;
    const char* placeholder;  // what the chooser says with nothing chosen
    const char* box;          // part of the message
  } cases[] = {
      {ACTION_IF, {}, "No text field", "no text field"},
      {ACTION_SET_VARIABLE, {}, "No text field", "no text field"},
      {ACTION_IF, {"edit0"}, "Choose one", "Choose one under \"Variable name:\""},
      {ACTION_SET_VARIABLE, {"edit0", "total"}, "Choose one", "Choose one under \"Variable name:\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.variables.size() << " variables");
    Event().actions.clear();
    Event().actions.push_back(Action(ACTION_PLAY));
    Event().actions.push_back(Action(c.kind, "", "yes"));  // made before the movie had a text field
    sheet_ = std::make_unique<CActionSheet>();
    page_ = sheet_->Page();
    page_->SetButtonMode(GetParam());
    page_->SetButton(&button_);
    testsupport::RecordingMessages messages;
    Open(c.variables);
    auto* chooser = Find<QComboBox>("1213");
    ClickRow(1);
    EXPECT_EQ(chooser->currentIndex(), -1);
    EXPECT_EQ(chooser->placeholderText(), QString::fromLatin1(c.placeholder));
    // Moves the selection off the action without a variable, so that row 1 being current after
    // Finish shows that Finish itself selected it.
    ClickRow(0);

    sheet_->button(QWizard::FinishButton)->click();
    EXPECT_TRUE(sheet_->isVisible()) << "Finish took an action without a variable";
    EXPECT_NE(sheet_->result(), QDialog::Accepted);
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_NE(messages.boxes()[0].find(c.box), std::string::npos) << messages.boxes()[0];
    EXPECT_EQ(List()->currentRow(), 1) << "the action is shown";
    EXPECT_TRUE(chooser->isVisible());
    if (c.kind == ACTION_IF) {
      const std::string name = std::string("action-without-variable-") + (c.variables.empty() ? "none" : "some") +
                               (GetParam() ? "-button" : "-event") + ".png";
      const testsupport::TempDir shots;
      sheet_->grab().save(QString::fromStdString((shots / name).string()), "PNG");
      testsupport::keep_artefact(shots / name, name);
    }

    // The refusal left row 1 selected, so the delete button removes the refused action, which is
    // the only way on when there is nothing to choose.
    if (c.variables.empty()) {
      Find<QPushButton>("1043")->click();  // deleted
      EXPECT_EQ(Kinds(), (std::vector<int>{ACTION_PLAY}));
    } else {
      chooser->setCurrentIndex(0);
      // Acts as a pick by hand, since setCurrentIndex() alone emits no activated(). Index 0
      // matches variables[0] because the names in the table are already in sorted order.
      emit chooser->activated(0);
      EXPECT_EQ(Event().actions.back()->variable, c.variables[0]);
      EXPECT_EQ(Rows()[1], FormatRow(c.kind, c.variables[0]));
    }
    sheet_->button(QWizard::FinishButton)->click();
    EXPECT_EQ(sheet_->result(), QDialog::Accepted);
    EXPECT_EQ(messages.boxes().size(), 1u);
  }
}

TEST_P(ActionPage, MovingRowsReordersTheEvent) {
  Event().actions.push_back(Action(ACTION_PLAY));
  Event().actions.push_back(Action(ACTION_STOP));
  Event().actions.push_back(Action(ACTION_GOTO_FRAME, "", "", 3));
  Open();
  ClickRow(2);
  Find<QPushButton>("1091")->click();
  EXPECT_EQ(Kinds(), (std::vector<int>{ACTION_PLAY, ACTION_GOTO_FRAME, ACTION_STOP}));
  // The selection follows the moved action: GOTO_FRAME goes from row 2 to row 1 and then to row 0
  // without being clicked again.
  Find<QPushButton>("1091")->click();
  Find<QPushButton>("1091")->click();  // at the top: nothing
  EXPECT_EQ(Kinds(), (std::vector<int>{ACTION_GOTO_FRAME, ACTION_PLAY, ACTION_STOP}));
  ClickRow(2);
  Find<QPushButton>("1092")->click();  // at the bottom: nothing
  EXPECT_EQ(List()->currentRow(), 2);
  EXPECT_EQ(Kinds(), (std::vector<int>{ACTION_GOTO_FRAME, ACTION_PLAY, ACTION_STOP}));
}

TEST_P(ActionPage, FrameChooserEndIsTheMovieLength) {
  EventList labels;
  auto label = std::make_unique<event_object>();
  label->kind = EVENT_FRAME_LABEL;
  label->name = "intro";
  label->time_ms = 1250;
  labels.push_back(std::move(label));
  Event().actions.push_back(Action(ACTION_GOTO_FRAME));
  page_->SetMovieFrames(&labels, 1000, 6050);
  Open();
  auto* frames = Find<QComboBox>("1062");
  ASSERT_EQ(frames->count(), 3);
  EXPECT_EQ(frames->itemText(1), QStringLiteral("intro"));
  frames->setFocus();
  frames->setCurrentIndex(1);
  QTest::keyClick(frames, Qt::Key_Down);  // "End"
  // The numbers agree with frames of 100 ms, counted from the start and rounded down: (6050 -
  // 1000) / 100 = 50.5 gives 50, and the label's (1250 - 1000) / 100 = 2.5 gives 2.
  EXPECT_EQ(Event().actions.front()->number, 50);
  QTest::keyClick(frames, Qt::Key_Up);  // "intro"
  EXPECT_EQ(Event().actions.front()->number, 2);
}

// What the timeline and the button wizard hand the page: the movie, whose
// text fields give the variables and whose labels and length the frames.
TEST_P(ActionPage, TheMovieGivesItsTextFieldVariablesAndFrames) {
  vistrel movie;
  movie.init();
  movie.start_ms = 1000;
  movie.end_ms = 6050;
  for (const char* name : {"total", "Name"}) {
    auto* field = new text_field_object(1000, 2000);
    field->variable_name = name;
    movie.objects.add_object(ObjectPtr(field));
  }
  movie.objects.add_object(ObjectPtr(new rect_object(1000, 2000)));
  auto label = std::make_unique<event_object>();
  label->kind = EVENT_FRAME_LABEL;
  label->name = "intro";
  label->time_ms = 2250;
  movie.events.push_back(std::move(label));
  if (GetParam()) page_->SetMovie(&movie);
  else sheet_->SetMovie(&movie);
  // Open() is not used here, because it would call SetVariables() with an empty list after the
  // movie has given its names.
  if (!GetParam()) sheet_->SetEventObject(&event_);
  sheet_->show();
  auto* variables = Find<QComboBox>("1213");
  ASSERT_EQ(variables->count(), 2);
  EXPECT_EQ(variables->itemText(0), QStringLiteral("Name"));
  EXPECT_EQ(variables->itemText(1), QStringLiteral("total"));
  page_->OnInsert(ACTION_SET_VARIABLE);
  EXPECT_EQ(Event().actions.front()->variable, "Name");
  variables->setCurrentIndex(1);
  emit variables->activated(1);
  EXPECT_EQ(Event().actions.front()->variable, "total");
  auto* frames = Find<QComboBox>("1062");
  ASSERT_EQ(frames->count(), 3);
  EXPECT_EQ(frames->itemText(1), QStringLiteral("intro"));
  EXPECT_EQ(frames->itemData(1).toInt(), 12);
  EXPECT_EQ(frames->itemData(2).toInt(), 50);
  // Without a movie: no variables, and "Head" and "End" at frame 0.
  CActionSheet bare;
  bare.SetMovie(nullptr);
  event_object empty;
  bare.SetEventObject(&empty);
  bare.show();
  EXPECT_EQ(bare.Page()->findChild<QComboBox*>(QStringLiteral("1213"))->count(), 0);
  auto* bare_frames = bare.Page()->findChild<QComboBox*>(QStringLiteral("1062"));
  ASSERT_EQ(bare_frames->count(), 2);
  EXPECT_EQ(bare_frames->itemData(1).toInt(), 0);
}

TEST_P(ActionPage, FinishStoresHotKeyAndState) {
  Event().key_code = 19;  // escape: not offered
  Event().trigger = 2;
  Open();
  EXPECT_EQ(Find<QComboBox>("1218")->currentIndex(), 0);
  if (GetParam()) {
    Find<QRadioButton>("1215")->click();  // "Over"
    // Index 14 stands for character 32 and the codes follow in order, so 'A', which is 65, is at
    // 14 + 33 = 47.
    Find<QComboBox>("1218")->setCurrentIndex(14 + ('A' - 32));
  }
  sheet_->button(QWizard::FinishButton)->click();
  EXPECT_EQ(sheet_->result(), QDialog::Accepted);
  // In event mode the key that is not offered is stored as 0, while the trigger keeps its 2. In
  // button mode both come from the controls, and only there is the button marked as done.
  EXPECT_EQ(Event().key_code, GetParam() ? 'A' : 0);
  EXPECT_EQ(Event().trigger, GetParam() ? 0 : 2);
  EXPECT_EQ(button_.wizard_done, GetParam() ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, ActionPage, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ButtonMode" : "EventMode"; });

}  // namespace
