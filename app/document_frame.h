#pragma once
// The MDI window of a document shown by one view (the journal and compare windows): the
// view fills the frame and owns the document, the frame is deleted when it closes and
// carries the document's title as it changes and the program's icon.

#include <QMdiSubWindow>
#include <QObject>
#include <QString>
#include <QWidget>

#include "app/child_frame.h"

// The frame, not yet added to an MDI area. Document: a QObject with GetTitle() and a
// titleChanged(const QString&) signal.
template <class Document>
QMdiSubWindow* MakeDocumentFrame(QWidget* view, Document* document) {
  document->setParent(view);
  auto* frame = new QMdiSubWindow;
  SetProgramIcon(frame);
  frame->setWidget(view);
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->setWindowTitle(document->GetTitle());
  QObject::connect(document, &Document::titleChanged, frame,
                   [frame](const QString& title) { frame->setWindowTitle(title); });
  return frame;
}
