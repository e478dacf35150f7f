#pragma once
// CChildFrame: the MDI child frame of device documents. It is the framework's child
// window as it is; the class exists so that device documents have a frame type of their
// own to be found by.

#include <QMdiSubWindow>

class CChildFrame : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit CChildFrame(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  ~CChildFrame() override;
};
