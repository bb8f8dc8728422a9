#pragma once
// The action list editor: one page that gives an event its actions, used
// alone in CActionSheet (a timed event of the movie) and as the last page of
// the button wizard (the button's click actions, hot key and mouse state).
// The page edits the event it is given in place; callers hand it a copy.
#include <QWizard>
#include <QWizardPage>

#include <string>
#include <utility>
#include <vector>

#include "items/event_object.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class button_object;
class vistrel;

class CButtonPageEvent : public QWizardPage {
 public:
  // Address a new Get URL action starts with.
  static constexpr const char* kDefaultUrl = "https://example.com/";
  // The highest frame a Goto Frame action takes.
  static constexpr int kMaxFrame = 99998;
  // Hot-key chooser codes, in the order of its entries.
  static std::vector<std::pair<QString, int>> HotKeys();

  explicit CButtonPageEvent(QWidget* parent = nullptr);

  // Button mode (the default) edits the button's click event and shows the
  // hot key and mouse state; event mode hides them.
  void SetButtonMode(bool on) { button_mode_ = on; }
  bool IsButtonMode() const { return button_mode_; }
  void SetEventObject(event_object* event) { event_ = event; }
  void SetButton(button_object* button) { button_ = button; }
  // Variable names of the movie's text fields (the chooser sorts them).
  void SetVariables(const std::vector<std::string>& names) { variables_ = names; }
  // Frame chooser: "Head", every frame label, "End".
  void SetMovieFrames(const EventList* events, uint32_t start_ms, uint32_t end_ms);
  // Both from a movie: the variables of its text fields and its frames.
  // Null gives no variables and only "Head" and "End" at frame 0.
  void SetMovie(const vistrel* movie);

  // Fills the controls from the event; run once before the page is shown.
  void LoadControls();
  // What Finish stores: hot key and mouse state (and the button's done flag).
  void SaveControls();

  // Text of an action as a row shows it (without indentation).
  static QString FormatAction(const event_action& action);

  // The commands of the page, public so that the wizard and tests drive
  // exactly what the buttons and the Add menu run.
  void OnInsert(int kind);  // ACTION_* kinds; ACTION_IF inserts IF, ELSE, END IF
  void OnDeleteAction();
  void OnMoveUp();
  void OnMoveDown();
  void ApplyActionFields();

  void initializePage() override;
  bool validatePage() override;
  bool isComplete() const override { return true; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  event_action* SelectedAction() const;
  void RebuildList();
  void ShowActionFields();
  void UpdateDescription();
  void OnVariableChosen();
  void OnFrameChosen(int index);
  void OnAddAction();
  void Select(int row);
  void SetVariableChooser(const std::string& name);
  std::string VariableForNewAction() const;
  // An IF or Set variable without a variable name: its row selected and the
  // author told; true when there is one.
  bool RefuseActionWithoutVariable();

  bool button_mode_ = true;
  bool loaded_ = false;
  bool showing_ = false;  // fields being filled from an action, not typed
  event_object* event_ = nullptr;
  button_object* button_ = nullptr;
  std::vector<std::string> variables_;
  std::vector<std::pair<QString, int>> frames_;
  std::vector<event_action*> rows_;  // the row order is the authority
  event_action* edited_ = nullptr;   // the action the value field shows

  QListWidget* list_;        // 1069
  QPushButton* add_;         // 1076
  QPushButton* delete_;      // 1043
  QPushButton* up_;          // 1091
  QPushButton* down_;        // 1092
  QLabel* description_;      // 1099
  QLineEdit* value_;         // 1005
  QPushButton* update_;      // 1093, never shown
  QLabel* variable_label_;   // 1212
  QComboBox* variables_box_; // 1213
  QComboBox* frames_box_;    // 1062
  QLabel* hot_key_label_;    // 1219
  QComboBox* hot_key_;       // 1218
  QButtonGroup* state_;      // 1215 Over, 1216 Up, 1217 Down
  QButtonGroup* targets_;    // 1038 _self .. 1041 _top
  QList<QRadioButton*> state_radios_, target_radios_;
};

// The timeline's action wizard: the page alone, in event mode, Finish only.
class CActionSheet : public QWizard {
 public:
  explicit CActionSheet(QWidget* parent = nullptr);
  void SetEventObject(event_object* event) { page_->SetEventObject(event); }
  // The movie whose variables and frames the page offers.
  void SetMovie(const vistrel* movie) { page_->SetMovie(movie); }
  CButtonPageEvent* Page() const { return page_; }
  // PropertyDialogs::WIZARD_FINISH after Finish, else platform::IDCANCEL.
  int DoModal();

 private:
  CButtonPageEvent* page_;
};
