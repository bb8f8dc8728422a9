// The rules the property dialogs apply without a window: clamps, the text
// sizes at 96 dpi, the offered frame label, the paste choice and the
// preview's fitting.
#include <gtest/gtest.h>

#include "items/dialog_values.h"

TEST(DialogValues, ClampsOnOpening) {
  const int widths[][2] = {{0, 1}, {1, 1}, {6, 6}, {9, 6}, {-5, 1}, {INT32_MIN, 1}, {INT32_MAX, 6}};
  for (auto& w : widths) EXPECT_EQ(clamp_line_width(w[0]), w[1]) << w[0];
  // Line types 0-2, corner kinds 0-1.
  EXPECT_EQ(clamp_kind(5, 2), 2);
  EXPECT_EQ(clamp_kind(-1, 2), 0);
  EXPECT_EQ(clamp_kind(3, 1), 1);
  EXPECT_EQ(clamp_kind(1, 1), 1);
}

TEST(DialogValues, TextSizesAtNinetySixDpi) {
  // |height| -> the size shown.
  const int rows[][2] = {{16, 11}, {-16, 11}, {5, 8}, {0, 8}, {200, 72}, {18, 12}, {-18, 12},
                         {17, 11}, {108, 72}, {107, 48}, {INT32_MIN, 72}};
  for (auto& r : rows) EXPECT_EQ(kFontSizes[font_size_index_for_height(r[0])], r[1]) << "height " << r[0];
  EXPECT_EQ(font_height_for_size(12), -18);
  EXPECT_EQ(font_height_for_size(11), -16);
  EXPECT_EQ(font_height_for_size(8), -12);
  EXPECT_EQ(font_height_for_size(72), -108);
  EXPECT_EQ(kFontSizes.front(), 8);
  EXPECT_EQ(kFontSizes.back(), 72);
}

namespace {

EventList Labels(std::initializer_list<std::pair<uint8_t, const char*>> events) {
  EventList list;
  for (auto& [kind, name] : events) {
    auto e = std::make_unique<event_object>();
    e->kind = kind;
    e->name = name;
    list.push_back(std::move(e));
  }
  return list;
}

}  // namespace

TEST(DialogValues, OfferedFrameLabelIsTheFirstFreeOne) {
  EXPECT_EQ(unique_frame_label(Labels({})), "Label0");
  EXPECT_EQ(unique_frame_label(Labels({{EVENT_FRAME_LABEL, "Label0"}, {EVENT_FRAME_LABEL, "Label2"}})), "Label1");
  // Compared exactly; only frame labels count.
  EXPECT_EQ(unique_frame_label(Labels({{EVENT_FRAME_LABEL, "label0"}})), "Label0");
  EXPECT_EQ(unique_frame_label(Labels({{EVENT_ACTIONS, "Label0"}})), "Label0");
  EXPECT_EQ(unique_frame_label(Labels({{EVENT_FRAME_LABEL, "Label0"}, {EVENT_FRAME_LABEL, "Label1"}})), "Label2");
}

TEST(DialogValues, PasteChoiceOutsideTheTwoIsNeither) {
  const int rows[][2] = {{0, 0}, {1, 1}, {2, -1}, {7, -1}, {-1, -1}, {-1038, -1}};
  for (auto& r : rows) EXPECT_EQ(paste_choice(r[0]), r[1]) << r[0];
}

TEST(DialogValues, PreviewFitting) {
  struct Row {
    int aw, ah, w, h;
    PreviewRect want;
  };
  const Row rows[] = {
      {144, 115, 200, 100, {0, 21, 144, 72}},   // wide: full width, centred vertically
      {144, 115, 100, 200, {43, 0, 57, 115}},   // tall: full height, centred horizontally
      {144, 115, 10, 10, {14, 0, 115, 115}},    // small pictures are enlarged
      {144, 115, 0, 0, {}},                     // no size: nothing drawn
      {144, 115, 0, 50, {}},
      {144, 115, 50, -3, {}},
      {0, 115, 50, 50, {}},
      {144, 115, 2000000000, 1, {0, 57, 144, 0}},
  };
  for (const Row& r : rows) EXPECT_EQ(fit_preview(r.aw, r.ah, r.w, r.h), r.want) << r.w << "x" << r.h;
}
