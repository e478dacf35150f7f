#include "app/child_frame.h"

CChildFrame::CChildFrame(QWidget* parent, Qt::WindowFlags flags) : QMdiSubWindow(parent, flags) {}

CChildFrame::~CChildFrame() = default;
