/*
 * Checks output paths, runs the file dialogs and applies palette choices for the export dialogs.
 * The save and open calls both end in BrowseFile, which turns a "|"-separated filter into Qt's
 * form. Messages and filters are translated before they are taken apart, so a translation has to
 * keep the "%s" and the "|" separators.
 */
#include "export/ui/export_dialog_util.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>

#include "app/special_folder.h"
#include "app/translation.h"
#include "export/export_options.h"
#include "export/ui/color_table_dlg.h"
#include "platform/app_folder.h"
#include "platform/message_service.h"
#include "platform/profile.h"

namespace {

// Fills the one "%s" of a translated text; anything else stays as written.
std::string WithPath(const std::string& format, const std::string& path) {
  // The path goes in as plain text and not through a printf call, so a "%" in a file name isn't
  // read as another placeholder.
  std::string text = format;
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, path);
  return text;
}

}  // namespace

bool ConfirmOutputFile(QLineEdit* path_field) {
  const std::string path = path_field->text().toStdString();
  // Only a new file, or Yes to overwriting, returns true; the other cases break out to the shared
  // code that moves the focus to the path.
  switch (CheckOutputFile(path)) {
    case OutputFile::kNew: return true;
    case OutputFile::kExists:
      if (platform::show_message(WithPath(TranslateText("%s file already exist,overwrite it(Yes/No)?"), path),
                                 platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES)
        return true;
      break;
    case OutputFile::kBad:
      platform::show_message(WithPath(TranslateText("Bad file name :%s"), path), platform::MB_OK | platform::MB_ICONWARNING);
      break;
  }
  path_field->setFocus();
  return false;
}

QString BrowseStartFolder(const platform::Profile& profile, const std::string& project_name) {
  const std::string documents = GetSpecialFolder(kCsidlPersonal, false).string();
  std::string folder = profile.get_string("application", "default_project_dir", documents);
  if (!project_name.empty()) folder += "/" + project_name;
  return QString::fromStdString(folder);
}

namespace {

QString BrowseFile(QWidget* owner, const QString& start, const std::string& filter, const QString& extension,
                   bool save) {
  // "GIF (*.gif)|*.gif|All Files (*.*)|*.*||" gives four parts: the empty ones after the closing
  // "||" are skipped.
  const QStringList parts = QString::fromStdString(TranslateText(filter)).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList filters;
  // Parts come in pairs of name and pattern. Only the name is kept, since Qt reads the pattern
  // from its parentheses: the example becomes "GIF (*.gif);;All Files (*)". A last part without a
  // partner is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    // As a wildcard "*.*" needs a dot in the name; "*" also shows files without an extension.
    name.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
    filters << name;
  }
  QFileDialog dialog(owner, QString(), start, filters.join(QStringLiteral(";;")));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving must accept a name that doesn't exist yet, so only opening asks for an existing file.
  if (!save) dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(extension);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

QString BrowseSaveFile(QWidget* owner, const QString& start, const std::string& filter, const QString& extension) {
  return BrowseFile(owner, start, filter, extension, true);
}

QString BrowseOpenFile(QWidget* owner, const QString& start, const std::string& filter, const QString& extension) {
  return BrowseFile(owner, start, filter, extension, false);
}

void FillPaletteList(QComboBox* list) {
  list->clear();
  // The item's position is the palette index that the dialogs keep and pass to ApplyPaletteChoice,
  // so the order must not change here.
  for (int i = 0; i < kPaletteChoices; ++i) list->addItem(QString::fromStdString(TranslateText(PaletteChoiceText(i))));
}

void ApplyPaletteChoice(QWidget* owner, platform::Profile& profile, const char* profile_key, int index) {
  const std::filesystem::path folder = platform::GetAppFolder();
  if (index < 0 || folder.empty()) return;
  // Stored before the custom case returns, so that choice is remembered even if the editor is
  // cancelled.
  profile.write_int("config", profile_key, index);
  if (index == kCustomPaletteChoice) {
    CColorTableDlg editor(owner);
    editor.DoModal();
    return;
  }
  SelectPaletteChoice(index, folder);
}
