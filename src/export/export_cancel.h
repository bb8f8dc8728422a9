#pragma once
// The user cancelled an export: thrown at the worker's next step, and never
// swallowed by the places that ignore a failing progress sink.
#include <stdexcept>

class ProgressSink;

class ExportCancelled : public std::runtime_error {
 public:
  ExportCancelled() : std::runtime_error("export cancelled") {}
};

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
