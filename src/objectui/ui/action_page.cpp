/*
 * Edits the actions an event runs, with its hot key and trigger, on a wizard page, and wraps that
 * page in a dialog of its own. LoadControls fills the controls; from then on rows_, the list
 * widget and the event's actions must keep one order, which RebuildList carries over to the event.
 * Typed text reaches an action only through ApplyActionFields, which writes to edited_, the action
 * the field was filled from. While showing_ is set, the row handler ignores changes made by code.
 * Action edits enter the event at once; hot key and trigger wait for validatePage.
 */
#include "objectui/ui/action_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "app/build_info.h"
#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "items/button_object.h"
#include "items/property_dialogs.h"
#include "items/text_objects.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"

namespace {

QString Tr(const char* text) {
  QString s = QString::fromUtf8(text);
  TranslateString(s);
  return s;
}

// The translated name of an action kind, used for rows, descriptions and messages; a kind not
// listed gives an empty text.
QString Label(int kind) {
  switch (kind) {
    case ACTION_PLAY: return Tr("Play");
    case ACTION_STOP: return Tr("Stop");
    case ACTION_GET_URL: return Tr("Get URL");
    case ACTION_GOTO_FRAME: return Tr("Goto Frame");
    case ACTION_IF: return Tr("IF");
    case ACTION_ELSE: return Tr("ELSE");
    case ACTION_END_IF: return Tr("END IF");
    case ACTION_SET_VARIABLE: return Tr("Set");
  }
  return QString();
}

QString Quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The leading decimal integer of a text; false when there is none or it does
// not fit (then it cannot be a frame either).
bool LeadingInt(const QString& text, long long* out) {
  int i = 0;
  while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) negative = text[i++] == '-';
  long long n = 0;
  int digits = 0;
  // isDigit also accepts digits of other scripts, for which subtracting '0' would give nonsense,
  // so only ASCII digits count. Reading ends at the first other character: "12abc" gives 12.
  for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i, ++digits) {
    if (n > 1'000'000'000LL) return false;  // far beyond any frame
    n = n * 10 + (text[i].unicode() - '0');
  }
  if (digits == 0) {
    *out = 0;
    return true;
  }
  *out = negative ? -n : n;
  return true;
}

}  // namespace

// Pairs of shown text and key code. The left button, code 0, has to stay first because
// LoadControls falls back to row 0 for a code it does not find. The row is not the code: after the
// 14 named keys, "A" with code 65 sits in row 47.
std::vector<std::pair<QString, int>> CButtonPageEvent::HotKeys() {
  std::vector<std::pair<QString, int>> keys = {
      {Tr("left button"), 0}, {Tr("left arrow"), 1}, {Tr("right arrow"), 2}, {Tr("home"), 3},
      {Tr("end"), 4},         {Tr("insert"), 5},     {Tr("delete"), 6},      {Tr("backspace"), 8},
      {Tr("enter"), 13},      {Tr("up arrow"), 14},  {Tr("down arrow"), 15}, {Tr("page up"), 16},
      {Tr("page down"), 17},  {Tr("tab"), 18}};
  for (int c = 32; c <= 125; ++c) keys.emplace_back(QString(QChar(c)), c);
  return keys;
}

// The row text of an action without its indent, for instance IF score = "10" or Goto Frame "12".
// Kinds that carry no values show their label alone.
QString CButtonPageEvent::FormatAction(const event_action& a) {
  QString label = Label(a.kind);
  switch (a.kind) {
    case ACTION_GET_URL: return label + QLatin1Char(' ') + Quoted(Q(a.value));
    case ACTION_GOTO_FRAME: return label + QLatin1Char(' ') + Quoted(QString::number(a.number));
    case ACTION_IF:
    case ACTION_SET_VARIABLE: return label + QLatin1Char(' ') + Q(a.variable) + QStringLiteral(" = ") + Quoted(Q(a.value));
  }
  return label;
}

CButtonPageEvent::CButtonPageEvent(QWidget* parent) : QWizardPage(parent) {
  auto named = [](QWidget* w, const char* id) {
    w->setObjectName(QString::fromLatin1(id));
    return w;
  };
  list_ = static_cast<QListWidget*>(named(new QListWidget(this), "1069"));
  add_ = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("&Add Event"), this), "1076"));
  delete_ = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("&Delete Event"), this), "1043"));
  up_ = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("&Up"), this), "1091"));
  down_ = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("&Down"), this), "1092"));
  description_ = static_cast<QLabel*>(named(new QLabel(this), "1099"));
  value_ = static_cast<QLineEdit*>(named(new QLineEdit(this), "1005"));
  update_ = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("&Update"), this), "1093"));
  update_->hide();
  variable_label_ = static_cast<QLabel*>(named(new QLabel(QStringLiteral("Variable name:"), this), "1212"));
  variables_box_ = static_cast<QComboBox*>(named(new QComboBox(this), "1213"));
  frames_box_ = static_cast<QComboBox*>(named(new QComboBox(this), "1062"));
  hot_key_label_ = static_cast<QLabel*>(named(new QLabel(QStringLiteral("HotKey"), this), "1219"));
  hot_key_ = static_cast<QComboBox*>(named(new QComboBox(this), "1218"));
  state_ = new QButtonGroup(this);
  // The position in this array is the button id, and SaveControls stores that id as the event's
  // trigger: Over 0, Up 1, Down 2.
  const char* state_texts[] = {"Over", "Up", "Down"};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(QString::fromLatin1(state_texts[i]), this);
    r->setObjectName(QString::number(1215 + i));
    state_->addButton(r, i);
    state_radios_.append(r);
  }
  targets_ = new QButtonGroup(this);
  // Same order as the names arrays in ShowActionFields and ApplyActionFields, because the button
  // id picks the target: _self, _blank, _parent, _top.
  const char* target_texts[] = {"This specifies the current frame in the current window.",
                                "This opens a new window.",
                                "This specifies the parent frame of the current frame.",
                                "This specifies the top-level frame in the current window."};
  for (int i = 0; i < 4; ++i) {
    auto* r = new QRadioButton(QString::fromLatin1(target_texts[i]), this);
    r->setObjectName(QString::number(1038 + i));
    targets_->addButton(r, i);
    target_radios_.append(r);
  }

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(hot_key_label_);
  top->addWidget(hot_key_);
  auto* states = new QVBoxLayout;
  for (auto* r : state_radios_) states->addWidget(r);
  top->addLayout(states);
  layout->addLayout(top);
  layout->addWidget(new QLabel(QStringLiteral("Action list"), this));
  auto* middle = new QHBoxLayout;
  middle->addWidget(list_, 1);
  auto* buttons = new QVBoxLayout;
  for (auto* b : {add_, delete_, up_, down_}) buttons->addWidget(b);
  buttons->addStretch();
  middle->addLayout(buttons);
  layout->addLayout(middle);
  auto* fields = new QGridLayout;
  fields->addWidget(variable_label_, 0, 0);
  fields->addWidget(description_, 0, 1, 1, 3);
  fields->addWidget(variables_box_, 1, 0);
  fields->addWidget(value_, 1, 1);
  fields->addWidget(frames_box_, 1, 2);
  fields->addWidget(update_, 1, 3);
  fields->setColumnStretch(1, 1);
  layout->addLayout(fields);
  for (auto* r : target_radios_) layout->addWidget(r);

  connect(add_, &QPushButton::clicked, this, [this] { OnAddAction(); });
  connect(delete_, &QPushButton::clicked, this, [this] { OnDeleteAction(); });
  connect(up_, &QPushButton::clicked, this, [this] { OnMoveUp(); });
  connect(down_, &QPushButton::clicked, this, [this] { OnMoveDown(); });
  connect(update_, &QPushButton::clicked, this, [this] { ApplyActionFields(); });
  connect(list_, &QListWidget::currentRowChanged, this, [this] {
    // Rows also change when code fills, moves or selects them; reacting then would reload the
    // fields in the middle of an update.
    if (showing_) return;
    // A click on another row while the field still holds typed text: the
    // text belongs to the action it was typed for.
    if (value_->isModified()) ApplyActionFields();
    ShowActionFields();
  });
  // textEdited fires for typing only, so the setText calls in ShowActionFields do not come back
  // here.
  connect(value_, &QLineEdit::textEdited, this, [this] { UpdateDescription(); });
  // Lets eventFilter see the field lose focus, which is when typed text is stored.
  value_->installEventFilter(this);
  // idClicked comes from a click, not from setChecked, so showing an action's target does not
  // write it back.
  connect(targets_, &QButtonGroup::idClicked, this, [this] { ApplyActionFields(); });
  // Only the author's pick changes a variable; filling the chooser does not.
  connect(variables_box_, &QComboBox::activated, this, [this] { OnVariableChosen(); });
  connect(frames_box_, &QComboBox::activated, this, [this](int i) { OnFrameChosen(i); });
}

// Fills frames_ with the places a Goto can jump to, counted in tenths of a second from start_ms.
// With a start of 5000, a label at 7350 becomes frame 23 and an end of 15000 becomes 100. Call it
// before LoadControls, which copies frames_ into the chooser.
void CButtonPageEvent::SetMovieFrames(const EventList* events, uint32_t start_ms, uint32_t end_ms) {
  frames_.clear();
  frames_.emplace_back(Tr("Head"), 0);
  if (events) {
    for (const auto& e : *events) {
      if (e->kind != EVENT_FRAME_LABEL) continue;
      // The times are unsigned, so a label before the start is set to frame 0 instead of wrapping
      // round to a huge number.
      uint32_t t = e->time_ms >= start_ms ? e->time_ms - start_ms : 0;
      frames_.emplace_back(Q(e->name), static_cast<int>(t / 100));
    }
  }
  frames_.emplace_back(Tr("End"), static_cast<int>((end_ms >= start_ms ? end_ms - start_ms : 0) / 100));
}

// Takes the variable names from the movie's text fields and the frames from its label events.
// Without a movie there are no names, and Head and End are both frame 0.
void CButtonPageEvent::SetMovie(const vistrel* movie) {
  std::vector<std::string> names;
  if (movie)
    for (const auto& object : movie->objects.objects())
      if (object->type() == OBJ_TEXT_FIELD) names.push_back(static_cast<const text_field_object&>(*object).variable_name);
  SetVariables(names);
  if (movie) SetMovieFrames(&movie->events, movie->start_ms, movie->end_ms);
  else SetMovieFrames(nullptr, 0, 0);
}

void CButtonPageEvent::initializePage() {
  // Loads once only: coming back to the page keeps the hot key and state picked so far, which are
  // not in the event until SaveControls runs.
  if (!loaded_) LoadControls();
  if (button_mode_) setTitle(Tr("Event"));
}

// Fills every control from the event. In button mode the event is the button's click event;
// otherwise event_ is used as it was set before.
void CButtonPageEvent::LoadControls() {
  loaded_ = true;
  if (button_mode_ && button_) event_ = &button_->click;
  hot_key_->setVisible(button_mode_);
  hot_key_label_->setVisible(button_mode_);
  for (auto* r : state_radios_) r->setVisible(button_mode_);
  TranslateWindow(this);

  // Clearing and filling the list can change the current row, and the handler must not act on
  // half-filled rows.
  showing_ = true;
  list_->clear();
  rows_.clear();
  if (event_) {
    for (auto& a : event_->actions) {
      // rows_ holds plain pointers in list order, while the event keeps ownership of the actions.
      rows_.push_back(a.get());
      list_->addItem(FormatAction(*a));
    }
  }
  variables_box_->clear();
  QStringList names;
  for (const auto& n : variables_) names << Q(n);
  names.sort(Qt::CaseInsensitive);
  variables_box_->addItems(names);
  variables_box_->setCurrentIndex(names.isEmpty() ? -1 : 0);

  // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
  // while all three are cleared.
  state_->setExclusive(false);
  for (auto* r : state_radios_) r->setChecked(false);
  state_->setExclusive(true);
  // A trigger outside 0 to 2 checks no button, and SaveControls then leaves the stored value
  // alone.
  if (event_ && event_->trigger >= 0 && event_->trigger <= 2) state_radios_[event_->trigger]->setChecked(true);

  hot_key_->clear();
  int key_row = 0;
  const auto keys = HotKeys();
  for (size_t i = 0; i < keys.size(); ++i) {
    hot_key_->addItem(keys[i].first, keys[i].second);
    if (event_ && keys[i].second == event_->key_code) key_row = static_cast<int>(i);
  }
  hot_key_->setCurrentIndex(key_row);

  frames_box_->clear();
  if (frames_.empty()) SetMovieFrames(nullptr, 0, 0);
  for (const auto& [name, frame] : frames_) frames_box_->addItem(name, frame);
  showing_ = false;

  // These three calls come after showing_ is cleared because each sets and clears the flag itself.
  RebuildList();
  Select(rows_.empty() ? -1 : 0);
  ShowActionFields();
}

event_action* CButtonPageEvent::SelectedAction() const {
  int row = list_->currentRow();
  return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[row] : nullptr;
}

// Moves the selection without running the row handler, so callers follow it with ShowActionFields.
// showing_ is a plain flag, not a counter: calling this inside a guarded stretch would end the
// guard early.
void CButtonPageEvent::Select(int row) {
  showing_ = true;
  list_->setCurrentRow(row);
  showing_ = false;
}

// Brings row texts, indents and the event's own order into line with rows_. The list must already
// have an item for each entry of rows_, as the items are looked up by index.
void CButtonPageEvent::RebuildList() {
  int level = 0;
  showing_ = true;
  int current = list_->currentRow();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const event_action& a = *rows_[i];
    // ELSE and END IF step back before they are drawn, IF and ELSE step in after. IF, Play, ELSE,
    // Stop, END IF get indents of 0, 2, 0, 2 and 0 blanks. An END IF without an IF takes the level
    // below zero, hence the max on the indent.
    if (a.kind == ACTION_ELSE || a.kind == ACTION_END_IF) --level;
    QString text = QString(std::max(level, 0) * 2, QLatin1Char(' ')) + FormatAction(a).trimmed();
    if (list_->item(static_cast<int>(i))->text() != text) list_->item(static_cast<int>(i))->setText(text);
    if (a.kind == ACTION_IF || a.kind == ACTION_ELSE) ++level;
  }
  list_->setCurrentRow(current);
  showing_ = false;
  if (!event_) return;
  // The event's list follows the row order.
  std::map<event_action*, std::unique_ptr<event_action>> owned;
  // Only the owning pointers move, not the actions, so the addresses in rows_ and edited_ stay
  // valid. An action that has no row is left in the map and destroyed with it.
  for (auto& a : event_->actions) owned[a.get()] = std::move(a);
  event_->actions.clear();
  for (event_action* a : rows_) {
    auto it = owned.find(a);
    if (it != owned.end() && it->second) event_->actions.push_back(std::move(it->second));
  }
}

// Setting the index from code does not emit activated, so showing an action's variable cannot
// change the action.
void CButtonPageEvent::SetVariableChooser(const std::string& name) {
  // The action's own variable: the exact name, never a longer one that
  // merely starts with it, and no entry at all for an action without one,
  // so that the chooser never shows a name the action does not hold.
  const int index = name.empty() ? -1 : variables_box_->findText(Q(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
  variables_box_->setCurrentIndex(index);
  // With no entry chosen the chooser says what the action holds: a name
  // no text field has (any more), or why there is nothing to choose.
  QString shown;
  if (index < 0) {
    if (!name.empty()) shown = Q(name);
    else if (variables_box_->count() == 0) shown = Tr("No text field");
    else shown = Tr("Choose one");
  }
  variables_box_->setPlaceholderText(shown);
}

std::string CButtonPageEvent::VariableForNewAction() const {
  // The name the chooser shows, else the first: a new action names a
  // variable whenever the movie has one.
  if (variables_box_->count() == 0) return {};
  const int index = variables_box_->currentIndex();
  return variables_box_->itemText(index >= 0 ? index : 0).toStdString();
}

// Looks for the first IF or Set whose variable is empty, selects it, explains the problem and
// returns true to keep the page open. Typed text has to be stored before this runs, since
// ShowActionFields refills the field.
bool CButtonPageEvent::RefuseActionWithoutVariable() {
  for (size_t row = 0; row < rows_.size(); ++row) {
    const event_action& a = *rows_[row];
    if ((a.kind != ACTION_IF && a.kind != ACTION_SET_VARIABLE) || !a.variable.empty()) continue;
    // An IF or Set without a name would test or set nothing in the movie.
    Select(static_cast<int>(row));
    ShowActionFields();
    const std::string label = Label(a.kind).toStdString();
    if (variables_box_->count() == 0)
      platform::show_message(FormatTranslated(
          "The %s action has no variable name, and this movie has no text field to give one. "
          "Add a text field with a variable name, or delete the action.",
          label.c_str()));
    else
      platform::show_message(FormatTranslated(
          "The %s action has no variable name. Choose one under \"Variable name:\", or delete the action.",
          label.c_str()));
    variables_box_->setFocus();
    return true;
  }
  return false;
}

// Loads the fields from the selected action and makes it the target of later edits. Typed text
// that is not yet stored is lost here, so callers that want to keep it run ApplyActionFields
// first.
void CButtonPageEvent::ShowActionFields() {
  showing_ = true;
  event_action* a = SelectedAction();
  // Remembered apart from the selection: when another row is clicked the selection has already
  // moved, yet the typed text still belongs to this action.
  edited_ = a;
  auto hide_all = [this] {
    variable_label_->hide();
    variables_box_->hide();
    frames_box_->hide();
    for (auto* r : target_radios_) r->hide();
  };
  hide_all();
  value_->setModified(false);
  if (!a) {
    description_->clear();
    value_->clear();
    value_->setEnabled(false);
    update_->setEnabled(false);
    showing_ = false;
    return;
  }
  switch (a->kind) {
    case ACTION_GET_URL: {
      description_->setText(Label(a->kind));
      value_->setText(Q(a->value));
      value_->setEnabled(true);
      // Shown again in each case that has a value, because the default case hides the field for
      // kinds such as Play or ELSE.
      value_->show();
      update_->setEnabled(true);
      for (auto* r : target_radios_) r->show();
      const char* names[] = {"_self", "_blank", "_parent", "_top"};
      // With exclusivity lifted, a target that is none of the four names leaves all buttons
      // unchecked.
      targets_->setExclusive(false);
      for (int i = 0; i < 4; ++i) target_radios_[i]->setChecked(a->target == names[i]);
      targets_->setExclusive(true);
      break;
    }
    case ACTION_GOTO_FRAME:
      description_->setText(Label(a->kind));
      value_->setText(QString::number(a->number));
      value_->setEnabled(true);
      value_->show();
      update_->setEnabled(true);
      frames_box_->show();
      break;
    case ACTION_IF:
    case ACTION_SET_VARIABLE:
      description_->setText(a->kind == ACTION_IF ? FormatAction(*a) : Label(a->kind));
      value_->setText(Q(a->value));
      value_->setEnabled(true);
      value_->show();
      update_->setEnabled(true);
      variable_label_->show();
      variables_box_->show();
      SetVariableChooser(a->variable);
      break;
    default:
      description_->setText(Label(a->kind));
      value_->clear();
      value_->setEnabled(false);
      value_->hide();
      update_->setEnabled(false);
      break;
  }
  value_->setModified(false);
  showing_ = false;
}

void CButtonPageEvent::UpdateDescription() {
  event_action* a = edited_;
  if (!a) return;
  // Typing is previewed on a copy; the action itself stays as it was until ApplyActionFields.
  event_action shown = *a;
  const QString text = value_->text();
  switch (a->kind) {
    case ACTION_GET_URL:
    case ACTION_IF:
    case ACTION_SET_VARIABLE: shown.value = text.toStdString(); break;
    case ACTION_GOTO_FRAME:
      // Shows the text as typed, since it is turned into a number only when applied.
      description_->setText(Label(a->kind) + QLatin1Char(' ') + Quoted(text));
      return;
    default: description_->clear(); return;
  }
  description_->setText(FormatAction(shown));
}

// Stores the field in edited_, which may no longer be the selected action. It runs when the field
// loses focus, before the selection or the order changes, and after a target or frame is picked.
void CButtonPageEvent::ApplyActionFields() {
  event_action* a = edited_;
  if (!a) return;
  const QString text = value_->text();
  switch (a->kind) {
    case ACTION_GET_URL: {
      a->value = text.toStdString();
      const char* names[] = {"_self", "_blank", "_parent", "_top"};
      int id = targets_->checkedId();
      // checkedId is -1 when no button is checked; that, like id 0, gives _self.
      a->target = names[id >= 1 && id <= 3 ? id : 0];
      break;
    }
    case ACTION_GOTO_FRAME: {
      long long n = 0;
      // A number that is negative or above kMaxFrame is not taken, so after typing "-3" the action
      // keeps its earlier frame.
      if (LeadingInt(text, &n) && n >= 0 && n <= kMaxFrame) a->number = static_cast<int32_t>(n);
      break;
    }
    case ACTION_IF:
    case ACTION_SET_VARIABLE:
      // The variable stays as the author chose it; only the value is typed.
      a->value = text.toStdString();
      break;
    default: return;
  }
  // Marks the text as stored, so the next focus or row change does not apply it again.
  value_->setModified(false);
  RebuildList();
  // The row's text changed; the description follows the stored action.
  if (a == SelectedAction() && a->kind == ACTION_IF) description_->setText(FormatAction(*a));
}

// Writes the picked name to the action at once. The description is built from the text in the
// field, so a value still being typed stays visible.
void CButtonPageEvent::OnVariableChosen() {
  event_action* a = SelectedAction();
  if (!a || variables_box_->currentIndex() < 0) return;
  if (a->kind != ACTION_IF && a->kind != ACTION_SET_VARIABLE) return;
  a->variable = variables_box_->currentText().toStdString();
  UpdateDescription();
  RebuildList();
}

void CButtonPageEvent::OnFrameChosen(int index) {
  if (index < 0 || index >= frames_box_->count()) return;
  // setText neither marks the field as modified nor emits textEdited, so the value has to be
  // applied explicitly.
  value_->setText(QString::number(frames_box_->itemData(index).toInt()));
  ApplyActionFields();
}

void CButtonPageEvent::OnAddAction() {
  QMenu menu(this);
  struct Item {
    const char* text;
    int kind;
  };
  // ELSE and END IF are not offered by themselves, because OnInsert adds them together with an IF.
  const Item items[] = {{"&Play", ACTION_PLAY},           {"&Stop", ACTION_STOP},
                        {"&Goto url...", ACTION_GET_URL}, {"Goto &frame...", ACTION_GOTO_FRAME},
                        {"&If else...", ACTION_IF},       {"Set variable...", ACTION_SET_VARIABLE}};
  for (const Item& item : items) {
    QAction* act = menu.addAction(Tr(item.text));
    const int kind = item.kind;
    connect(act, &QAction::triggered, this, [this, kind] { OnInsert(kind); });
  }
  menu.exec(add_->mapToGlobal(add_->rect().bottomLeft()));
}

void CButtonPageEvent::OnInsert(int kind) {
  if (!event_) return;
  // The insertion below changes rows under showing_, so the row handler would not store the typed
  // text; it has to happen here, before ShowActionFields reloads the field.
  if (value_->isModified()) ApplyActionFields();
  const int at = list_->currentRow() + 1;  // below the selection, or the top
  std::vector<int> kinds = {kind};
  // An IF brings its whole block. Inserted with row 0 selected, IF, ELSE and END IF land in rows
  // 1, 2 and 3, and the IF is then selected.
  if (kind == ACTION_IF) kinds = {ACTION_IF, ACTION_ELSE, ACTION_END_IF};
  for (size_t i = 0; i < kinds.size(); ++i) {
    auto a = std::make_unique<event_action>();
    a->kind = static_cast<uint8_t>(kinds[i]);
    if (a->kind == ACTION_GET_URL) {
      a->target = "_self";
      a->value = kDefaultUrl;
    }
    if (a->kind == ACTION_IF || a->kind == ACTION_SET_VARIABLE) a->variable = VariableForNewAction();
    rows_.insert(rows_.begin() + at + static_cast<int>(i), a.get());
    showing_ = true;
    list_->insertItem(at + static_cast<int>(i), Label(a->kind));
    showing_ = false;
    // Appended at the end whatever the row; RebuildList then moves it to its place by following
    // rows_.
    event_->actions.push_back(std::move(a));
  }
  RebuildList();
  Select(at);
  ShowActionFields();
  if (kind == ACTION_GET_URL || kind == ACTION_GOTO_FRAME || kind == ACTION_IF || kind == ACTION_SET_VARIABLE)
    value_->setFocus();
}

void CButtonPageEvent::OnDeleteAction() {
  int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(rows_.size()) || !event_) return;
  event_action* a = rows_[row];
  // The action is about to be destroyed, and a focus change during the removal could otherwise
  // write typed text into it.
  edited_ = nullptr;
  rows_.erase(rows_.begin() + row);
  event_->actions.remove_if([a](const std::unique_ptr<event_action>& p) { return p.get() == a; });
  showing_ = true;
  delete list_->takeItem(row);
  showing_ = false;
  RebuildList();
  // Selects the row above the deleted one, or the new first row when the first was deleted; -1
  // when the list is now empty.
  Select(rows_.empty() ? -1 : std::max(row - 1, 0));
  ShowActionFields();
}

void CButtonPageEvent::OnMoveUp() {
  int row = list_->currentRow();
  if (row <= 0 || row >= static_cast<int>(rows_.size())) return;
  if (value_->isModified()) ApplyActionFields();
  std::swap(rows_[row], rows_[row - 1]);
  showing_ = true;
  // takeItem runs first, as an argument, and hands the item over without deleting it; insertItem
  // puts it back one row higher. rows_ was swapped the same way, so both stay in step.
  list_->insertItem(row - 1, list_->takeItem(row));
  showing_ = false;
  RebuildList();
  list_->setFocus();
  Select(row - 1);
  ShowActionFields();
}

void CButtonPageEvent::OnMoveDown() {
  int row = list_->currentRow();
  if (row < 0 || row + 1 >= static_cast<int>(rows_.size())) return;
  if (value_->isModified()) ApplyActionFields();
  std::swap(rows_[row], rows_[row + 1]);
  showing_ = true;
  // Once the item is taken out, the row below it moves up, so inserting at row + 1 puts the item
  // just after that neighbour.
  list_->insertItem(row + 1, list_->takeItem(row));
  showing_ = false;
  RebuildList();
  list_->setFocus();
  Select(row + 1);
  ShowActionFields();
}

bool CButtonPageEvent::eventFilter(QObject* watched, QEvent* event) {
  if (watched == value_ && event->type() == QEvent::FocusOut && value_->isModified()) ApplyActionFields();
  // The event is passed on, so the field still does its own focus handling.
  return QWizardPage::eventFilter(watched, event);
}

void CButtonPageEvent::SaveControls() {
  if (!event_) return;
  int row = hot_key_->currentIndex();
  // Stores the code kept as item data, not the row number; with no row chosen it is 0, the left
  // button.
  event_->key_code = static_cast<int16_t>(row >= 0 ? hot_key_->itemData(row).toInt() : 0);
  int state = state_->checkedId();
  if (state >= 0 && state <= 2) event_->trigger = static_cast<int16_t>(state);
  if (button_mode_ && button_) button_->wizard_done = 1;
}

// The order matters: typed text is stored first, then names are checked, and hot key and trigger
// are saved only when the check passes. Returning false keeps the wizard on this page.
bool CButtonPageEvent::validatePage() {
  if (value_->isModified()) ApplyActionFields();
  if (RefuseActionWithoutVariable()) return false;
  SaveControls();
  return true;
}

CActionSheet::CActionSheet(QWidget* parent) : QWizard(parent) {
  page_ = new CButtonPageEvent(this);
  // Has to be set before the page is first shown, because LoadControls uses it to choose the event
  // and to hide the hot key and state controls.
  page_->SetButtonMode(false);
  addPage(page_);
  setOption(QWizard::NoBackButtonOnStartPage);
}

// Runs the dialog and returns WIZARD_FINISH when it was accepted, IDCANCEL for any other way of
// closing it.
int CActionSheet::DoModal() {
  QString title = windowTitle();
  TranslateString(title);
  // Made without a caption (the timeline's): named by the program's title,
  // not left to the window system, which would name it otherwise.
  if (title.isEmpty()) title = QString::fromStdString(TranslateText(AppTitle()));
  setWindowTitle(title);
  return exec() == QDialog::Accepted ? PropertyDialogs::WIZARD_FINISH : platform::IDCANCEL;
}
