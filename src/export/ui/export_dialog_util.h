#pragma once
// What the export dialogs share: the output-file question on OK, the
// Browse button's save dialog and the palette list.
#include <QString>

#include <string>

class QComboBox;
class QLineEdit;
class QWidget;
namespace platform {
class Profile;
}

// The OK check of an output path: an existing file asks "%s file already
// exist,overwrite it(Yes/No)?" (No: false); a path no file can be made at
// says "Bad file name :%s" (false). The file is never emptied or deleted
// here. On false the path field gets the focus.
bool ConfirmOutputFile(QLineEdit* path_field);

// The folder the Browse dialogs start in: "default_project_dir" of
// "application" (the documents folder by default) and the project's name.
QString BrowseStartFolder(const platform::Profile& profile, const std::string& project_name);

// A save-file dialog; the filter is in the language files' "Name|*.x|...||"
// form. Empty when cancelled.
QString BrowseSaveFile(QWidget* owner, const QString& start, const std::string& filter, const QString& extension);
// The same for an existing file to open.
QString BrowseOpenFile(QWidget* owner, const QString& start, const std::string& filter, const QString& extension);

// Fills a combo box with the eight palette choices, translated.
void FillPaletteList(QComboBox* list);
// The palette choice the user made: writes it under `profile_key` of
// "config" and makes it current ("Custom..." opens the colour-table editor).
void ApplyPaletteChoice(QWidget* owner, platform::Profile& profile, const char* profile_key, int index);
