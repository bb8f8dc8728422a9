#pragma once
// Buttons: DefineButton2 built from display objects that show the states.
#include <cstdint>
#include <memory>
#include <vector>

#include "swf/swf_actions.h"
#include "swf/swf_shapes.h"

struct SwfButtonRecord {
  bool hit = false, down = false, over = false, up = false;
  uint16_t character_id = 0;
  uint16_t depth = 1;
  SwfMatrix matrix;
  SwfCxformWithAlpha cxform;
  void Write(SwfStream& stream) const;
};

class SwfDefineButton2 final : public SwfCharacterTag {
 public:
  explicit SwfDefineButton2(uint8_t flags = 0) : id_(NextCharacterId()), flags_(flags) {}
  void AddRecord(std::unique_ptr<SwfButtonRecord> record) { records_.push_back(std::move(record)); }
  void AddCondAction(std::unique_ptr<SwfButtonCondAction> record) { actions_.push_back(std::move(record)); }
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfDefineButton2; }
  uint16_t GetCharacterId() const override { return id_; }
  const std::vector<std::unique_ptr<SwfButtonCondAction>>& cond_actions() const { return actions_; }

 private:
  uint16_t id_;
  uint8_t flags_;
  std::vector<std::unique_ptr<SwfButtonRecord>> records_;
  std::vector<std::unique_ptr<SwfButtonCondAction>> actions_;
};

// The state objects belong to the caller and must outlive the button's
// first AddToFrame.
class SwfButton : public SwfPlaceable {
 public:
  static constexpr int kMaxPerState = 8;

  SwfButton(SwfPlaceable* up, SwfPlaceable* over, SwfPlaceable* down, SwfPlaceable* hit);
  SwfButton(SwfPlaceable* up1, SwfPlaceable* up2, SwfPlaceable* over1, SwfPlaceable* over2, SwfPlaceable* down1,
            SwfPlaceable* down2, SwfPlaceable* hit1, SwfPlaceable* hit2);
  // n objects per state (at most 8); the hit area reuses the up objects.
  SwfButton(SwfPlaceable* const* up, SwfPlaceable* const* over, SwfPlaceable* const* down, int n);

  // Adds the source's actions to the one condition record and sets the
  // transition of kind (1 to 9).
  void AddAction(SwfActionSource& source, int kind);
  SwfButtonCondAction& cond_action() { return *cond_; }
  void AddToFrame(SwfFrame& frame, SwfTimeline* timeline) override;

 private:
  int StateOf(int i) const;
  int DepthOf(int i) const;

  std::vector<SwfPlaceable*> objects_;
  int per_state_ = 0;  // 0 for the four- and eight-object forms
  std::unique_ptr<SwfButtonCondAction> cond_;
};
