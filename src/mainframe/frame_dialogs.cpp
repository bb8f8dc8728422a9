/*
 * Runs the program's dialogs for the main frame and carries their settings in and out. A typical
 * method makes the dialog on the stack with owner_ as parent, fills it from the caller's data,
 * runs it, and copies the fields back only after IDOK, so that cancelling leaves the data as it
 * was. Dialogs that work on a movie directly receive the movie itself instead. The file also keeps
 * a table of dialog makers, which RunTranslateDlg registers before its own dialog is made.
 */
#include "mainframe/frame_dialogs.h"

#include <QFileDialog>

#include <algorithm>
#include <filesystem>

#include "app/translation.h"
#include "app/ui/about_dlg.h"
#include "app/ui/report_error_dlg.h"
#include "app/ui/translate_dlg.h"
#include "editor/ui/canvas_dlg.h"
#include "export/ui/export_avi_dlg.h"
#include "export/ui/export_gif_dlg.h"
#include "export/ui/export_swf_dlg.h"
#include "export/ui/play_bar_dlg.h"
#include "mainframe/lesson_dialogs.h"
#include "mainframe/main_frame.h"
#include "mainframe/movie_op_dialogs.h"
#include "objectui/ui/loading_dlgs.h"
#include "objectui/ui/shape_dlgs.h"
#include "objectui/ui/modif_dim2.h"
#include "objectui/ui/mouse_sheet.h"
#include "objectui/ui/mouse_sound_dlg.h"
#include "sound/sound_engine.h"
#include "objectui/ui/small_dlgs.h"
#include "objectui/ui/text_dlgs.h"
#include "recorder/ui/addin_sheet.h"
#include "recorder/ui/hot_key_dlg.h"
#include "res/resources.h"
#include "platform/profile.h"

namespace {

// Turns a dialog class into a plain function that the table can hold. It fits only classes that
// can be made from a parent alone; the others need a maker of their own, like those below or the
// lambdas in the table.
template <class Dialog>
QWidget* MakeDialog(QWidget* parent) {
  return new Dialog(parent);
}

QWidget* MakeMouseSheet(QWidget* parent) { return new CMouseSheet2(QStringLiteral("Mouse"), parent); }
// These only read the profile when made; nothing is written until they are
// answered.
QWidget* MakePresentationPage(QWidget* parent) {
  return new CAddinPowerPointPage(platform::app_profile(), std::string(), parent);
}
QWidget* MakeHotKeyTip(QWidget* parent) {
  return new CAddinMsgDlg(platform::app_profile(), std::string(), std::string(), nullptr, parent);
}
QWidget* MakeShowTip(QWidget* parent) { return new CAddinMsgDlg2(platform::app_profile(), nullptr, parent); }

}  // namespace

// Dialogs that need a document, a profile or a running capture are left
// out: making them hidden would touch the user's data.
void RegisterProgramDialogResources() {
  // Static, so the entries outlive the call. Several rows carry the number 0, so the number alone
  // does not identify a dialog; the names are all different and must stay so to tell the rows
  // apart.
  static const DialogResource kDialogs[] = {
      {100, "about", &MakeDialog<CAboutDlg>},
      {340, "report-error", &MakeDialog<CReportErrorDlg>},
      {329, "loading-set", &MakeDialog<CLoadingSetDlg>},
      {0, "loading-bar", &MakeDialog<CLoadingBarDlg>},
      {0, "line", &MakeDialog<CLineDlg>},
      {0, "rectangle", &MakeDialog<CRectDlg>},
      {0, "ellipse", &MakeDialog<CEllipsDlg>},
      {413, "frame-label", &MakeDialog<CFrameLabelDlg>},
      {0, "paste-text", &MakeDialog<CPasteTextDlg>},
      {409, "console", &MakeDialog<CCmdDialog>},
      {0, "text", &MakeDialog<CTextDlg>},
      {0, "edit", &MakeDialog<CEditDlg>},
      {144, "hot-key", &MakeDialog<HotKeyDlg>},
      {238, "mouse-sound", &MakeDialog<CMouseSoundDlg>},
      {0, "mouse-sheet", &MakeMouseSheet},
      {464, "pointers", &MakeDialog<CMousePage0>},
      {465, "mouse-sounds", &MakeDialog<CMousePage1>},
      {466, "mouse-page", &MakeDialog<CMousePage2>},
      {339, "merge-movie", &MakeDialog<CMergaDlg>},
      {400, "movie-size", [](QWidget* parent) -> QWidget* { return new CScaleDlg(nullptr, parent); }},
      {293, "move-to-time", [](QWidget* parent) -> QWidget* { return new CMoveToTimeDlg(nullptr, 0, 1000, parent); }},
      {450, "presentation-page", &MakePresentationPage},
      {451, "presentation-tip", &MakeHotKeyTip},
      {452, "presentation-show-tip", &MakeShowTip},
      {421, "lessons", &MakeDialog<CEduDlg3>},
  };
  for (const DialogResource& d : kDialogs) RegisterDialogResource(d);
}

// `path` is written only on OK. `review` is handed to the dialog as a callback and may therefore
// run while the dialog is still open.
int ProgramDialogs::RunLessonsDlg(const std::string& sub_folder, std::string& path,
                                  const std::function<void()>& review) {
  CEduDlg3 dlg(owner_);
  dlg.sub_folder = sub_folder;
  dlg.review = review;
  if (dlg.DoModal() != platform::IDOK) return platform::IDCANCEL;
  path = dlg.chosen_path;
  return platform::IDOK;
}

int ProgramDialogs::RunGroupNameDlg(const GroupLibrary& library, std::string& name) {
  CEduDlg4 dlg(library, owner_);
  // `name` goes both ways: it is the dialog's starting text and, after OK, the result.
  dlg.name = name;
  if (dlg.DoModal() != platform::IDOK) return platform::IDCANCEL;
  name = dlg.name;
  return platform::IDOK;
}

int ProgramDialogs::RunGroupLibraryDlg(GroupLibrary& library, group_object*& chosen) {
  CEduDlg5 dlg(library, owner_);
  // Cleared before the dialog runs, so after a cancel the caller finds null rather than an old
  // choice.
  chosen = nullptr;
  if (dlg.DoModal() != platform::IDOK) return platform::IDCANCEL;
  chosen = dlg.chosen;
  return platform::IDOK;
}

void ProgramDialogs::RunCanvasDlg() {
  CCanvasDlg dlg(owner_);
  dlg.exec();
}

bool ProgramDialogs::RunTranslateDlg() {
  // Runs on every call, so RegisterDialogResource gets the same entries again each time this
  // dialog is opened.
  RegisterProgramDialogResources();
  CTranslateDlg dlg(owner_);
  dlg.exec();
  return true;
}

namespace {

// Folder and last extension are dropped: "work/demo.v2.swf" gives "demo.v2", and an empty path
// gives an empty name.
std::string ProjectNameOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

}  // namespace

// A profile set in profile_ takes precedence; without one the program's own profile is used. The
// split and export dialogs get theirs through here.
platform::Profile& ProgramDialogs::profile() const { return profile_ ? *profile_ : platform::app_profile(); }

// The dialog gets the addresses of the movie and the remover, not copies, so both must live until
// DoModal returns.
int ProgramDialogs::RunMouseSoundDlg(vistrel& movie, ObjectRemover& remover) {
  CMouseSoundDlg dlg(owner_);
  dlg.SetMovie(&movie);
  dlg.SetObjectRemover(&remover);
  return dlg.DoModal();
}

int ProgramDialogs::RunMouseSheet(vistrel& movie, ObjectRemover& remover) {
  // Play hands the file to the sound engine and returns at once.
  auto play = [](const std::filesystem::path& file) { snd_play_sound(file.c_str(), 1.0f, 0.0f, 0.0f, nullptr); };
  // The leading :: picks the free function; without it the name would find this method, which
  // takes different arguments. The sheet's yes or no is turned into IDOK or IDCANCEL to match the
  // other methods.
  return ::RunMouseSheet(owner_, movie, remover, play) ? platform::IDOK : platform::IDCANCEL;
}

bool ProgramDialogs::RunAboutDlg() {
  CAboutDlg dlg(owner_);
  dlg.DoModal();
  return true;
}

int ProgramDialogs::RunLoadingSetDlg(LoadingSetData& data) {
  CLoadingSetDlg dlg(owner_);
  // Limited while still unsigned, because a value above the int32_t range could turn negative in
  // the cast. A stored width of 5000 opens as 1000; the caller's own value changes only after OK.
  dlg.data.border_width = static_cast<int32_t>(std::min<uint32_t>(data.border_width, 1000));
  // Keeps the low three bytes, so 0xFF112233 is shown as 0x112233, and after OK the top byte is
  // gone from the caller's data too.
  dlg.data.fill_colour = data.fill_colour & 0xFFFFFF;
  dlg.data.border_colour = data.border_colour & 0xFFFFFF;
  dlg.data.alpha = data.alpha != 0;
  dlg.data.percent = static_cast<int32_t>(std::min<uint32_t>(data.percent, 1000));
  if (dlg.DoModal() != platform::IDOK) return platform::IDCANCEL;
  data.border_width = static_cast<uint32_t>(dlg.data.border_width);
  data.fill_colour = dlg.data.fill_colour;
  data.border_colour = dlg.data.border_colour;
  // Any non-zero alpha was shown as ticked, so after OK a stored 7 comes back as 1.
  data.alpha = dlg.data.alpha ? 1 : 0;
  data.percent = static_cast<uint32_t>(dlg.data.percent);
  return platform::IDOK;
}

int ProgramDialogs::RunMoveToTimeDlg(MoveToTimeData& data) {
  // Offset and duration, both in milliseconds, are passed as starting values and replaced together
  // after OK; the movie goes along as the dialog's context and is not replaced.
  CMoveToTimeDlg dlg(data.movie, data.offset_ms, data.duration_ms, owner_);
  if (dlg.DoModal() != platform::IDOK) return platform::IDCANCEL;
  data.offset_ms = dlg.start;
  data.duration_ms = dlg.duration;
  return platform::IDOK;
}

int ProgramDialogs::RunCanvasSizeDlg(vistrel& movie) {
  CCanvasSizeDlg dlg(movie, owner_);
  // OK that leaves the canvas as it was changes nothing to save.
  return dlg.DoModal() == platform::IDOK && dlg.changed ? platform::IDOK : platform::IDCANCEL;
}

// `movie` is passed to the dialog only; the new size and the smooth choice return in `data`, and
// applying them is left to the caller.
int ProgramDialogs::RunScaleDlg(ScaleData& data, const vistrel* movie) {
  CScaleDlg dlg(movie, owner_);
  if (dlg.DoModal() != platform::IDOK) return platform::IDCANCEL;
  data.width = dlg.width;
  data.height = dlg.height;
  data.smooth = dlg.smooth;
  return platform::IDOK;
}

int ProgramDialogs::RunSplitDlg(SplitData& data) {
  CSplitDlg dlg(profile(), owner_);
  if (dlg.DoModal() != platform::IDOK) return platform::IDCANCEL;
  data.which_part = dlg.which_part;
  data.disposal = dlg.disposal;
  data.path = dlg.path;
  return platform::IDOK;
}

int ProgramDialogs::RunMergeDlg(MergeData& data) {
  CMergaDlg dlg(owner_);
  if (dlg.DoModal() != platform::IDOK) return platform::IDCANCEL;
  data.file = dlg.file;
  data.insert_at = dlg.insert_at;
  // Asked of the dialog through a method after it has closed, which works because the dialog
  // object lives to the end of this function.
  data.alignment = dlg.alignment();
  return platform::IDOK;
}

int ProgramDialogs::RunDocPropertiesDlg(vistrel& movie) {
  CGrapDlg dlg(owner_, &movie);
  return dlg.DoModal();
}

// Returns the chosen path, or an empty string when the dialog is cancelled; no file is written
// here.
std::string ProgramDialogs::RunScreenShotDlg() {
  // The filter's "name|pattern|" pairs as the file dialog takes them.
  const std::string filter = TranslateText("Windows bmp file (*.bmp)|*.bmp|All (*.*)|*.*||");
  QStringList names;
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  // Takes the parts in pairs. The untranslated text splits into six, of which the last two are
  // empty because of the closing "||", and the isEmpty test skips that pair. Qt separates patterns
  // with spaces, so "*.a;*.b" becomes "*.a *.b".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    if (!parts[i].isEmpty()) names << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(';', ' ') + ')';
  QFileDialog dialog(owner_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Added when the typed name has no extension, even if the filter for all files is selected.
  dialog.setDefaultSuffix(QStringLiteral("bmp"));
  dialog.setNameFilters(names);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

void ProgramDialogs::RunConsoleDlg() {
  CCmdDialog dlg(owner_);
  dlg.DoModal();
}

int ProgramDialogs::RunExportSwfDlg(ExportSwfDlgData& data, const vistrel* movie) {
  ExportSwfDlg dlg(profile(), movie, owner_);
  dlg.data = data;
  // The name is derived anew from the path at each run and is not part of `data`, so it is not
  // handed back.
  dlg.project_name = ProjectNameOf(data.path);
  const int result = dlg.DoModal();
  // The whole struct is replaced at once; any result other than IDOK leaves the caller's copy
  // alone.
  if (result == platform::IDOK) data = dlg.data;
  return result;
}

int ProgramDialogs::RunExportGifDlg(ExportGifDlgData& data) {
  CExportGifDlg dlg(profile(), owner_);
  dlg.data = data;
  dlg.project_name = ProjectNameOf(data.path);
  const int result = dlg.DoModal();
  if (result == platform::IDOK) data = dlg.data;
  return result;
}

int ProgramDialogs::RunExportAviDlg(ExportAviDlgData& data) {
  ExportAviDlg dlg(profile(), owner_);
  dlg.data = data;
  dlg.project_name = ProjectNameOf(data.path);
  // Gives null when the owner is not the main frame; the callback below then does nothing, and the
  // export dialog works without the waiting message.
  auto* frame = dynamic_cast<CMainFrame*>(owner_);
  // Captures the frame pointer by value. The dialog calls it with true to show the message and
  // false to close it, so the two calls must come in pairs.
  dlg.waiting_window = [frame](bool on) {
    if (!frame) return;
    if (on)
      frame->ShowMessageDlg(QString::fromStdString(
          TranslateText("Waiting for initializtion of AVI export dialog...")));
    else
      frame->CloseMessageDlg();
  };
  const int result = dlg.DoModal();
  if (result == platform::IDOK) data = dlg.data;
  return result;
}

int ProgramDialogs::RunPlayBarDlg(PlayBarData& data, void (*preview)(int kind, bool chosen, void* context),
                                  void* context) {
  CPlayBarDlg dlg(owner_);
  dlg.style = data.kind;
  dlg.bar_option = static_cast<int>(data.on_top);
  dlg.percentage = static_cast<int>(data.preload_percent);
  // Joins the plain function pointer and its context into one callable. Without a preview function
  // the member stays unset instead of wrapping a null pointer. `context` is passed through unread
  // and must stay valid while the dialog runs.
  if (preview) dlg.preview = [preview, context](int kind, bool chosen) { preview(kind, chosen, context); };
  const int result = dlg.DoModal();
  // The three settings are stored together or not at all; previews shown while the dialog was open
  // do not change `data`.
  if (result == platform::IDOK) {
    data.kind = dlg.style;
    data.on_top = static_cast<uint32_t>(dlg.bar_option);
    data.preload_percent = static_cast<uint32_t>(dlg.percentage);
  }
  return result;
}

void ProgramDialogs::RunModifDimDlg() {
  CModifDim2 dlg(owner_);
  dlg.DoModal();
}
