/*
 * Turns a job's exceptions into a plain yes or no. A cancel is thrown from inside the job and ends
 * quietly in RunExportJob, while the other handled failures each show one notice.
 */
#include "export/export_cancel.h"

#include <new>
#include <string>

#include "app/translation.h"
#include "platform/message_service.h"
#include "platform/progress_sink.h"

void ThrowIfCancelled(const ProgressSink* sink) {
  if (sink && sink->IsCancelled()) throw ExportCancelled();
}

bool RunExportJob(const std::function<void()>& job) {
  using platform::MB_ICONWARNING;
  using platform::MB_OK;
  // The std::exception handler must stay last, since it would also catch the three types above it.
  try {
    job();
    return true;
  } catch (const ExportCancelled&) {
  } catch (const ExportFailed& failure) {
    platform::show_notice(failure.what(), MB_OK | MB_ICONWARNING);
  } catch (const std::bad_alloc&) {
    platform::show_notice(TranslateText("There is not enough memory to build the movie."), MB_OK | MB_ICONWARNING);
  } catch (const std::exception& failure) {
    platform::show_notice(TranslateText("The movie could not be built: ") + failure.what(), MB_OK | MB_ICONWARNING);
  }
  return false;
}
