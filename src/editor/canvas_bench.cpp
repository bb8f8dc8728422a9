/*
 * Edits paths of straight and quadratic segments with the mouse and draws them into a 24-bit
 * picture held in memory. The bench owns the pixels, the canvas and the tools, and passes each
 * mouse event to the path being created or to the active one. A tool changes its node list, then
 * has the host flatten the nodes into a new outline and mark the picture dirty. Drawing waits for
 * Paint, which does nothing while the picture is clean. Tools call back into the bench for
 * rendering and freeing, so they must not outlive its canvas.
 */
#include "editor/canvas_bench.h"

#include <libart_lgpl/art_svp.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kNear = 6;
constexpr int kHandleSize = 6;
constexpr uint32_t kHandleRgb = 0x0000FF;  // blue, seen on white and on black
constexpr uint32_t kOpaqueBlack = 0x000000FF;

// The reach is a square, edges included: a point 6 off on both axes still counts.
bool Within(const DPoint& p, double x, double y) { return std::abs(p.x - x) <= kNear && std::abs(p.y - y) <= kNear; }

}  // namespace

void PathNode::InitPoint(int k, double x, double y) {
  kind = k;
  a.Set(x, y);
  b = DPoint::Zero();
}

void PathNode::InitCurve(double cx, double cy, double ex, double ey) {
  kind = 2;
  a.Set(cx, cy);
  b.Set(ex, ey);
}

// --- path tool ---

CanvasPathTool::CanvasPathTool(CanvasHost* host, double width, uint32_t colour)
    : host_(host), width_(width), colour_(colour) {}

CanvasPathTool::~CanvasPathTool() {
  if (svp_) host_->FreeSvp(svp_);
}

// Exact comparison is enough because Close copies the start point and MoveSelected writes the same
// values to both ends. Two nodes never count as closed.
bool CanvasPathTool::Closed() const {
  return nodes_.size() > 2 && nodes_.back().OnCurve().Equals(nodes_.front().a);
}

// The lowest index wins, so the shared point of a closed path reports node 0, not the last node.
int CanvasPathTool::NearestNode(double x, double y) const {
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (Within(nodes_[i].OnCurve(), x, y)) return static_cast<int>(i);
  return -1;
}

bool CanvasPathTool::ControlHit(double x, double y) const {
  return selected_ >= 0 && selected_ < static_cast<int>(nodes_.size()) && nodes_[selected_].kind == 2 &&
         Within(nodes_[selected_].a, x, y);
}

// OnCurve returns a reference, so this overwrites the last node's end point; a curve keeps its
// control point.
void CanvasPathTool::Close() {
  if (!nodes_.empty()) nodes_.back().OnCurve() = nodes_.front().a;
}

// With fewer than two nodes the outline is null, and the bench then skips the path when hit
// testing.
void CanvasPathTool::Rebuild() {
  if (svp_) host_->FreeSvp(svp_);
  svp_ = nodes_.size() >= 2 ? host_->NodesToSvp(nodes_, width_, false) : nullptr;
  host_->InvalidateAll();
}

void CanvasPathTool::MoveSelected(double x, double y) {
  if (selected_ < 0 || selected_ >= static_cast<int>(nodes_.size())) return;
  if (control_selected_) {
    nodes_[selected_].a.Set(x, y);
    return;
  }
  // Must be read before the move, which pulls the ends apart and would make the path look open.
  const bool closed = Closed();
  nodes_[selected_].OnCurve().Set(x, y);
  // The two ends of a closed path are one point.
  if (closed && selected_ == 0) nodes_.back().OnCurve().Set(x, y);
  if (closed && selected_ == static_cast<int>(nodes_.size()) - 1) nodes_.front().a.Set(x, y);
}

bool CanvasPathTool::MouseDown(int x, int y, int button) {
  if (button != kLeftButton) return state == kCreating;
  down_.Set(x, y);
  added_ = false;
  drawing_ = false;
  // Tested before the nodes, so a control point lying near a node can still be grabbed.
  if (ControlHit(x, y)) {
    control_selected_ = true;
    hit_node_ = selected_;
    host_->InvalidateAll();
    return true;
  }
  const int hit = NearestNode(x, y);
  if (hit >= 0) {
    // While creating, a press on the shared point picks the last node, the one that may carry a
    // control point.
    selected_ = (state == kCreating && Closed() && hit == 0) ? static_cast<int>(nodes_.size()) - 1 : hit;
    control_selected_ = false;
    hit_node_ = selected_;
    host_->InvalidateAll();
    return true;
  }
  hit_node_ = -1;
  // Refusing a miss lets the bench look for another path under the mouse.
  if (state != kCreating) return false;
  if (nodes_.empty() || !Closed()) {
    PathNode node;
    node.InitPoint(nodes_.empty() ? 0 : 1, x, y);
    nodes_.push_back(node);
    selected_ = static_cast<int>(nodes_.size()) - 1;
    control_selected_ = false;
    added_ = true;
    Rebuild();
  }
  return true;
}

void CanvasPathTool::MouseMove(int x, int y, int button) {
  if (button != kLeftButton) return;
  // At least two nodes are needed because a curve starts at the node before it; dragging right
  // after the first click changes nothing.
  if (state == kCreating && hit_node_ < 0 && added_ && nodes_.size() >= 2 && !Closed()) {
    if (!drawing_) {
      // A drag after a click makes the new segment a curve through the
      // down point.
      nodes_.back().InitCurve(down_.x, down_.y, x, y);
      drawing_ = true;
    } else {
      // Only the end follows the mouse. Pressing at (50,20) and dragging to (80,40) gives control
      // (50,20) and end (80,40).
      nodes_.back().b.Set(x, y);
    }
    Rebuild();
    return;
  }
  if (hit_node_ >= 0 && selected_ >= 0) {
    MoveSelected(x, y);
    Rebuild();
  }
}

void CanvasPathTool::MouseUp(int x, int y, int button) {
  if (state != kCreating) {
    hit_node_ = -1;
    return;
  }
  if (button == kRightButton) {
    // Nothing to remove on an empty path.
    if (nodes_.empty()) return;
    nodes_.pop_back();
    // Removing the only node brings the selection to -1.
    selected_ = std::min(selected_, static_cast<int>(nodes_.size()) - 1);
    control_selected_ = false;
    Rebuild();
    return;
  }
  if (button != kLeftButton) return;
  const int last = static_cast<int>(nodes_.size()) - 1;
  // A click without movement on either end of an open path closes it with a straight segment. The
  // added_ test keeps the click that has just placed the last node from closing the path at once.
  if (down_.Equals(DPoint{double(x), double(y)}) && nodes_.size() > 2 && (selected_ == 0 || selected_ == last) &&
      !control_selected_ && !Closed() && !added_) {
    PathNode node;
    node.InitPoint(1, x, y);
    nodes_.push_back(node);
    // Replaces the clicked position with the exact start: with a start of (10,10), a click at
    // (12,9) still ends at (10,10).
    Close();
    selected_ = static_cast<int>(nodes_.size()) - 1;
    Rebuild();
  } else if (selected_ == last && last > 1 && !Closed() && Within(nodes_.front().a, nodes_[last].OnCurve().x,
                                                                    nodes_[last].OnCurve().y)) {
    // An end dropped near the start snaps onto it, without an extra node.
    Close();
    Rebuild();
  }
  drawing_ = false;
}

void CanvasPathTool::MoveBy(double dx, double dy) {
  for (PathNode& n : nodes_) {
    n.a.Set(n.a.x + dx, n.a.y + dy);
    if (n.kind == 2) n.b.Set(n.b.x + dx, n.b.y + dy);
  }
  Rebuild();
}

void CanvasPathTool::Deselect() {
  selected_ = -1;
  control_selected_ = false;
  host_->InvalidateAll();
}

void CanvasPathTool::Draw() {
  if (svp_) host_->RenderSvp(svp_, kOpaqueBlack);
  (void)colour_;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const DPoint& p = nodes_[i].OnCurve();
    host_->DrawHandle(p.x, p.y, kHandleSize, kHandleRgb, static_cast<int>(i) == selected_);
  }
  if (selected_ >= 0 && selected_ < static_cast<int>(nodes_.size()) && nodes_[selected_].kind == 2)
    host_->DrawHandle(nodes_[selected_].a.x, nodes_[selected_].a.y, kHandleSize, kHandleRgb, control_selected_);
}

// --- bench ---

CanvasBench::CanvasBench(int width, int height) { Resize(width, height); }

CanvasBench::~CanvasBench() {
  // Tools free their outlines through canvas_, so they go before it is detached.
  creating_.reset();
  tools_.clear();
  canvas_.Detach();
}

void CanvasBench::Resize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16.
  stride_ = (width_ * 3 + 3) & ~3;
  pixels_.assign(static_cast<size_t>(stride_) * height_, 0xFF);
  // Top-down rows: the canvas gets the last row and a negative stride.
  canvas_.Attach(pixels_.data() + static_cast<size_t>(stride_) * (height_ - 1), width_, height_, -stride_);
  dirty_ = true;
}

void CanvasBench::FinishCreating() {
  if (!creating_) return;
  creating_->state = CanvasPathTool::kEditing;
  // Taken before the move empties creating_. It stays valid as tools_ grows, since the vector
  // moves the owning pointers and not the tools.
  active_ = creating_.get();
  tools_.push_back(std::move(creating_));
}

void CanvasBench::SetMode(int mode) {
  // Runs for either mode, so choosing create again ends the current path and starts another.
  FinishCreating();
  mode_ = mode;
  if (mode == kCreate) {
    if (active_) active_->Deselect();
    active_ = nullptr;
    creating_ = std::make_unique<CanvasPathTool>(this, 1.0, 0);
  }
  dirty_ = true;
}

void CanvasBench::MouseDown(int x, int y, int button) {
  // Kept because move and release events arrive without a button.
  button_ = button;
  if (creating_) {
    creating_->MouseDown(x, y, button);
    return;
  }
  // The active path goes first, as its handles can lie outside its filled shape.
  if (active_ && active_->MouseDown(x, y, button)) return;
  if (button != kLeftButton) return;
  for (auto& tool : tools_) {
    if (tool->path() && HitTestTolerant(tool->path(), x, y)) {
      if (active_ && active_ != tool.get()) active_->Deselect();
      active_ = tool.get();
      dragged_ = active_;
      last_x_ = x, last_y_ = y;
      dirty_ = true;
      return;
    }
  }
}

void CanvasBench::MouseMove(int x, int y) {
  if (button_ == kLeftButton && dragged_) {
    dragged_->MoveBy(x - last_x_, y - last_y_);
    last_x_ = x, last_y_ = y;
    return;
  }
  if (creating_)
    creating_->MouseMove(x, y, button_);
  else if (active_)
    active_->MouseMove(x, y, button_);
}

void CanvasBench::MouseUp(int x, int y) {
  if (button_ == kLeftButton && dragged_) {
    // Applies the remaining distance up to the release point before the drag ends.
    MouseMove(x, y);
    dragged_ = nullptr;
  } else if (creating_) {
    creating_->MouseUp(x, y, button_);
  } else if (active_) {
    active_->MouseUp(x, y, button_);
  }
  button_ = kNoButton;
}

void CanvasBench::Paint() {
  if (!dirty_) return;
  std::fill(pixels_.begin(), pixels_.end(), 0xFF);
  if (creating_) creating_->Draw();
  for (auto& tool : tools_) tool->Draw();
  dirty_ = false;
}

void CanvasBench::DrawHandle(double x, double y, int size, uint32_t rgb, bool filled) {
  // For size 6 at 100 the square covers 97 to 102.
  const int left = static_cast<int>(std::lround(x)) - size / 2, top = static_cast<int>(std::lround(y)) - size / 2;
  for (int yy = top; yy < top + size; ++yy) {
    if (yy < 0 || yy >= height_) continue;
    for (int xx = left; xx < left + size; ++xx) {
      if (xx < 0 || xx >= width_) continue;
      const bool edge = xx == left || yy == top || xx == left + size - 1 || yy == top + size - 1;
      if (!filled && !edge) continue;
      uint8_t* p = pixels_.data() + static_cast<size_t>(yy) * stride_ + xx * 3;
      // The low byte of 0xRRGGBB is blue, which comes first in the picture.
      p[0] = rgb & 0xFF, p[1] = (rgb >> 8) & 0xFF, p[2] = (rgb >> 16) & 0xFF;
    }
  }
}

ArtSVP* CanvasBench::NodesToSvp(const std::vector<PathNode>& nodes, double width, bool stroke) {
  std::vector<ArtVpath> v;
  DPoint previous;
  for (const PathNode& n : nodes) {
    if (n.kind == 2) {
      const DPoint& p0 = previous;
      // Starts at 1 because the previous node has already emitted the start point. From (0,0) with
      // control (10,0) and end (10,10), k = 5 gives (7.5, 2.5).
      for (int k = 1; k <= 10; ++k) {
        const double t = k / 10.0;
        const double px = p0.x + 2 * t * (n.a.x - p0.x) + t * t * (p0.x - 2 * n.a.x + n.b.x);
        const double py = p0.y + 2 * t * (n.a.y - p0.y) + t * t * (p0.y - 2 * n.a.y + n.b.y);
        v.push_back({ART_LINETO, px, py});
      }
      previous = n.b;
    } else {
      v.push_back({n.kind == 0 ? ART_MOVETO : ART_LINETO, n.a.x, n.a.y});
      previous = n.a;
    }
  }
  // libart finds the end of the path by this entry, as no length is passed.
  v.push_back({ART_END, 0, 0});
  return stroke ? canvas_.stroke_vpath(v.data(), width) : canvas_.svp_from_vpath(v.data());
}

void CanvasBench::RenderSvp(const ArtSVP* svp, uint32_t rgba) { canvas_.render_svp(svp, rgba); }

void CanvasBench::FreeSvp(ArtSVP* svp) { canvas_.free_svp(svp); }

bool CanvasBench::HitTestTolerant(const ArtSVP* svp, int x, int y) {
  static constexpr int kAround[5][2] = {{0, 0}, {0, -1}, {-1, 0}, {1, 0}, {0, 1}};
  for (const auto& d : kAround)
    if (canvas_.hit_test(svp, x + d[0], y + d[1])) return true;
  return false;
}
