#pragma once
// Small shell dialogs the new-project wizard, "Save as..." and the colour
// choices share: the folder picker, the owned message box and the "Colors"
// dialog.
#include <cstdint>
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

// The "Colors" dialog: true with the chosen COLORREF (0x00BBGGRR) in
// `chosen`. A QColorDialog until the program's own colour dialog takes its
// place.
bool MoreColorsDlg(QWidget* parent, uint32_t colour, uint32_t* chosen);
// Tests answer in the dialog's place (an empty function restores it).
void SetMoreColorsDlgForTests(std::function<bool(uint32_t colour, uint32_t* chosen)> dialog);
