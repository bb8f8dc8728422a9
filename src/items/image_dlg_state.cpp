/*
 * Tracks the picture an image dialog previews, hands back the one confirmed, and paints the
 * preview over a checkerboard. Select and Browse both go through SetPreview, which restarts the
 * time that Tick measures against. preview_ only points at an entry, while own_ holds one loaded
 * outside the store, so the two are set together. Ok and Cancel clear both, after which Tick and
 * Draw find no preview.
 */
#include "items/image_dlg_state.h"

#include <QPainter>
#include <algorithm>
#include <cctype>

#include "items/dialog_values.h"
#include "items/image_cache.h"
#include "items/object_store.h"

namespace {

std::string folded(const std::string& s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

ImageDlgState::ImageDlgState(object_store* store) : store_(store) {}

ImageDlgState::~ImageDlgState() = default;

std::vector<std::string> ImageDlgState::ListPaths() const {
  std::vector<std::string> paths;
  if (!store_) return paths;
  for (const auto& e : store_->images())
    if (e) paths.push_back(e->path);
  // Paths that differ only in case keep the store's order, because the sort is stable.
  std::stable_sort(paths.begin(), paths.end(),
                   [](const std::string& a, const std::string& b) { return folded(a) < folded(b); });
  return paths;
}

int ImageDlgState::InitialRow(const std::string& path) const {
  const std::vector<std::string> paths = ListPaths();
  if (paths.empty()) return -1;
  for (size_t i = 0; i < paths.size(); ++i)
    if (same_image_path(paths[i], path)) return int(i);
  // No match: the picture added to the cache last.
  const std::string& last = store_->images().back()->path;
  for (size_t i = 0; i < paths.size(); ++i)
    if (paths[i] == last) return int(i);
  return int(paths.size()) - 1;
}

void ImageDlgState::SetPreview(image_cache_entry* entry, std::unique_ptr<image_cache_entry> own, uint64_t now_ms) {
  // A picture browsed to earlier is ours alone: it goes whenever the
  // preview changes, whatever comes next.
  own_ = std::move(own);
  preview_ = entry;
  changed_ms_ = now_ms;
}

void ImageDlgState::Select(const std::string& path, uint64_t now_ms) {
  if (!store_) return;
  SetPreview(store_->find_image(path, true), nullptr, now_ms);
}

void ImageDlgState::Browse(const std::string& path, uint64_t now_ms) {
  if (!store_) return;
  std::unique_ptr<image_cache_entry> own;
  image_cache_entry* entry = store_->find_image(path, false, &own);
  SetPreview(entry, std::move(own), now_ms);
}

image_cache_entry* ImageDlgState::Ok(const std::string& path) {
  if (!store_) return nullptr;
  // The preview may be the very file being added: let it go first so the
  // cache loads its own copy.
  preview_ = nullptr;
  own_.reset();
  result_ = store_->find_image(path, true);
  return result_;
}

void ImageDlgState::Cancel() {
  preview_ = nullptr;
  own_.reset();
}

bool ImageDlgState::Tick(uint64_t now_ms) {
  if (!preview_ || preview_->frame_count() <= 1) return false;
  // The subtraction is unsigned: a clock behind changed_ms_ wraps to a huge difference, which the
  // second test rejects. With a duration of 100 and a change at 1000, a tick at 1100 stays and one
  // at 1101 steps.
  if (!(preview_->frame_duration() < now_ms - changed_ms_) || now_ms < changed_ms_) return false;
  preview_->next_frame();
  // Counted from this tick, so a late one moves a single frame and does not catch up.
  changed_ms_ = now_ms;
  return true;
}

void ImageDlgState::Draw(QPainter& dc, int area_w, int area_h) const {
  // Partial squares count: a height of 40 gives rows at 0, 16 and 32, the last reaching 48.
  for (int row = 0; row * 16 < area_h; ++row)
    for (int col = 0; col * 16 < area_w; ++col)
      dc.fillRect(col * 16, row * 16, 16, 16, (row % 2) == (col % 2) ? QColor(255, 255, 255) : QColor(200, 200, 200));
  if (!preview_) return;
  const auto [w, h] = preview_->size();
  const PreviewRect r = fit_preview(area_w, area_h, w, h);
  if (r.w <= 0 || r.h <= 0) return;
  preview_->draw(dc, r.x, r.y, r.w, r.h);
}
