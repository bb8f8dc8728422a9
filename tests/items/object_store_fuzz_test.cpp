// Hostile project sections: an unknown type code, groups nested too deep,
// counts and string lengths beyond the remaining bytes, and random
// mutations of a rich section. The load stops with an archive error and
// keeps what it read; it never crashes.
#include <gtest/gtest.h>

#include <random>

#include "items/button_object.h"
#include "items/group_object.h"
#include "items/object_factory.h"
#include "items/object_store.h"
#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "items/text_objects.h"
#include "items_test_support.h"

namespace {

// The x value only tells one rectangle from another; the result is a complete element as it stands
// in a section's object list.
std::vector<uint8_t> rect_element(int x) {
  rect_object r(0, 1000);
  r.x1 = x;
  auto w = platform::Archive::writer();
  write_object_element(w, r);
  return w.take_written();
}

struct LoadResult {
  size_t objects = 0;
  bool failed = false;
  std::string what;
};

// Only archive errors are turned into a result. Anything else thrown during the load, such as a
// failed allocation for a huge count, leaves this function and fails the calling test.
LoadResult load(const std::vector<uint8_t>& bytes, uint32_t version = 20) {
  object_store store;
  auto ar = platform::Archive::reader(bytes);
  ar.set_version(version);
  LoadResult r;
  try {
    store.serialize(ar);
  } catch (const platform::ArchiveException& e) {
    r.failed = true;
    r.what = e.what();
  }
  // The count is taken after the catch, so on a failed load it tells how many top-level objects
  // the store had kept by then.
  r.objects = store.objects().size();
  return r;
}

TEST(StoreLoadErrors, UnknownTypeCodeStopsAndKeepsWhatWasRead) {
  ScopedObjectProfile profile;
  for (uint8_t code : {0, 9, 23, 200}) {
    Bytes b;
    // Three objects are announced and two are whole, so the third type code is what stops the
    // load. The zeros behind it leave bytes to read, and the message check below rules out a plain
    // end-of-data error.
    b.u32(3).raw(rect_element(1)).raw(rect_element(2)).u8(code).zeros(60).u32(0);
    const LoadResult r = load(b.b);
    EXPECT_TRUE(r.failed) << int(code);
    EXPECT_EQ(r.objects, 2u) << int(code);
    EXPECT_NE(r.what.find("unknown object type code " + std::to_string(code)), std::string::npos) << r.what;
  }
}

Bytes nested_groups(int depth) {
  // depth groups, each holding the next; the innermost holds a rectangle.
  Bytes b;
  group_object g(0, 100);
  auto w = platform::Archive::writer();
  g.serialize(w);
  // The group has no children, so its record ends with a four-byte child count of zero. Cutting
  // that off lets the loop write a count of 1 instead.
  const std::vector<uint8_t> head(w.written().begin(), w.written().end() - 4);  // base record without the count
  // Depth 2 gives group, count 1, group, count 1, rectangle. Nothing has to close a group, since
  // its count says where it ends.
  for (int i = 0; i < depth; ++i) b.u8(OBJ_GROUP).raw(head).u32(1);
  b.raw(rect_element(7));
  return b;
}

TEST(StoreLoadErrors, GroupsNestedTooDeepAreRefused) {
  ScopedObjectProfile profile;
  {
    Bytes ok;
    ok.u32(1).raw(nested_groups(max_group_depth).b).u32(0);
    const LoadResult r = load(ok.b);
    EXPECT_FALSE(r.failed) << r.what;
    // Only top-level objects are counted, so the whole nest is one object.
    EXPECT_EQ(r.objects, 1u);
  }
  Bytes deep;
  // The rectangle comes first to show what survives: the group that is too deep is dropped whole,
  // which leaves one object.
  deep.u32(2).raw(rect_element(1)).raw(nested_groups(max_group_depth + 2).b).u32(0);
  const LoadResult r = load(deep.b);
  EXPECT_TRUE(r.failed);
  EXPECT_NE(r.what.find("nested deeper"), std::string::npos) << r.what;
  EXPECT_EQ(r.objects, 1u);
  // Far deeper than any stack would like: still a clean error.
  Bytes abyss;
  abyss.u32(1).raw(nested_groups(100000).b).u32(0);
  EXPECT_TRUE(load(abyss.b).failed);
}

TEST(StoreLoadErrors, CountsAndLengthsBeyondTheRemainingBytes) {
  ScopedObjectProfile profile;
  struct Case { const char* name; Bytes bytes; size_t kept; };
  std::vector<Case> cases;
  // A complete rectangle follows the count, yet none is expected to be kept: the count has to be
  // refused before the first element is read.
  cases.push_back({"object count", Bytes{}.u32(0xFFFFFFFF).raw(rect_element(1)), 0});
  {
    const std::vector<uint8_t> rect = rect_element(2);
    Bytes b;  // a group's base record (a rectangle's, type byte and all), then its child count
    // The rectangle element loses its first byte, replaced by the group's type code, and its last
    // eight, so that the child count lands right behind the base record.
    b.u32(2).raw(rect_element(1)).u8(OBJ_GROUP).raw(std::vector<uint8_t>(rect.begin() + 1, rect.end() - 8));
    b.u32(0x7FFFFFFF);
    cases.push_back({"child count", b, 1});
  }
  {
    Bytes b;
    b.u32(1).u8(OBJ_IMAGE);
    image_object img(0, 100);
    auto w = platform::Archive::writer();
    img.serialize(w);
    std::vector<uint8_t> rec = w.take_written();
    rec.back() = 0xFF;  // the path's length prefix: 0xFF then a u16
    // The prefix now announces 0xFFF0, or 65520, characters with nothing behind it.
    b.raw(rec).u16(0xFFF0);
    cases.push_back({"string length", b, 0});
  }
  {
    Bytes b;
    b.u32(1).raw(rect_element(3)).u32(1).u8(0).u32(0xFFFFFF00);  // image size
    cases.push_back({"image size", b, 1});
  }
  {
    Bytes b;
    // The object list is complete by this point, so an error among the images still leaves the
    // rectangle in the store.
    b.u32(1).raw(rect_element(3)).u32(0x40000000);  // image count
    cases.push_back({"image count", b, 1});
  }
  {
    button_object btn(0, 100);
    auto w = platform::Archive::writer();
    write_object_element(w, btn);
    std::vector<uint8_t> rec = w.take_written();
    // A button without actions ends with a zero action count; these four bytes make way for the
    // oversized one. The button itself is then not kept.
    rec.resize(rec.size() - 4);
    Bytes b;
    b.u32(1).raw(rec).u32(0x10000000);  // action count
    cases.push_back({"action count", b, 0});
  }
  {
    colorful_note_object n(0, 100);
    auto w = platform::Archive::writer();
    write_object_element(w, n);
    std::vector<uint8_t> rec = w.take_written();
    rec.resize(rec.size() - 24);  // up to the rich text size
    Bytes b;
    b.u32(2).raw(rect_element(4)).raw(rec).u32(0xFFFFFFFF);
    cases.push_back({"rich text size", b, 1});
  }
  for (const Case& c : cases) {
    const LoadResult r = load(c.bytes.b);
    EXPECT_TRUE(r.failed) << c.name;
    EXPECT_EQ(r.objects, c.kept) << c.name;
  }
}

// Builds a valid section that mixes a group with children, a button with a conditional action,
// many other object types and a cached image, so that mutations reach many different readers.
std::vector<uint8_t> rich_section() {
  object_store store;
  auto* g = new group_object(0, 5000);
  g->add_child(ObjectPtr(new rect_object(0, 100)));
  g->add_child(ObjectPtr(new control_bar_object(0, 100)));
  // The store takes ownership here, so the children are added through the raw pointer beforehand.
  store.add_object(ObjectPtr(g));
  auto* b = new button_object(100, 900);
  b->caption = "Press";
  auto a = std::make_unique<event_action>();
  a->kind = ACTION_IF;
  a->variable = "edit0";
  a->value = "yes";
  b->click.actions.push_back(std::move(a));
  store.add_object(ObjectPtr(b));
  for (ObjectType t : {OBJ_LINE, OBJ_ELLIPSE, OBJ_TEXT, OBJ_IMAGE, OBJ_NOTE, OBJ_SOUND, OBJ_LOADING_BAR,
                       OBJ_TEXT_FIELD, OBJ_COLORFUL_NOTE})
    store.add_object(make_object(t));
  auto e = std::make_unique<image_cache_entry>();
  e->path = "";
  e->image_data = {1, 2, 3};
  store.images().push_back(std::move(e));
  auto w = platform::Archive::writer();
  store.serialize(w);
  return w.take_written();
}

TEST(StoreLoadFuzz, MutatedSectionsLoadOrFailCleanly) {
  ScopedObjectProfile profile;
  const std::vector<uint8_t> good = rich_section();
  // The unchanged section must load, or the failures expected below would prove nothing.
  ASSERT_FALSE(load(good).failed);
  // Every prefix.
  for (size_t n = 0; n < good.size(); n += 3) {
    const LoadResult r = load(std::vector<uint8_t>(good.begin(), good.begin() + n));
    EXPECT_TRUE(r.failed) << n;
  }
  // The fixed seed makes a failing mutation come up again on the next run.
  std::mt19937 rng(1234);
  const int iterations = testsupport::fuzz_iterations(2000);
  for (int i = 0; i < iterations; ++i) {
    std::vector<uint8_t> bytes = testsupport::mutate(good, rng);
    // The result is ignored because a mutated section may still be valid. Reading the same bytes
    // under older version numbers sends them down other paths of the reader.
    for (uint32_t version : {1u, 7u, 20u}) load(bytes, version);  // must not crash or leak
  }
}

}  // namespace
