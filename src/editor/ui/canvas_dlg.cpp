/*
 * Shows a CanvasBench on screen and passes it size changes and left and right mouse input. The
 * bench draws into its own pixel buffer; the widget calls Paint before it reads that buffer and
 * asks Qt for a repaint after input. The dialog's buttons switch the bench's mode through bench().
 */
#include "editor/ui/canvas_dlg.h"

#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/translate_window.h"

namespace {

int ButtonOf(Qt::MouseButton b) {
  return b == Qt::LeftButton ? kLeftButton : b == Qt::RightButton ? kRightButton : kNoButton;
}

}  // namespace

CCanvasWnd::CCanvasWnd(QWidget* parent) : QWidget(parent), bench_(std::make_unique<CanvasBench>(400, 300)) {
  setObjectName(QStringLiteral("canvas1255"));
  // Qt does not clear the background first; the picture covers the widget because resizeEvent
  // gives the bench the same size.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(400, 300);
}

CCanvasWnd::~CCanvasWnd() = default;

QImage CCanvasWnd::Picture() {
  bench_->Paint();
  // This QImage constructor borrows the bench's buffer, so copy() is needed for a result that
  // outlives later painting or resizing.
  return QImage(bench_->pixels(), bench_->width(), bench_->height(), bench_->stride(), QImage::Format_BGR888)
      .copy();
}

void CCanvasWnd::paintEvent(QPaintEvent*) {
  bench_->Paint();
  QPainter painter(this);
  painter.drawImage(0, 0,
                    QImage(bench_->pixels(), bench_->width(), bench_->height(), bench_->stride(),
                           QImage::Format_BGR888));
}

void CCanvasWnd::resizeEvent(QResizeEvent*) { bench_->Resize(width(), height()); }

void CCanvasWnd::mousePressEvent(QMouseEvent* e) {
  const int button = ButtonOf(e->button());
  if (button == kNoButton) return;
  bench_->MouseDown(e->position().toPoint().x(), e->position().toPoint().y(), button);
  update();
}

void CCanvasWnd::mouseMoveEvent(QMouseEvent* e) {
  bench_->MouseMove(e->position().toPoint().x(), e->position().toPoint().y());
  // Plain hovering costs no repaint unless the bench reports a change.
  if (bench_->dirty()) update();
}

void CCanvasWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (ButtonOf(e->button()) == kNoButton) return;
  bench_->MouseUp(e->position().toPoint().x(), e->position().toPoint().y());
  update();
}

CCanvasDlg::CCanvasDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Vector canvas"));
  auto* layout = new QVBoxLayout(this);
  canvas_ = new CCanvasWnd(this);
  layout->addWidget(canvas_, 1);
  auto* row = new QHBoxLayout;
  auto* select = new QPushButton(QStringLiteral("&Select"), this);
  select->setObjectName(QStringLiteral("button1256"));
  auto* create = new QPushButton(QStringLiteral("C&reate"), this);
  create->setObjectName(QStringLiteral("button1257"));
  for (QPushButton* b : {select, create}) {
    // Otherwise Enter in the dialog could press one of these buttons.
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  row->addStretch();
  layout->addLayout(row);
  connect(select, &QPushButton::clicked, this, [this] {
    canvas_->bench().SetMode(CanvasBench::kSelect);
    canvas_->update();
  });
  connect(create, &QPushButton::clicked, this, [this] {
    canvas_->bench().SetMode(CanvasBench::kCreate);
    canvas_->update();
  });
  // Runs last, when the title and both buttons exist.
  TranslateWindow(this);
}
