#include "mainframe/shell_dialogs.h"

#include <QColorDialog>
#include <QFileDialog>

#include "mainframe/frame_algorithms.h"
#include "platform/message_service.h"

namespace {

std::function<std::string(const std::string&)>& FolderPicker() {
  static std::function<std::string(const std::string&)> picker;
  return picker;
}

std::function<bool(uint32_t, uint32_t*)>& ColourDialog() {
  static std::function<bool(uint32_t, uint32_t*)> dialog;
  return dialog;
}

}  // namespace

int BrowseForFolder(std::string& result, const std::string& title, QWidget* owner, const std::string& /*root*/,
                    const std::string& initial) {
  if (FolderPicker()) {
    result = FolderPicker()(initial);
  } else {
    result = QFileDialog::getExistingDirectory(owner, QString::fromStdString(title), QString::fromStdString(initial))
                 .toStdString();
  }
  return result.empty() ? 0 : 1;
}

void SetFolderPickerForTests(std::function<std::string(const std::string&)> picker) {
  FolderPicker() = std::move(picker);
}

int ShowMessageOwned(QWidget* /*owner*/, const std::string& text, unsigned flags) {
  // The box service shows it over the active window of the program, which
  // is the owner while its dialog runs.
  return platform::message_service().message_box(text, MessageBoxFlags(flags));
}

bool MoreColorsDlg(QWidget* parent, uint32_t colour, uint32_t* chosen) {
  if (ColourDialog()) return ColourDialog()(colour, chosen);
  const QColor picked = QColorDialog::getColor(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF),
                                               parent);
  if (!picked.isValid()) return false;
  *chosen = static_cast<uint32_t>(picked.red()) | static_cast<uint32_t>(picked.green()) << 8 |
            static_cast<uint32_t>(picked.blue()) << 16;
  return true;
}

void SetMoreColorsDlgForTests(std::function<bool(uint32_t, uint32_t*)> dialog) {
  ColourDialog() = std::move(dialog);
}
