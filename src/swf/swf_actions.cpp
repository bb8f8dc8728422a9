/*
 * Serializes action records, action lists and the structures that carry them. A length field comes
 * before the bytes it counts, so those bytes go into a scratch stream first and are appended once
 * measured. A list writes its actions in order without a terminator; the DoAction tag and the
 * button record add the closing zero byte themselves.
 */
#include "swf/swf_actions.h"

void SwfPayloadAction::Write(SwfStream& stream) const {
  SwfStream body;
  WritePayload(body);
  body.Flush();
  // A longer payload would wrap its length and derail every later action.
  if (body.Count() > 0xFFFF) throw SwfError("action data longer than 65535 bytes");
  stream.WriteUI8(code());
  stream.WriteUI16(body.Count());
  stream.Append(body);
}

void SwfActionGetURL::WritePayload(SwfStream& stream) const {
  SwfWriteString(stream, url_, true);
  SwfWriteString(stream, target_, true);
}

void SwfActionPush::WriteValue(SwfStream& stream) const {
  if (is_string_) {
    stream.WriteUI8(0);
    SwfWriteString(stream, text_, true);
  } else {
    stream.WriteUI8(7);
    stream.WriteUI32(static_cast<uint32_t>(value_));
  }
}

void SwfActionPushList::WritePayload(SwfStream& stream) const {
  for (const auto& v : values_) v->WriteValue(stream);
}

void SwfActionList::Write(SwfStream& stream) const {
  for (const auto& a : actions_) a->Write(stream);
}

void SwfDoAction::Write(SwfStream& stream) {
  SwfStream body;
  list_.Write(body);
  body.WriteUI8(0);
  stream.WriteTagHeader(kSwfDoAction, body.TotalSize(), &body);
}

void SwfButtonCondAction::SetCondition(int kind) {
  // Kind 1 gives 0x0100 and kind 9 gives 0x0001; bits from earlier calls stay set.
  if (kind >= 1 && kind <= 9) condition_ |= static_cast<uint16_t>(0x0100 >> (kind - 1));
}

void SwfButtonCondAction::SetKeyPress(int keyCode) {
  if (keyCode >= 1 && keyCode <= 127) condition_ |= static_cast<uint16_t>(keyCode << 9);
}

void SwfButtonCondAction::Write(SwfStream& stream, bool last) const {
  SwfStream local;
  local.WriteUI16(condition_);
  list_.Write(local);
  local.Flush();
  local.WriteUI8(0);
  if (last) {
    stream.WriteUI16(0);
  } else {
    if (local.TotalSize() + 2 > 0xFFFF) throw SwfError("button actions longer than 65535 bytes");
    // The size counts its own two bytes: without actions the record holds 3 bytes and the field
    // says 5.
    stream.WriteUI16(local.TotalSize() + 2);
  }
  stream.Append(local);
}
