#pragma once
// The user cancelled an export: thrown at the worker's next step, and never
// swallowed by the places that ignore a failing progress sink.
#include <functional>
#include <stdexcept>

class ProgressSink;

class ExportCancelled : public std::runtime_error {
 public:
  ExportCancelled() : std::runtime_error("export cancelled") {}
};

// A failure that ends an export with a message to the user.
class ExportFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs an export's work: true when it finished; false after a cancel (no
// message: the user knows) or a failure, whose message is shown.
bool RunExportJob(const std::function<void()>& job);

// Throws ExportCancelled when the sink says the user cancelled.
void ThrowIfCancelled(const ProgressSink* sink);

// Sink calls whose failure must not end the export (a cancel still does).
template <class F>
void SinkCall(ProgressSink* sink, F&& call) {
  if (!sink) return;
  ThrowIfCancelled(sink);
  try {
    call(*sink);
  } catch (const ExportCancelled&) {
    throw;
  } catch (...) {
  }
}
