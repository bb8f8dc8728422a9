/*
 * Keeps a flat list of rectangle pieces, each with its owner. AddRect compares the new rectangle
 * with the stored pieces through Classify, which works one axis at a time, and where a piece is
 * cut, the strips around the cut take its place: four for a hole, otherwise those from
 * SplitPartial. An owner that had pieces before the call and has none after it goes to covered_,
 * which gathers over several calls until GetNextCovered hands out its last entry or the list is
 * emptied. Rectangles must be added from the bottom up, because a later one cuts the earlier ones.
 */
#include "swf/cover_rect_list.h"

#include <algorithm>
#include <unordered_set>

namespace {
// Relation on one axis: 1 apart, 2 A inside B, 3 B strictly inside A, 4 partial.
int Axis(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
  // The tests are strict, so ranges that only touch are not apart: 0 to 10 against 10 to 20 gives
  // 4. The split then finds an empty hidden part, and the visible strips still add up to A.
  if (a1 < b0 || b1 < a0) return 1;
  if (a0 >= b0 && a1 <= b1) return 2;
  if (a0 < b0 && b1 < a1) return 3;
  return 4;
}
}  // namespace

void CoverRectList::ReleaseRecords() {
  covered_.clear();
  for (CoverRect& r : records_) r = CoverRect{};
  records_.clear();
}

void CoverRectList::RemoveAll() { ReleaseRecords(); }

int CoverRectList::Classify(const platform::Rect& a, const platform::Rect& b) {
  // A default-made rectangle neither cuts nor is cut. AddRect still stores it, and its record
  // stays until the list is emptied, so its owner is not reported as covered.
  if (a == platform::Rect{} || b == platform::Rect{}) return 6;
  const int h = Axis(a.left, a.right, b.left, b.right);
  const int v = Axis(a.top, a.bottom, b.top, b.bottom);
  // Mixed results end as 3: a band B running right across A gives 2 on one axis and 3 on the
  // other, which is a partial cover.
  if (h == 2 && v == 2) return 1;
  if (h == 3 && v == 3) return 2;
  if (h == 1 || v == 1) return 4;
  return 3;
}

int CoverRectList::SplitPartial(const platform::Rect& A, const platform::Rect& B, platform::Rect p[4]) {
  // Each code tells how B meets A on its axis: 0 B reaches past A's far end, 1 B spans A, 2 B
  // begins and ends within A, 3 B takes A's near end. With A = (0,0,10,10) and B = (5,5,15,15)
  // both codes are 0: the hidden part is (5,5,10,10), the rest (0,0,10,5) and (0,5,5,10), and the
  // areas 25 + 50 + 25 make up A's 100.
  const int cx = (B.left <= A.left ? 1 : 0) + (B.right <= A.right ? 2 : 0);
  const int cy = (B.top <= A.top ? 1 : 0) + (B.bottom <= A.bottom ? 2 : 0);
  auto R = [](int32_t l, int32_t t, int32_t r, int32_t b) { return platform::Rect{l, t, r, b}; };
  switch (cx * 4 + cy) {
    case 0 * 4 + 0:
      p[0] = R(B.left, B.top, A.right, A.bottom);
      p[1] = R(A.left, A.top, A.right, B.top);
      p[2] = R(A.left, B.top, B.left, A.bottom);
      return 3;
    case 0 * 4 + 1:
      p[0] = R(B.left, A.top, A.right, A.bottom);
      p[1] = R(A.left, A.top, B.left, A.bottom);
      return 2;
    case 0 * 4 + 2:
      p[0] = R(B.left, B.top, A.right, B.bottom);
      p[1] = R(A.left, A.top, B.left, A.bottom);
      p[2] = R(B.left, A.top, A.right, B.top);
      p[3] = R(B.left, B.bottom, A.right, A.bottom);
      return 4;
    case 0 * 4 + 3:
      p[0] = R(B.left, A.top, A.right, B.bottom);
      p[1] = R(A.left, A.top, B.left, A.bottom);
      p[2] = R(B.left, B.bottom, A.right, A.bottom);
      return 3;
    case 1 * 4 + 0:
      p[0] = R(A.left, B.top, A.right, A.bottom);
      p[1] = R(A.left, A.top, A.right, B.top);
      return 2;
    case 1 * 4 + 2:
      p[0] = R(A.left, B.top, A.right, B.bottom);
      p[1] = R(A.left, A.top, A.right, B.top);
      p[2] = R(A.left, B.bottom, A.right, A.bottom);
      return 3;
    case 1 * 4 + 3:
      p[0] = R(A.left, A.top, A.right, B.bottom);
      p[1] = R(A.left, B.bottom, A.right, A.bottom);
      return 2;
    case 2 * 4 + 0:
      p[0] = R(B.left, B.top, B.right, A.bottom);
      p[1] = R(A.left, A.top, A.right, B.top);
      p[2] = R(A.left, B.top, B.left, A.bottom);
      p[3] = R(B.right, B.top, A.right, A.bottom);
      return 4;
    case 2 * 4 + 1:
      p[0] = R(B.left, A.top, B.right, A.bottom);
      p[1] = R(A.left, A.top, B.left, A.bottom);
      p[2] = R(B.right, A.top, A.right, A.bottom);
      return 3;
    case 2 * 4 + 3:
      p[0] = R(B.left, A.top, B.right, B.bottom);
      p[1] = R(A.left, A.top, B.left, B.bottom);
      p[2] = R(B.right, A.top, A.right, B.bottom);
      p[3] = R(A.left, B.bottom, A.right, A.bottom);
      return 4;
    case 3 * 4 + 0:
      p[0] = R(A.left, B.top, B.right, A.bottom);
      p[1] = R(A.left, A.top, A.right, B.top);
      p[2] = R(B.right, B.top, A.right, A.bottom);
      return 3;
    case 3 * 4 + 1:
      p[0] = R(A.left, A.top, B.right, A.bottom);
      p[1] = R(B.right, A.top, A.right, A.bottom);
      return 2;
    case 3 * 4 + 2:
      p[0] = R(A.left, B.top, B.right, B.bottom);
      p[1] = R(A.left, A.top, B.right, B.top);
      p[2] = R(B.right, A.top, A.right, A.bottom);
      p[3] = R(A.left, B.bottom, B.right, A.bottom);
      return 4;
    case 3 * 4 + 3:
      p[0] = R(A.left, A.top, B.right, B.bottom);
      p[1] = R(B.right, A.top, A.right, B.bottom);
      p[2] = R(A.left, B.bottom, A.right, A.bottom);
      return 3;
    default:  // (1, 1) and (2, 2): A stays whole
      return 0;
  }
}

void CoverRectList::AddRect(const platform::Rect& B, const void* owner) {
  // The owners are noted before the new record goes in, once each and in list order, which is also
  // the order in which covered ones are reported.
  std::vector<const void*> owners;
  {
    std::unordered_set<const void*> seen;
    for (const CoverRect& r : records_)
      if (seen.insert(r.owner).second) owners.push_back(r.owner);
  }
  records_.push_front(CoverRect{B, owner});
  // The walk starts behind the new record, so B is not compared with itself. Pieces pushed to the
  // front during the walk are not visited either, and need not be, as they already lie outside B.
  // List order therefore does not tell which rectangle is on top.
  auto it = std::next(records_.begin());
  while (it != records_.end()) {
    // Taken before the switch, because erasing the record makes its own iterator invalid.
    auto next = std::next(it);
    CoverRect& rec = *it;
    const platform::Rect A = rec.rect;
    switch (Classify(A, B)) {
      case 1:
      case 5:
        rec = CoverRect{};
        records_.erase(it);
        break;
      case 2:
        // Four strips surround the hole: full width above and below, and left and right only as
        // high as B, so that they do not overlap. The old record is reused for the bottom one.
        records_.push_front(CoverRect{{A.left, A.top, A.right, B.top}, rec.owner});
        records_.push_front(CoverRect{{A.left, B.top, B.left, B.bottom}, rec.owner});
        records_.push_front(CoverRect{{B.right, B.top, A.right, B.bottom}, rec.owner});
        rec.rect = {A.left, B.bottom, A.right, A.bottom};
        break;
      case 3: {
        platform::Rect p[4];
        const int n = SplitPartial(A, B, p);
        if (n <= 0) break;
        // Copied now because the record may be erased before the remaining strips are stored.
        const void* o = rec.owner;
        // The first strip can be empty when edges coincide: A = (0,0,10,10) under B = (0,0,10,5)
        // gives p[1] = (10,0,10,5), so the record goes and only p[2] = (0,5,10,10) is stored.
        if (!p[1].empty()) {
          rec.rect = p[1];
        } else {
          rec = CoverRect{};
          records_.erase(it);
        }
        for (int k = 2; k < n; ++k)
          if (!p[k].empty()) records_.push_front(CoverRect{p[k], o});
        break;
      }
      default:
        break;
    }
    it = next;
  }
  // The new owner cannot count as covered here, even if all its older pieces are gone, since its
  // new record is in the list.
  std::unordered_set<const void*> remaining;
  for (const CoverRect& r : records_) remaining.insert(r.owner);
  for (const void* o : owners)
    if (!remaining.count(o)) covered_.push_back(o);
}

CoverRectList::Position CoverRectList::GetHeadPosition() const {
  return Position(records_.cbegin(), !records_.empty());
}

const CoverRect& CoverRectList::GetNext(Position& pos) const {
  // The position must be true on entry, as the iterator is followed without a check. The returned
  // reference lasts only as long as the record stays in the list.
  const CoverRect& r = *pos.it_;
  ++pos.it_;
  pos.valid_ = pos.it_ != records_.cend();
  return r;
}

const void* CoverRectList::GetNextOwner(Position& pos) const { return GetNext(pos).owner; }

const void* CoverRectList::GetNextCovered(size_t& pos) {
  if (pos == 0 || pos > covered_.size()) {
    pos = 0;
    return nullptr;
  }
  const void* o = covered_[pos - 1];
  ++pos;
  // The call that returns the last entry also clears the list and sets pos to 0. With two entries,
  // positions 1 and 2 return them, and the second call ends the walk.
  if (pos > covered_.size()) {
    pos = 0;
    covered_.clear();
  }
  return o;
}
