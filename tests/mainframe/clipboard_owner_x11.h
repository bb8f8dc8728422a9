#pragma once
// Another program that has copied text, for the whole-program checks: it
// owns the display's clipboard and gives the text (UTF-8) to whoever asks,
// until it is destroyed.
#include <atomic>
#include <string>
#include <thread>

namespace wholeprogram {

class ClipboardOwner {
 public:
  explicit ClipboardOwner(std::string text);
  ~ClipboardOwner();
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;
  // False when the display could not be opened or another took it over.
  bool owning() const { return owning_; }

 private:
  void Serve();
  std::string text_;
  std::atomic<bool> stop_{false}, owning_{false}, ready_{false};
  std::thread thread_;
};

}  // namespace wholeprogram
