/*
 * Collects the paths, caption and playback options for a conversion and carries it out on OK. The
 * public members hold the state and the controls mirror it: SaveControls copies controls to
 * members, ShowMembers copies back. A handler that changes a member therefore saves first and
 * shows afterwards, or text typed in the other fields would be lost. OK passes through accept to
 * OnOk, which alone decides whether the dialog may close.
 */
#include "export/ui/swf2exe.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include <filesystem>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "export/ui/export_dialog_util.h"
#include "export/ui/ok_cancel.h"
#include "platform/message_service.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

// The profile is kept by reference and must outlive the dialog.
CSwf2exe::CSwf2exe(platform::Profile& profile, QWidget* parent) : QDialog(parent), profile_(profile) {
  setObjectName(QStringLiteral("411"));
  setWindowTitle(QStringLiteral("Convert SWF to EXE"));
  auto check = [this](const char* id, const char* text) {
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    box->setObjectName(QLatin1String(id));
    return box;
  };
  auto edit = [this](const char* id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(id));
    e->setMinimumWidth(280);
    return e;
  };
  auto* input = new QGroupBox(QStringLiteral("Input"), this);
  swf_ = edit("1005");
  // The helper made the edit a child of the dialog; it moves into the group box whose layout will
  // place it.
  swf_->setParent(input);
  auto* browse_swf = new QPushButton(QStringLiteral("Browse..."), input);
  browse_swf->setObjectName(QStringLiteral("1076"));
  caption_ = edit("1007");
  caption_->setParent(input);
  auto* gi = new QGridLayout(input);
  gi->addWidget(new QLabel(QStringLiteral("SWF file:"), input), 0, 0);
  gi->addWidget(swf_, 0, 1);
  gi->addWidget(browse_swf, 0, 2);
  gi->addWidget(new QLabel(QStringLiteral("Caption:"), input), 1, 0);
  gi->addWidget(caption_, 1, 1, 1, 2);

  full_screen_ = check("1149", "Play the movie on full screen");
  show_menu_ = check("1158", "Show menu");
  play_ = check("1159", "Play movie automatically");
  loop_ = check("1160", "Loop movie");
  hundred_ = check("1163", "100%");

  auto* output = new QGroupBox(QStringLiteral("Output"), this);
  exe_ = edit("1223");
  exe_->setParent(output);
  auto* browse_exe = new QPushButton(QStringLiteral("Browse..."), output);
  browse_exe->setObjectName(QStringLiteral("1043"));
  auto* go = new QGridLayout(output);
  go->addWidget(new QLabel(QStringLiteral("EXE file:"), output), 0, 0);
  go->addWidget(exe_, 0, 1);
  go->addWidget(browse_exe, 0, 2);

  auto* buttons = MakeExportOkCancel(this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(input);
  for (QCheckBox* box : {full_screen_, show_menu_, play_, loop_, hundred_}) layout->addWidget(box);
  layout->addWidget(output);
  layout->addWidget(buttons);

  connect(browse_swf, &QPushButton::clicked, this, &CSwf2exe::OnBrowseSwf);
  connect(browse_exe, &QPushButton::clicked, this, &CSwf2exe::OnBrowseExe);
  // textChanged also fires for setText, so a caption set from code is limited as well as a typed
  // one.
  connect(caption_, &QLineEdit::textChanged, this, &CSwf2exe::LimitCaption);
  // Goes to the override and not to QDialog::accept, so a failed check keeps the dialog open.
  connect(buttons, &QDialogButtonBox::accepted, this, &CSwf2exe::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // This is only the default: a caller may replace it after construction, and with an empty
  // function nothing is started.
  run = &CSwf2exe::RunConverted;
}

// The options are loaded from the profile on each call, while paths and caption set by the caller
// beforehand are kept and shown.
int CSwf2exe::DoModal() {
  LoadControls();
  return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void CSwf2exe::LoadControls() {
  TranslateWindow(this);
  LoadSwf2ExeProfile(profile_, &options);
  ShowMembers();
}

// Setting an overlong caption triggers LimitCaption, which shortens the text in the control; the
// member follows at the next SaveControls.
void CSwf2exe::ShowMembers() {
  full_screen_->setChecked(options.full_screen != 0);
  show_menu_->setChecked(options.show_menu != 0);
  play_->setChecked(options.play != 0);
  loop_->setChecked(options.loop != 0);
  hundred_->setChecked(options.hundred_percent != 0);
  swf_->setText(QString::fromStdString(swf_path));
  caption_->setText(QString::fromStdString(caption));
  exe_->setText(QString::fromStdString(exe_path));
}

void CSwf2exe::SaveControls() {
  options.full_screen = full_screen_->isChecked() ? 1 : 0;
  options.show_menu = show_menu_->isChecked() ? 1 : 0;
  options.play = play_->isChecked() ? 1 : 0;
  options.loop = loop_->isChecked() ? 1 : 0;
  options.hundred_percent = hundred_->isChecked() ? 1 : 0;
  swf_path = swf_->text().toStdString();
  caption = LimitExeCaption(caption_->text().toStdString());
  exe_path = exe_->text().toStdString();
}

// The record has room for 253 caption bytes: longer text is cut at the
// last whole character as it is typed or pasted.
void CSwf2exe::LimitCaption() {
  const std::string text = caption_->text().toStdString();
  // The limit counts UTF-8 bytes, not characters: 127 letters of two bytes each make 254 bytes and
  // are cut to 126 letters, 252 bytes.
  if (text.size() <= kMaxExeCaptionBytes) return;
  // setText moves the cursor to the end, so its place is noted first and put back below.
  const int cursor = caption_->cursorPosition();
  const QString cut = QString::fromStdString(LimitExeCaption(text));
  // Keeps the setText below from calling this slot again.
  QSignalBlocker block(caption_);
  caption_->setText(cut);
  // The old position may lie beyond the shortened text, so it is held to the new length.
  caption_->setCursorPosition(std::min<int>(cursor, static_cast<int>(cut.size())));
}

void CSwf2exe::OnBrowseSwf() {
  // Takes over what was typed, so the dialog opens at the current path and ShowMembers does not
  // bring back older text.
  SaveControls();
  const QString chosen = BrowseOpenFile(this, QString::fromStdString(swf_path),
                                        "Flash movie (*.swf)|*.swf|All (*.*)|*.*||", QStringLiteral("swf"));
  // An empty result means nothing was chosen; the members then stay as they are.
  if (!chosen.isEmpty()) SwfChosen(chosen.toStdString());
}

// Replaces the EXE path and caption even if the user had typed their own. "/m/intro.swf" gives
// "/m/intro.exe" and the caption "intro.swf", extension included.
void CSwf2exe::SwfChosen(const std::string& path) {
  swf_path = path;
  // The movie's extension gives way to "exe" ("intro.swf" -> "intro.exe");
  // a name without one gets it added rather than losing letters.
  exe_path = fs::path(path).replace_extension(".exe").string();
  caption = LimitExeCaption(fs::path(path).filename().string());
  ShowMembers();
}

void CSwf2exe::OnBrowseExe() {
  SaveControls();
  const QString chosen = BrowseSaveFile(this, QString::fromStdString(exe_path),
                                        "Executable file (*.exe)|*.exe|All (*.*)|*.*||", QStringLiteral("exe"));
  if (chosen.isEmpty()) return;
  exe_path = chosen.toStdString();
  ShowMembers();
}

// Both paths must be filled in, the SWF being checked first; the first empty field gets the focus
// and nothing is stored or converted.
bool CSwf2exe::OnOk() {
  SaveControls();
  if (swf_path.empty()) {
    swf_->setFocus();
    return false;
  }
  if (exe_path.empty()) {
    exe_->setFocus();
    return false;
  }
  // Stored before the conversion, so the chosen options are remembered even when it fails.
  SaveSwf2ExeProfile(profile_, options);
  // The program file named is written over whatever is there (the new one
  // is made beside it and takes its place when complete).
  if (!ConvertSwfToExe(swf_path, exe_path, caption, options, player)) {
    exe_->setFocus();
    return false;
  }
  if (platform::show_message(TranslateText("Run this executable file? (Yes/No)"),
                             platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES &&
      run)
    run(exe_path);
  return true;
}

// The commands are tried in order, and one that is found but fails to start gives way to the next.
void CSwf2exe::RunConverted(const std::string& exe) {
  // A Windows program runs here only under wine, started directly with the
  // path as its argument; without wine the folder is shown instead.
  // Debian's wine64 alone installs no command on the search path.
  for (const char* name : {"wine", "wine64", "/usr/lib/wine/wine64"}) {
    // A name with a leading slash is tested on disk as it stands; the others are looked up on the
    // search path.
    const QString wine = name[0] == '/' ? (fs::exists(name) ? QString::fromLatin1(name) : QString())
                                        : QStandardPaths::findExecutable(QLatin1String(name));
    // Started detached, the program keeps running after this one ends.
    if (!wine.isEmpty() && QProcess::startDetached(wine, {QString::fromStdString(exe)})) return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(fs::path(exe).parent_path().string())));
}

void CSwf2exe::accept() {
  if (OnOk()) QDialog::accept();
}
