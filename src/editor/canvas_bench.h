#pragma once
// The small bench for the vector canvas: paths of straight and quadratic
// curve segments drawn and edited with the mouse into an off-screen 24-bit
// picture. The window on top only forwards mouse events and shows the
// picture.
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/vector_canvas.h"

struct DPoint {
  double x = 0, y = 0;
  static DPoint Zero() { return {}; }
  void Set(double nx, double ny) { x = nx, y = ny; }
  bool Equals(const DPoint& o) const { return x == o.x && y == o.y; }
};

// kind 0 move-to, 1 line-to: a is the point, b zero. kind 2 curve-to: a is
// the control point, b the end point.
struct PathNode {
  int kind = 0;
  DPoint a, b;
  void InitPoint(int k, double x, double y);
  void InitCurve(double cx, double cy, double ex, double ey);
  DPoint& OnCurve() { return kind == 2 ? b : a; }
  const DPoint& OnCurve() const { return kind == 2 ? b : a; }
};

// What a tool needs of the window it draws in.
class CanvasHost {
 public:
  virtual ~CanvasHost() = default;
  // A size x size square centred on the point in colour 0xRRGGBB, filled or
  // outlined with one pixel.
  virtual void DrawHandle(double x, double y, int size, uint32_t rgb, bool filled) = 0;
  // Curve nodes are flattened into 10 straight pieces; stroked with width
  // when stroke is set, else the filled outline. Caller frees it.
  virtual ArtSVP* NodesToSvp(const std::vector<PathNode>& nodes, double width, bool stroke) = 0;
  virtual void RenderSvp(const ArtSVP* svp, uint32_t rgba) = 0;
  virtual void FreeSvp(ArtSVP* svp) = 0;
  // A hit at the point or one pixel up, left, right or down.
  virtual bool HitTestTolerant(const ArtSVP* svp, int x, int y) = 0;
  virtual void InvalidateAll() = 0;
};

enum { kNoButton = 0, kLeftButton = 1, kRightButton = 2 };

class CanvasPathTool {
 public:
  enum State { kIdle = 0, kEditing = 1, kCreating = 2 };
  CanvasPathTool(CanvasHost* host, double width, uint32_t colour);
  ~CanvasPathTool();
  CanvasPathTool(const CanvasPathTool&) = delete;
  CanvasPathTool& operator=(const CanvasPathTool&) = delete;

  // True when the tool took the event.
  bool MouseDown(int x, int y, int button);
  void MouseMove(int x, int y, int button);
  void MouseUp(int x, int y, int button);
  void Draw();
  void MoveBy(double dx, double dy);
  void Deselect();

  State state = kCreating;
  const std::vector<PathNode>& nodes() const { return nodes_; }
  const ArtSVP* path() const { return svp_; }
  int selected() const { return selected_; }
  bool Closed() const;
  // The first node whose on-curve point lies within 6 pixels, or -1.
  int NearestNode(double x, double y) const;

 private:
  bool ControlHit(double x, double y) const;
  void Close();
  void MoveSelected(double x, double y);
  void Rebuild();

  CanvasHost* host_;
  std::vector<PathNode> nodes_;
  ArtSVP* svp_ = nullptr;
  int selected_ = -1;
  bool control_selected_ = false;
  int hit_node_ = -1;  // the node hit by the last down click, -1 none
  bool added_ = false;  // the last down click added a node
  bool drawing_ = false;  // a curve end follows the mouse
  DPoint down_;
  double width_;
  uint32_t colour_;
};

// The bench: the picture, its canvas and the tool manager.
class CanvasBench : public CanvasHost {
 public:
  enum Mode { kSelect = 0, kCreate = 1 };
  CanvasBench(int width, int height);
  ~CanvasBench() override;

  void Resize(int width, int height);
  void SetMode(int mode);
  int mode() const { return mode_; }
  void MouseDown(int x, int y, int button);
  void MouseMove(int x, int y);
  void MouseUp(int x, int y);
  // Repaints the picture when dirty: white, then every tool.
  void Paint();
  bool dirty() const { return dirty_; }

  // Top-down rows of blue, green, red bytes.
  const uint8_t* pixels() const { return pixels_.data(); }
  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return stride_; }

  const std::vector<std::unique_ptr<CanvasPathTool>>& tools() const { return tools_; }
  CanvasPathTool* creating() const { return creating_.get(); }
  CanvasPathTool* active() const { return active_; }

  void DrawHandle(double x, double y, int size, uint32_t rgb, bool filled) override;
  ArtSVP* NodesToSvp(const std::vector<PathNode>& nodes, double width, bool stroke) override;
  void RenderSvp(const ArtSVP* svp, uint32_t rgba) override;
  void FreeSvp(ArtSVP* svp) override;
  bool HitTestTolerant(const ArtSVP* svp, int x, int y) override;
  void InvalidateAll() override { dirty_ = true; }

 private:
  void FinishCreating();

  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0, stride_ = 0;
  VectorCanvas canvas_;
  bool dirty_ = true;
  int button_ = kNoButton;
  int mode_ = kSelect;
  std::vector<std::unique_ptr<CanvasPathTool>> tools_;
  std::unique_ptr<CanvasPathTool> creating_;
  CanvasPathTool* active_ = nullptr;
  CanvasPathTool* dragged_ = nullptr;
  int last_x_ = 0, last_y_ = 0;
};
