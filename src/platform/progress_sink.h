#pragma once
// How a long job (an export, compressing or rescaling a movie) reports its
// progress, and learns that the user cancelled it. Exactly one worker calls
// a sink; every call is safe from that worker's thread. It lives here, below
// the movie and the exporters, because both report through it.
#include <cstdint>
#include <string>

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void SetTitle(const std::string& text) = 0;
  // A printf-style format given (position, total); null gives "".
  virtual void SetTextFormat(const char* format) = 0;
  virtual void SetRange(int32_t total) = 0;
  virtual void SetPos(int32_t position) = 0;
  virtual void Complete() = 0;
  // True once the user cancelled: the worker stops at its next step, reports
  // nothing more and leaves the project as it was.
  virtual bool IsCancelled() const { return false; }
};

// A sink that shows nothing: for jobs run without a dialog (tools, tests).
class NullProgressSink : public ProgressSink {
 public:
  void SetTitle(const std::string&) override {}
  void SetTextFormat(const char*) override {}
  void SetRange(int32_t) override {}
  void SetPos(int32_t) override {}
  void Complete() override {}
};
