// The project file commands and the roads by which a file reaches the
// program.
#include "mainframe/main_frame.h"
#include "platform/message_service.h"

void CMainFrame::OpenProjectFile(const std::string& path) {
  if (path.empty()) return;
  // Project windows come later; until then the request is only recorded.
  platform::log_line("Open \"" + path + "\": project windows are not available in this build");
}
