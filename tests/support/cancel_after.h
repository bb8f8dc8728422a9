#pragma once
// A progress sink that reports a cancel once it has been asked `checks`
// times: it stops a job that would run past what a test allows (an export
// writing more slots than the movie holds) instead of letting it run on.
#include <cstdint>

#include "platform/progress_sink.h"

namespace testsupport {

class CancelAfter final : public NullProgressSink {
 public:
  explicit CancelAfter(uint64_t checks) : left_(checks) {}
  bool IsCancelled() const override { return left_ == 0 || (--left_, false); }

 private:
  mutable uint64_t left_;
};

}  // namespace testsupport
