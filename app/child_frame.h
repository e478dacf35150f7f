#pragma once
// CChildFrame: the MDI child frame of device documents. It is the framework's child
// window with the device document's icon; the class exists so that device documents have
// a frame type of their own to be found by (the main frame shows the device menu and keys
// while one is active).

#include <QMdiSubWindow>
#include <QSize>

class QAbstractScrollArea;

class CChildFrame : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit CChildFrame(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  ~CChildFrame() override;
};

// Gives an MDI child the program's icon from the Language library, in place of the
// toolkit's default; without a loaded library the frame is left as it is.
void SetProgramIcon(QMdiSubWindow* frame);

// Sizes an MDI child to its size hint (its view's with the frame's decorations), but no
// larger than the MDI area shows (the view scrolls what does not fit), and moves it up and
// left as far as it must to stay inside the area. A maximized frame is left as it is.
void FitFrameInArea(QMdiSubWindow* frame);

// The size of a scrolling view that shows content of that size (device pixels) whole: the
// content with the view's frame and room for its two scroll bars. The table views (journal,
// compare) give it as their size hint, which FitFrameInArea opens their windows at.
QSize WholeContentSize(const QAbstractScrollArea& view, const QSize& content);
