// The cover rectangle list against its cases and a pixel-grid model.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "swf/cover_rect_list.h"

namespace {

// Turns an owner number into a distinct pointer value that these tests compare but never
// dereference. Owner(3) is address 48, so dividing by 16 gives the number back, which the pixel
// model below relies on; numbers start at 1 to keep the pointer from being null.
const void* Owner(int n) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(n) * 16); }

// Reads the records in list order by letting GetNext move the position on until it becomes null.
// The newest rectangle comes first: the cases below expect the new one at index 0 and what is left
// of an older one after it.
std::vector<CoverRect> Records(const CoverRectList& list) {
  std::vector<CoverRect> out;
  for (auto pos = list.GetHeadPosition(); pos;) out.push_back(list.GetNext(pos));
  return out;
}

// Reading uses the reports up: once the walk reaches the end the covered list is empty. A second
// call therefore sees what was covered since the first, and a result needed twice has to be kept.
std::vector<const void*> DrainCovered(CoverRectList& list) {
  std::vector<const void*> out;
  for (size_t pos = list.GetCoveredHeadPosition(); pos;) out.push_back(list.GetNextCovered(pos));
  return out;
}

TEST(CoverRectList, Cases) {
  {
    SCOPED_TRACE("an equal rectangle covers the older one");
    CoverRectList list;
    list.AddRect({0, 0, 10, 10}, Owner(1));
    list.AddRect({0, 0, 10, 10}, Owner(2));
    ASSERT_EQ(Records(list).size(), 1u);
    EXPECT_EQ(Records(list)[0].owner, Owner(2));
    EXPECT_EQ(DrainCovered(list), std::vector<const void*>{Owner(1)});
    EXPECT_TRUE(DrainCovered(list).empty()) << "walking to the end empties the list";
  }
  {
    SCOPED_TRACE("a hole leaves four pieces around it");
    CoverRectList list;
    list.AddRect({0, 0, 100, 100}, Owner(1));
    list.AddRect({40, 40, 60, 60}, Owner(2));
    const auto recs = Records(list);
    ASSERT_EQ(recs.size(), 5u);
    // A set of edge tuples makes the comparison independent of the order in which the list stores
    // the pieces. The strips above and below take the full width (0 to 100), and the two side
    // pieces fill just the rows 40 to 60.
    std::set<std::tuple<int, int, int, int>> pieces;
    for (const auto& r : recs)
      if (r.owner == Owner(1)) pieces.insert({r.rect.left, r.rect.top, r.rect.right, r.rect.bottom});
    const std::set<std::tuple<int, int, int, int>> want = {
        {0, 0, 100, 40}, {0, 40, 40, 60}, {60, 40, 100, 60}, {0, 60, 100, 100}};
    EXPECT_EQ(pieces, want);
    EXPECT_TRUE(DrainCovered(list).empty());
  }
  {
    SCOPED_TRACE("touching edges leave the older one whole");
    CoverRectList list;
    list.AddRect({0, 0, 10, 10}, Owner(1));
    // Right and bottom edges are exclusive: the first rectangle ends at pixel 9, so one starting
    // at x = 10 shares no pixel with it and must not cut it.
    list.AddRect({10, 0, 20, 10}, Owner(2));
    list.AddRect({0, 10, 10, 20}, Owner(3));
    bool whole = false;
    for (const auto& r : Records(list)) whole |= r.owner == Owner(1) && r.rect == platform::Rect{0, 0, 10, 10};
    EXPECT_TRUE(whole);
  }
  {
    SCOPED_TRACE("a one-pixel column stays visible");
    CoverRectList list;
    list.AddRect({0, 0, 10, 10}, Owner(1));
    // The new rectangle spans x from -5 up to but not including 9 and passes the old one above and
    // below. Of the old columns 0 to 9 just column 9 is left, hence the record {9, 0, 10, 10}.
    list.AddRect({-5, -5, 9, 15}, Owner(2));
    const auto recs = Records(list);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[1].owner, Owner(1));
    EXPECT_EQ(recs[1].rect, (platform::Rect{9, 0, 10, 10}));
  }
  {
    SCOPED_TRACE("an owner covering itself is never reported");
    CoverRectList list;
    list.AddRect({0, 0, 10, 10}, Owner(1));
    // The older record goes, but the owner still has the larger one. A report means that an owner
    // has no record left, not that one of its rectangles was hidden.
    list.AddRect({0, 0, 20, 20}, Owner(1));
    EXPECT_TRUE(DrainCovered(list).empty());
    EXPECT_EQ(Records(list).size(), 1u);
  }
  {
    SCOPED_TRACE("an owner with two rectangles is covered only when both go");
    CoverRectList list;
    list.AddRect({0, 0, 10, 10}, Owner(1));
    list.AddRect({20, 0, 30, 10}, Owner(1));
    // This hides the first of owner 1's rectangles, while {20, 0, 30, 10} keeps the owner visible.
    // The next rectangle, from 15 to 35, encloses that one too, and then the owner is due to be
    // reported, once.
    list.AddRect({0, 0, 10, 10}, Owner(2));
    EXPECT_TRUE(DrainCovered(list).empty());
    list.AddRect({15, -5, 35, 15}, Owner(3));
    EXPECT_EQ(DrainCovered(list), std::vector<const void*>{Owner(1)});
    list.RemoveAll();
    EXPECT_FALSE(list.GetHeadPosition());
  }
}

// Random piles on a small grid: after every rectangle, each pixel's top
// owner must lie under a record of that owner, records may show hidden
// pixels only where the list keeps a hole touching the right or bottom
// edge whole, and owners are reported covered exactly when their last
// record went.
TEST(CoverRectList, AgreesWithAPixelModel) {
  constexpr int N = 48;
  // The fixed seed makes a failing pile come up again on the next run, under the number that the
  // messages print.
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> coord(0, N), owners(1, 12);
  for (int pile = 0; pile < 1500; ++pile) {
    CoverRectList list;
    std::vector<int> top(N * N, 0);                        // owner seen at each pixel
    // Keyed by owner and kept for the whole pile: an excused pixel stays excused for that owner,
    // even after later rectangles.
    std::map<int, std::vector<uint8_t>> excused;           // hidden pixels a record may still show
    std::set<int> withRecords;
    const int count = 1 + static_cast<int>(rng() % 30);
    for (int n = 0; n < count; ++n) {
      int l = coord(rng), r = coord(rng), t = coord(rng), b = coord(rng);
      if (l > r) std::swap(l, r);
      if (t > b) std::swap(t, b);
      // Equal coordinates would make an empty rectangle, so it is widened to one pixel. At 48 this
      // gives 48 to 49, just outside the grid, which is why the pixel loops also test against N.
      if (r == l) ++r;
      if (b == t) ++b;
      const platform::Rect B{l, t, r, b};
      const int o = owners(rng);
      // Where the list keeps an older piece whole around B, B's pixels
      // stay covered by that piece's owner.
      for (const auto& rec : Records(list)) {
        platform::Rect p[4];
        // This has to be asked before AddRect, while the older records are still as the new
        // rectangle will meet them. A split into zero pieces marks the record that stays whole.
        if (CoverRectList::Classify(rec.rect, B) == 3 && CoverRectList::SplitPartial(rec.rect, B, p) == 0) {
          auto& ex = excused[static_cast<int>(reinterpret_cast<uintptr_t>(rec.owner) / 16)];
          // The size is the same each time, so after the first call this changes nothing and
          // earlier excuses survive.
          ex.resize(N * N + 2 * N + 4, 0);
          for (int y = std::max(B.top, rec.rect.top); y < std::min(B.bottom, rec.rect.bottom); ++y)
            for (int x = std::max(B.left, rec.rect.left); x < std::min(B.right, rec.rect.right); ++x)
              if (x < N && y < N) ex[y * N + x] = 1;
        }
      }
      // withRecords still holds the owners found after the previous rectangle; it is cleared and
      // filled again below.
      const std::set<int> before = withRecords;
      list.AddRect(B, Owner(o));
      for (int y = t; y < b && y < N; ++y)
        for (int x = l; x < r && x < N; ++x) top[y * N + x] = o;

      // A set for each pixel, because a record kept whole can overlap the newer record that hides
      // part of it.
      std::vector<std::set<int>> cover(N * N);
      withRecords.clear();
      for (const auto& rec : Records(list)) {
        const int ro = static_cast<int>(reinterpret_cast<uintptr_t>(rec.owner) / 16);
        ASSERT_LT(rec.rect.left, rec.rect.right);
        ASSERT_LT(rec.rect.top, rec.rect.bottom);
        withRecords.insert(ro);
        for (int y = rec.rect.top; y < rec.rect.bottom && y < N; ++y)
          for (int x = rec.rect.left; x < rec.rect.right && x < N; ++x) {
            cover[y * N + x].insert(ro);
            if (top[y * N + x] != ro) {
              const auto it = excused.find(ro);
              ASSERT_TRUE(it != excused.end() && it->second[y * N + x])
                  << "pile " << pile << ": owner " << ro << " shows hidden pixel " << x << "," << y;
            }
          }
      }
      for (int i = 0; i < N * N; ++i) {
        // Zero means that nothing was drawn here yet; owner numbers run from 1 to 12.
        if (!top[i]) continue;
        ASSERT_TRUE(cover[i].count(top[i])) << "pile " << pile << ": visible pixel " << i << " lost";
      }
      std::set<int> reported;
      for (const void* c : DrainCovered(list)) reported.insert(static_cast<int>(reinterpret_cast<uintptr_t>(c) / 16));
      // An owner is gone if it had a record before this rectangle and has none now. If owner 7
      // hides the last record of owner 4, both sets must be {4}. Draining after each rectangle
      // keeps reports of different steps apart.
      std::set<int> gone;
      for (int ow : before)
        if (!withRecords.count(ow)) gone.insert(ow);
      ASSERT_EQ(reported, gone) << "pile " << pile;
    }
  }
}

}  // namespace
