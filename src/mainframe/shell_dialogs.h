#pragma once
// Small shell dialogs the new-project wizard and "Save as..." share: the
// folder picker and the owned message box. (Colours are picked in the
// program's own "Colors" dialog, objectui/ui/more_colors_dlg.h.)
#include <functional>
#include <string>

class QWidget;

// The folder picker: 1 with the chosen folder in `result`; 0 (and an empty
// result) when cancelled. `root` limits nothing here; `initial` is shown
// selected.
int BrowseForFolder(std::string& result, const std::string& title, QWidget* owner, const std::string& root,
                    const std::string& initial);
// Tests answer in the picker's place (an empty function restores it); the
// answer is the chosen folder, empty for Cancel.
void SetFolderPickerForTests(std::function<std::string(const std::string& initial)> picker);

// A message box with the product name as caption, a warning icon unless the
// flags ask for information; returns the button's IDOK, IDYES, ...
int ShowMessageOwned(QWidget* owner, const std::string& text, unsigned flags);
