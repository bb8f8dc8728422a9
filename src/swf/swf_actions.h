#pragma once
// Action records of the first SWF action model, the DoAction tag, the
// button condition-action record and the action sources.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "swf/swf_tags.h"

class SwfAction {
 public:
  virtual ~SwfAction() = default;
  // Code, and for codes 0x80 and above the UI16 length and the payload.
  virtual void Write(SwfStream& stream) const = 0;
  virtual uint8_t code() const = 0;
};

// An action without payload (Stop, Play, SetVariable and the other
// single-byte actions).
class SwfSimpleAction : public SwfAction {
 public:
  explicit SwfSimpleAction(uint8_t code) : code_(code) {}
  void Write(SwfStream& stream) const override { stream.WriteUI8(code_); }
  uint8_t code() const override { return code_; }

 private:
  uint8_t code_;
};

class SwfActionStop final : public SwfSimpleAction {
 public:
  SwfActionStop() : SwfSimpleAction(0x07) {}
};
class SwfActionPlay final : public SwfSimpleAction {
 public:
  SwfActionPlay() : SwfSimpleAction(0x06) {}
};
class SwfActionSetVariable final : public SwfSimpleAction {
 public:
  SwfActionSetVariable() : SwfSimpleAction(0x1D) {}
};

// An action with a payload: writes code, length and the payload bytes;
// refuses a payload longer than its UI16 length field.
class SwfPayloadAction : public SwfAction {
 public:
  void Write(SwfStream& stream) const override;
  virtual void WritePayload(SwfStream& stream) const = 0;
};

class SwfActionGotoFrame final : public SwfPayloadAction {
 public:
  explicit SwfActionGotoFrame(uint16_t frame) : frame_(frame) {}
  uint8_t code() const override { return 0x81; }
  void WritePayload(SwfStream& stream) const override { stream.WriteUI16(frame_); }
  uint16_t frame() const { return frame_; }

 private:
  uint16_t frame_;
};

class SwfActionGetURL final : public SwfPayloadAction {
 public:
  SwfActionGetURL(std::string url, std::string target) : url_(std::move(url)), target_(std::move(target)) {}
  uint8_t code() const override { return 0x83; }
  void WritePayload(SwfStream& stream) const override;

 private:
  std::string url_, target_;
};

class SwfActionSetTarget final : public SwfPayloadAction {
 public:
  explicit SwfActionSetTarget(std::string target) : target_(std::move(target)) {}
  uint8_t code() const override { return 0x8B; }
  void WritePayload(SwfStream& stream) const override { SwfWriteString(stream, target_, true); }

 private:
  std::string target_;
};

// Branch offsets count bytes from the end of the If or Jump action.
class SwfActionIf final : public SwfPayloadAction {
 public:
  explicit SwfActionIf(int16_t offset) : offset_(offset) {}
  uint8_t code() const override { return 0x9D; }
  void WritePayload(SwfStream& stream) const override { stream.WriteUI16(static_cast<uint16_t>(offset_)); }

 private:
  int16_t offset_;
};

class SwfActionJump final : public SwfPayloadAction {
 public:
  explicit SwfActionJump(int16_t offset) : offset_(offset) {}
  uint8_t code() const override { return 0x99; }
  void WritePayload(SwfStream& stream) const override { stream.WriteUI16(static_cast<uint16_t>(offset_)); }

 private:
  int16_t offset_;
};

// Push of one value: a string (type 0) or an integer (type 7). The same
// objects are the values of a push list.
class SwfActionPush final : public SwfPayloadAction {
 public:
  explicit SwfActionPush(std::string text) : is_string_(true), text_(std::move(text)) {}
  explicit SwfActionPush(const char* text) : SwfActionPush(std::string(text)) {}
  explicit SwfActionPush(int32_t value) : is_string_(false), value_(value) {}
  uint8_t code() const override { return 0x96; }
  void WritePayload(SwfStream& stream) const override { WriteValue(stream); }
  void WriteValue(SwfStream& stream) const;
  size_t ValueSize() const { return is_string_ ? text_.size() + 2 : 5; }

 private:
  bool is_string_;
  std::string text_;
  int32_t value_ = 0;
};

class SwfActionPushList final : public SwfPayloadAction {
 public:
  void Add(std::unique_ptr<SwfActionPush> value) { values_.push_back(std::move(value)); }
  uint8_t code() const override { return 0x96; }
  void WritePayload(SwfStream& stream) const override;

 private:
  std::vector<std::unique_ptr<SwfActionPush>> values_;
};

// An action given as ready-made bytes (a whole action or several), for
// callers that assemble action blocks themselves.
class SwfRawAction final : public SwfAction {
 public:
  explicit SwfRawAction(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  void Write(SwfStream& stream) const override { stream.WriteBytes(bytes_.data(), bytes_.size()); }
  uint8_t code() const override { return bytes_.empty() ? 0 : bytes_[0]; }

 private:
  std::vector<uint8_t> bytes_;
};

class SwfActionList {
 public:
  void Add(std::unique_ptr<SwfAction> action) { actions_.push_back(std::move(action)); }
  void Write(SwfStream& stream) const;
  const std::vector<std::unique_ptr<SwfAction>>& actions() const { return actions_; }
  bool empty() const { return actions_.empty(); }

 private:
  std::vector<std::unique_ptr<SwfAction>> actions_;
};

class SwfDoAction final : public SwfTag {
 public:
  void Add(std::unique_ptr<SwfAction> action) { list_.Add(std::move(action)); }
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfDoAction; }
  SwfActionList& list() { return list_; }

 private:
  SwfActionList list_;
};

class SwfButtonCondAction {
 public:
  // Kinds 1 to 9 set their transition bit; other kinds change nothing.
  void SetCondition(int kind);
  // The format's key code (1 to 127) in bits 9-15; other codes mean no key.
  void SetKeyPress(int keyCode);
  // The record inside DefineButton2; the last one has the size field 0.
  void Write(SwfStream& stream, bool last) const;

  uint16_t condition() const { return condition_; }
  SwfActionList& list() { return list_; }

 private:
  uint16_t condition_ = 0;
  SwfActionList list_;
};

class SwfActionSource {
 public:
  virtual ~SwfActionSource() = default;
  virtual void AddToList(SwfActionList& list) = 0;
  virtual void AddToDoAction(SwfDoAction& action) { AddToList(action.list()); }
};

class SwfGetUrlSource final : public SwfActionSource {
 public:
  SwfGetUrlSource(std::string url, std::string target = "") : url_(std::move(url)), target_(std::move(target)) {}
  void AddToList(SwfActionList& list) override { list.Add(std::make_unique<SwfActionGetURL>(url_, target_)); }

 private:
  std::string url_, target_;
};

class SwfGotoFrameSource final : public SwfActionSource {
 public:
  explicit SwfGotoFrameSource(uint16_t frame) : frame_(frame) {}
  void AddToList(SwfActionList& list) override { list.Add(std::make_unique<SwfActionGotoFrame>(frame_)); }

 private:
  uint16_t frame_;
};

class SwfPlaySource final : public SwfActionSource {
 public:
  void AddToList(SwfActionList& list) override { list.Add(std::make_unique<SwfActionPlay>()); }
};

class SwfStopSource final : public SwfActionSource {
 public:
  void AddToList(SwfActionList& list) override { list.Add(std::make_unique<SwfActionStop>()); }
};
