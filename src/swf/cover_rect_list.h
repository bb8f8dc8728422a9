#pragma once
// Which pictures of a pile of opaque rectangles are still visible. Each
// rectangle has an owner; adding a rectangle on top cuts away what it hides,
// and an owner whose last visible piece is gone is reported as covered.
#include <cstdint>
#include <cstddef>
#include <list>
#include <vector>

#include "platform/rect.h"

struct CoverRect {
  platform::Rect rect;  // right and bottom exclusive
  const void* owner = nullptr;
  void Set(const platform::Rect& r, const void* o) {
    rect = r;
    owner = o;
  }
};

class CoverRectList {
  using List = std::list<CoverRect>;

 public:
  // A place in the rectangle list; false past the last record.
  class Position {
   public:
    Position() = default;
    explicit operator bool() const { return valid_; }

   private:
    friend class CoverRectList;
    Position(List::const_iterator it, bool valid) : it_(it), valid_(valid) {}
    List::const_iterator it_;
    bool valid_ = false;
  };

  CoverRectList() = default;
  ~CoverRectList() { ReleaseRecords(); }
  CoverRectList(const CoverRectList&) = delete;
  CoverRectList& operator=(const CoverRectList&) = delete;

  void RemoveAll();
  void AddRect(const platform::Rect& rect, const void* owner);

  Position GetHeadPosition() const;
  // The owner at the position; the position moves to the next record.
  const void* GetNextOwner(Position& pos) const;
  // The rectangle at the position, moving on likewise.
  const CoverRect& GetNext(Position& pos) const;
  size_t GetCount() const { return records_.size(); }

  // Covered owners: a position from 1, 0 when there are none. Walking past
  // the last entry empties the covered list.
  size_t GetCoveredHeadPosition() const { return covered_.empty() ? 0 : 1; }
  const void* GetNextCovered(size_t& pos);

  // 1 A covered, 2 B a hole in A, 3 A partly covered, 4 apart, 6 null.
  static int Classify(const platform::Rect& a, const platform::Rect& b);
  // pieces[0] is the hidden part, the others the visible rest; returns n.
  static int SplitPartial(const platform::Rect& a, const platform::Rect& b, platform::Rect pieces[4]);

 private:
  void ReleaseRecords();
  List records_;
  std::vector<const void*> covered_;
};
