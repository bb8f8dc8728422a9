// Action records, DoAction and button condition records.
#include <gtest/gtest.h>

#include "swf/swf_actions.h"
#include "swf_test_util.h"

using swftest::Hex;
using swftest::ToHex;

namespace {

std::vector<uint8_t> ActionBytes(const SwfAction& a) {
  SwfStream s;
  a.Write(s);
  return s.ToBytes();
}

TEST(SwfActions, ActionRecordsGiveTheFormatsBytes) {
  auto list = std::make_unique<SwfActionPushList>();
  list->Add(std::make_unique<SwfActionPush>("total"));
  list->Add(std::make_unique<SwfActionPush>(16000));
  // A code of 0x80 or more is followed by a two-byte little-endian length and the payload; a lower
  // one, such as 07, stands alone. Pushing 400 gives length 5: type byte 07, then 90 01 00 00. The
  // push list puts both values under one header, 7 bytes for the string and 5 for the integer,
  // which makes 0C.
  const struct {
    std::unique_ptr<SwfAction> action;
    const char* bytes;
  } cases[] = {
      {std::make_unique<SwfActionGotoFrame>(5), "81 02 00 05 00"},
      {std::make_unique<SwfActionPush>("islarg"), "96 08 00 00 69 73 6C 61 72 67 00"},
      {std::make_unique<SwfActionPush>(400), "96 05 00 07 90 01 00 00"},
      {std::make_unique<SwfActionPush>(-1), "96 05 00 07 FF FF FF FF"},
      {std::move(list), "96 0C 00 00 74 6F 74 61 6C 00 07 80 3E 00 00"},
      {std::make_unique<SwfActionGetURL>("a", ""), "83 03 00 61 00 00"},
      {std::make_unique<SwfActionGetURL>("u", "_blank"), "83 09 00 75 00 5F 62 6C 61 6E 6B 00"},
      {std::make_unique<SwfActionSetTarget>("../"), "8B 04 00 2E 2E 2F 00"},
      {std::make_unique<SwfActionIf>(-5), "9D 02 00 FB FF"},
      {std::make_unique<SwfActionJump>(10), "99 02 00 0A 00"},
      {std::make_unique<SwfActionStop>(), "07"},
      {std::make_unique<SwfActionPlay>(), "06"},
      {std::make_unique<SwfActionSetVariable>(), "1D"},
      {std::make_unique<SwfRawAction>(Hex("96 02 00 08 00 1C")), "96 02 00 08 00 1C"},
  };
  // The expected text goes through Hex and ToHex as well, so its spacing and letter case do not
  // matter.
  for (const auto& c : cases) EXPECT_EQ(ToHex(ActionBytes(*c.action)), ToHex(Hex(c.bytes))) << int(c.action->code());
}

TEST(SwfActions, PayloadLongerThanItsLengthFieldIsRefused) {
  // Both strings end in a zero byte: 65533 + 1 + 1 is 65535, the most that a 16-bit length can
  // hold. One more character must throw instead of wrapping round.
  EXPECT_NO_THROW(ActionBytes(SwfActionGetURL(std::string(65533, 'x'), "")));
  EXPECT_THROW(ActionBytes(SwfActionGetURL(std::string(65534, 'x'), "")), SwfError);
}

TEST(SwfActions, DoActionEndsWithAZeroByte) {
  SwfDoAction empty;
  EXPECT_EQ(ToHex(swftest::TagBytes(empty)), "01 03 00");  // 12 * 64 + 1
  SwfDoAction stop;
  SwfStopSource source;
  // Sources append in the order of the calls. Stop takes 1 byte, GotoFrame 5 and the closing zero
  // 1, so the header word is 12 * 64 + 7, or 0x0307.
  source.AddToDoAction(stop);
  SwfGotoFrameSource go(2);
  go.AddToDoAction(stop);
  EXPECT_EQ(ToHex(swftest::TagBytes(stop)), ToHex(Hex("07 03 07 81 02 00 02 00 00")));
}

TEST(SwfActions, ConditionWordsCollectTransitionsAndKeys) {
  // Kind k sets bit 9 - k for k from 1 to 9, so kind 7 gives 0x0004. Other kinds leave the word
  // alone.
  const struct {
    std::vector<int> kinds;
    int key;
    uint16_t word;
  } cases[] = {
      {{1}, 0, 0x0100}, {{2}, 0, 0x0080}, {{3}, 0, 0x0040}, {{4}, 0, 0x0020}, {{5}, 0, 0x0010},
      {{6}, 0, 0x0008}, {{7}, 0, 0x0004}, {{8}, 0, 0x0002}, {{9}, 0, 0x0001},
      {{6, 9}, 0, 0x0009},      // release and roll over in one record
      {{0, 10, -1}, 0, 0},      // not transitions
      {{}, 3, 3 << 9},          // key code in bits 9-15
      {{7}, 127, 0xFE04},
      {{}, 200, 0},             // beyond the 7-bit field: no key
      {{}, 0, 0},
  };
  for (const auto& c : cases) {
    // Conditions add up within a record, so each case needs a new one.
    SwfButtonCondAction r;
    for (int k : c.kinds) r.SetCondition(k);
    r.SetKeyPress(c.key);
    EXPECT_EQ(r.condition(), c.word) << c.key;
  }
}

TEST(SwfActions, ConditionRecordSizeFieldIsZeroOnlyForTheLast) {
  SwfButtonCondAction r;
  r.SetCondition(7);
  SwfStopSource stop;
  stop.AddToList(r.list());
  SwfStream last, notLast;
  // The same record is written both ways, and just the leading size field may differ.
  r.Write(last, true);
  r.Write(notLast, false);
  EXPECT_EQ(ToHex(last.ToBytes()), "00 00 04 00 07 00");
  EXPECT_EQ(ToHex(notLast.ToBytes()), "06 00 04 00 07 00");  // 2 + 4 bytes to the next record

  // Even without conditions or actions, the closing zero of the action list is written after the
  // two empty words.
  SwfButtonCondAction none;
  SwfStream s;
  none.Write(s, true);
  EXPECT_EQ(ToHex(s.ToBytes()), "00 00 00 00 00");
}

}  // namespace
