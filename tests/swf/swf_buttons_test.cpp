// Buttons: DefineButton2 records, the action offset and condition actions.
#include <gtest/gtest.h>

#include <set>

#include "swf/swf_buttons.h"
#include "swf_test_util.h"
#include "test_support.h"

using swftest::Hex;
using swftest::ToHex;

namespace {

// Builds buttons in memory and compares their written tags with bytes worked out by hand, then
// saves a movie and reads its buttons back through an external parser. The low-level tests fill a
// DefineButton2 record by record, while the later ones let SwfButton create the records when it is
// added to a frame. Character ids come from a counter outside the fixture, so it is reset around
// each test: the expected bytes count on the first character getting id 1.
class SwfButtons : public ::testing::Test {
 protected:
  void SetUp() override { ResetCharacterIds(); }
  void TearDown() override { ResetCharacterIds(); }
  testsupport::TempDir dir;
};

TEST_F(SwfButtons, DefineButton2WithConditionActionsByHand) {
  SwfDefineButton2 button;  // id 1
  auto record = std::make_unique<SwfButtonRecord>();
  record->up = true;
  record->character_id = 7;
  record->depth = 1;
  button.AddRecord(std::move(record));
  auto cond = std::make_unique<SwfButtonCondAction>();
  cond->SetCondition(6);
  SwfGotoFrameSource go(5);
  go.AddToList(cond->list());
  // The argument is an event code, not a bit mask, and calls add up: 6 sets bit 8 (release) and 9
  // sets bit 1 (roll over), which makes the 09 00 expected below. Both actions share one list, so
  // either event runs both.
  cond->SetCondition(9);
  SwfGetUrlSource url("a");
  url.AddToList(cond->list());
  button.AddCondAction(std::move(cond));
  const std::string want =
      "9D 08"                 // code 34, length 29
      " 01 00 00"             // id 1, flags 0
      " 0A 00"                // action offset: 7 bytes of record + end flag + 2
      " 01 07 00 01 00 00 04" // up, character 7, depth 1, identity, empty colour transform
      " 00"                   // end of records
      " 00 00 09 00"          // last record: size 0, condition release | roll over
      " 81 02 00 05 00"       // GotoFrame 5
      " 83 03 00 61 00 00"    // GetURL "a", ""
      " 00";
  EXPECT_EQ(ToHex(swftest::TagBytes(button)), ToHex(Hex(want)));
}

TEST_F(SwfButtons, TwoConditionRecordsChainBySize) {
  SwfDefineButton2 button;
  auto a = std::make_unique<SwfButtonCondAction>();
  // Event code 7 becomes condition bit 4, hence the 04 00 in the expected bytes; the 07 after it
  // is the Stop action.
  a->SetCondition(7);
  SwfStopSource stop;
  stop.AddToList(a->list());
  button.AddCondAction(std::move(a));
  // A record without condition or actions still writes its end byte. Being last, it has size 0,
  // while the first has size 6: 2 for the size, 2 for the condition, 1 for Stop and 1 for the end.
  button.AddCondAction(std::make_unique<SwfButtonCondAction>());
  // offset 3 (end flag + 2), first record 06 00 | 04 00 07 00, last 00 00 00 00 00
  EXPECT_EQ(ToHex(swftest::TagBytes(button)), ToHex(Hex("91 08 01 00 00 03 00 00 06 00 04 00 07 00 00 00 00 00 00")));
}

TEST_F(SwfButtons, FourStatesOfOneObjectDefineItOnce) {
  SwfTimeline timeline;
  SwfRectangle face(0, 0, 400, 200);
  SwfButton button(&face, &face, &face, &face);
  SwfFrame& frame = timeline.GetFrame(0);
  frame.AddObject(button);
  ASSERT_EQ(frame.tags().size(), 3u) << "one shape, the button, its placement";
  EXPECT_EQ(frame.tags()[0]->GetTagCode(), kSwfDefineShape3);
  EXPECT_EQ(frame.tags()[1]->GetTagCode(), kSwfDefineButton2);
  EXPECT_EQ(frame.tags()[2]->GetTagCode(), kSwfPlaceObject2);
  // The shared rectangle took id 1 when the button was added, before the button took its own.
  EXPECT_EQ(button.character_id(), 2);
  // No actions: one record with size 0, condition 0, no actions.
  const auto bytes = swftest::TagBytes(*frame.tags()[1]);
  ASSERT_GE(bytes.size(), 5u);
  EXPECT_EQ(ToHex({bytes.end() - 5, bytes.end()}), "00 00 00 00 00");
}

TEST_F(SwfButtons, ButtonsParseWithSwfParser) {
  ORV_REQUIRE_SWF_PARSER();
  SwfTimeline timeline;
  SwfFrame& frame = timeline.GetFrame(0);
  SwfRectangle face(0, 0, 400, 200);
  SwfEllipse over(0, 0, 400, 200);
  over.translate_x = 20;
  SwfButton four(&face, &over, &face, &face);
  SwfGotoFrameSource go(5);
  SwfGetUrlSource url("http://example.invalid/", "_blank");
  four.AddAction(go, 6);
  four.AddAction(url, 9);
  four.SetDepth(1);
  frame.AddObject(four);

  // The three arrays hold bare pointers, so this vector must keep the rectangles alive until the
  // movie is saved.
  std::vector<std::unique_ptr<SwfRectangle>> objs;
  SwfPlaceable* up[8];
  SwfPlaceable* ov[8];
  SwfPlaceable* dn[8];
  for (int i = 0; i < 8; ++i) {
    objs.push_back(std::make_unique<SwfRectangle>(0, 0, 100 + i, 100));
    up[i] = ov[i] = dn[i] = objs.back().get();
  }
  SwfButton eight(up, ov, dn, 8);
  eight.SetDepth(2);
  frame.AddObject(eight);
  const auto file = dir / "buttons.swf";
  ASSERT_TRUE(timeline.SaveToFile(file));
  const QJsonObject movie = swftest::ParseSwf(file);
  const auto buttons = swftest::TagsOfType(movie, "DefineButton");
  ASSERT_EQ(buttons.size(), 2u);
  const auto recs = buttons[0]["records"].toArray();
  ASSERT_EQ(recs.size(), 4);
  for (int i = 0; i < 4; ++i) {
    const QJsonObject r = recs[i].toObject();
    EXPECT_EQ(r["depth"].toInt(), 1);
  }
  // Records come in the order up, over, down, hit; 0 and 2 are both `face` and must name the same
  // character.
  EXPECT_EQ(recs[0].toObject()["characterId"].toInt(), recs[2].toObject()["characterId"].toInt());
  const auto conds = buttons[0]["actions"].toArray();
  // Both AddAction calls went into one condition record, with their events joined.
  ASSERT_EQ(conds.size(), 1);
  const QJsonObject cond = conds[0].toObject();
  const QJsonObject c = cond["conditions"].toObject();
  EXPECT_TRUE(c["overDownToOverUp"].toBool()) << "release";
  EXPECT_TRUE(c["idleToOverUp"].toBool()) << "roll over";
  EXPECT_FALSE(c["overUpToOverDown"].toBool());
  // GotoFrame (5 bytes), GetURL (3 + 24 + 7 bytes), the end byte.
  EXPECT_EQ(cond["actions"].toObject()["byteLength"].toInt(), 5 + 3 + 24 + 7 + 1);

  const auto recs8 = buttons[1]["records"].toArray();
  // Eight objects in each of four states, although only three arrays were passed in.
  ASSERT_EQ(recs8.size(), 32);
  std::set<int> upDepths;
  for (int i = 0; i < 8; ++i) upDepths.insert(recs8[i].toObject()["depth"].toInt());
  EXPECT_EQ(upDepths.size(), 8u) << "objects of one state never share a depth";
}

}  // namespace
