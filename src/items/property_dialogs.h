#pragma once
// How an object asks for its property dialog. The dialogs live in the user
// interface, which installs a service; core code fills the plain struct of
// values the dialog exchanges, runs it and reads the struct back on OK.
// Without a service, or for a dialog that does not exist yet, the run
// reports NO_DIALOG and the object stays unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "items/font_record.h"
#include "platform/message_service.h"

class button_object;
class image_cache_entry;
class timeline_object;

// Colours are COLORREFs (0x00BBGGRR) and alphas bytes, as the objects'
// colour words split into colour_value and colour_alpha.

// The style of a shape: what the rectangle, line and ellipse dialogs share.
struct ShapeDlgData {
  uint32_t fill_colour = 0, line_colour = 0;
  uint8_t fill_alpha = 255, line_alpha = 255;
  int32_t line_width = 1;
};

// CRectDlg.
struct RectDlgData : ShapeDlgData {
  int32_t corner_kind = 0;  // 0 square, 1 rounded
};

// CLineDlg.
struct LineDlgData : ShapeDlgData {
  int32_t line_type = 0;  // 0 plain, 1 arrow at the first point, 2 arrows at both ends
};

// CEllipsDlg.
struct EllipsDlgData : ShapeDlgData {};

// CLoadingBarDlg: colours without alpha.
struct LoadingBarDlgData {
  int32_t line_width = 1;
  uint32_t fill_colour = 0, line_colour = 0;
  int32_t bar_border_width = 1;
  uint32_t bar_fill_colour = 0, bar_border_colour = 0;
};

// CLoadingSetDlg ("Loading screen"): the movie's loading-screen settings,
// colours without alpha.
struct LoadingSetDlgData {
  int32_t border_width = 1;
  uint32_t fill_colour = 0xFFFFFF, border_colour = 0;
  bool alpha = false;
  int32_t percent = 0;  // 1-100 after OK
};

// CSoundDlg: import, record and play a sound.
struct SoundDlgData {
  bool has_file = false;
  std::string file_name;   // the chosen file, when has_file
  std::string other_file;  // the file text used when has_file is clear
  bool sync = false;       // stream the sound with the frames
  // The sound being edited (it never counts as the movie's other
  // synchronised sound); null for none.
  const timeline_object* object = nullptr;
};

// CButtonSheet: the button wizard edits a clone of the button in place; the
// caller takes the values over from it after Finish.
struct ButtonDlgData {
  button_object* button = nullptr;
  int start_page = 0;
};

// CImageDlg: the path is preset; on OK it is the chosen path and entry is
// the cache entry found or loaded for it.
struct ImageDlgData {
  std::string path;
  image_cache_entry* entry = nullptr;
};

// CTextDlg ("Text Box Properties").
struct TextDlgData {
  uint32_t text_colour = 0;
  std::string text;
  LogFont font;
  int32_t alignment = 0;  // 0 left, 1 centre, 2 right
};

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

// CNote2Dlg ("Colorful Note Properties").
struct ColorfulNoteDlgData {
  std::vector<uint8_t> rich_text;  // RTF bytes
  std::string style_name;          // the .dim file of the note style
  int32_t arrow = 0;               // 0/1
};

class PropertyDialogs {
 public:
  static constexpr int NO_DIALOG = 0;
  // What the button wizard returns when the author finished it.
  static constexpr int WIZARD_FINISH = 0x3025;

  virtual ~PropertyDialogs() = default;
  // Each runs its modal dialog over data and returns platform::IDOK or
  // platform::IDCANCEL (the button wizard WIZARD_FINISH or IDCANCEL). A
  // service that lacks a dialog leaves it to this class, which logs that the
  // dialog is not there yet and returns NO_DIALOG.
  virtual int RunRectDlg(RectDlgData& data, platform::WindowHandle parent);
  virtual int RunLineDlg(LineDlgData& data, platform::WindowHandle parent);
  virtual int RunEllipsDlg(EllipsDlgData& data, platform::WindowHandle parent);
  virtual int RunLoadingBarDlg(LoadingBarDlgData& data, platform::WindowHandle parent);
  virtual int RunSoundDlg(SoundDlgData& data, platform::WindowHandle parent);
  virtual int RunButtonSheet(ButtonDlgData& data, platform::WindowHandle parent);
  virtual int RunImageDlg(ImageDlgData& data, platform::WindowHandle parent);
  virtual int RunTextDlg(TextDlgData& data, platform::WindowHandle parent);
  virtual int RunTextFieldDlg(TextFieldDlgData& data, platform::WindowHandle parent);
  virtual int RunNoteDlg(NoteDlgData& data, platform::WindowHandle parent);
  virtual int RunColorfulNoteDlg(ColorfulNoteDlgData& data, platform::WindowHandle parent);
};

// Installs the service; null removes it. Returns the previous one.
PropertyDialogs* set_property_dialogs(PropertyDialogs* dialogs);
// The installed service; without one, a service that has no dialog at all.
PropertyDialogs& property_dialogs();
