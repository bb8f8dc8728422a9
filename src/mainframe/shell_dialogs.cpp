#include "mainframe/shell_dialogs.h"

#include <QFileDialog>

#include "mainframe/frame_algorithms.h"
#include "platform/message_service.h"

namespace {

std::function<std::string(const std::string&)>& FolderPicker() {
  static std::function<std::string(const std::string&)> picker;
  return picker;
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
