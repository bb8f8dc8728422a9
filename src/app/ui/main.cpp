#include <malloc.h>

#include <QApplication>
#include <QMainWindow>

#include "app/message_log.h"
#include "platform/profile.h"
#include "platform/ui/qt_message_service.h"

int main(int argc, char** argv) {
  // Recorded frames are blocks of several MB, allocated and freed at the
  // capture rate; glibc would hand each back to the kernel and fault it in
  // again on the next frame.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  platform::set_product_name(ORV_PRODUCT_NAME);
  InstallMessageLogSink();
  QApplication app(argc, argv);
  QApplication::setApplicationName(ORV_PRODUCT_NAME);
  QApplication::setOrganizationName("Belmaric");
  // Core code on any thread reaches the user through this service.
  platform::QtMessageService messages;
  platform::Profile& profile = platform::app_profile();
  profile.write_string("application", "version", ORV_VERSION_TEXT);
  QMainWindow window;
  window.setWindowTitle(ORV_PRODUCT_NAME);
  window.resize(1024, 700);
  window.show();
  const int result = app.exec();
  SaveMessageLog(MessageLogPath());
  FreeMessageLog();
  return result;
}
