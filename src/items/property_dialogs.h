#pragma once
// How an object asks for its property dialog. The dialogs live in the user
// interface, which installs a service; core code names the dialog and hands
// over the values it exchanges. Without a service, or for a dialog that does
// not exist yet, run() reports NO_DIALOG and the object stays unchanged.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "items/font_record.h"
#include "platform/message_service.h"

// The values a dialog is preset with and returns, by field name.
using DialogValue = std::variant<int64_t, std::string>;
using DialogFields = std::map<std::string, DialogValue, std::less<>>;

int64_t dialog_int(const DialogFields& fields, std::string_view name, int64_t def = 0);
std::string dialog_text(const DialogFields& fields, std::string_view name);

class button_object;

// CButtonSheet: the button wizard edits a clone of the button in place; the
// caller takes the values over from it after Finish.
struct ButtonDlgData {
  button_object* button = nullptr;
  int start_page = 0;
};

// Colours are COLORREFs (0x00BBGGRR), as the objects' colour words split
// into colour_value and colour_alpha.

// CEditDlg ("Text Field Properties"); the switches are 0 or 1.
struct TextFieldDlgData {
  uint32_t text_colour = 0, fill_colour = 0;
  int32_t password = 0, no_border = 0, word_wrap = 0, read_only = 0, multi_line = 0;
  std::string variable_name;
  std::string text;
  LogFont font;
  int32_t alignment = 0;
};

// CDimPropDlg ("Note Properties").
struct NoteDlgData {
  uint32_t text_colour = 0;
  std::string text;
  int32_t shape = 0;  // 0 rectangle callout, 1 rounded callout
  LogFont font;
  int32_t alignment = 0;
};

class PropertyDialogs {
 public:
  virtual ~PropertyDialogs() = default;
  // Runs the modal dialog `dialog` ("CRectDlg", "CLineDlg", ...) over fields;
  // returns platform::IDOK, platform::IDCANCEL or NO_DIALOG.
  virtual int run(std::string_view dialog, DialogFields& fields, platform::WindowHandle parent) = 0;
  static constexpr int NO_DIALOG = 0;
  // What the button wizard returns when the author finished it.
  static constexpr int WIZARD_FINISH = 0x3025;
  // The button wizard over its struct: WIZARD_FINISH or platform::IDCANCEL.
  // A service without it leaves it to this class, which logs that the
  // dialog is not there yet and returns NO_DIALOG.
  virtual int RunButtonSheet(ButtonDlgData& data, platform::WindowHandle parent);
  // The text field's and the note's dialogs over their structs: IDOK or
  // IDCANCEL; NO_DIALOG (logged) from a service without them.
  virtual int RunTextFieldDlg(TextFieldDlgData& data, platform::WindowHandle parent);
  virtual int RunNoteDlg(NoteDlgData& data, platform::WindowHandle parent);
};

// Installs the service; null removes it. Returns the previous one.
PropertyDialogs* set_property_dialogs(PropertyDialogs* dialogs);
// The installed service; without one, a service that has no dialog at all.
PropertyDialogs& property_dialogs();
// Runs a dialog through the installed service; without one, or when the
// service has no such dialog, logs that the dialog is not there yet and
// returns NO_DIALOG.
int run_property_dialog(std::string_view dialog, DialogFields& fields, platform::WindowHandle parent);
