#pragma once
// CDeviceStatusSink: the status sink of the application and of every device document. A
// device object reports each finished read or write to it; the sink hands the notice to
// the first of its targets that is set: a running communication dialog, a device sheet,
// or a device document. The setters leave at most one target set.
//
// The device document's sink always targets its document. The application's sink (used
// by the identification device object) is pointed at the communication dialog that runs
// and cleared again when the dialog ends.

#include <QPointer>
#include <cstdint>

#include "core/status_sink.h"

class CDeviceSheet;
class CGenericDialog;
class CKivDoc;

class CDeviceStatusSink : public CStatusSink {
 public:
  // No target (the application's sink).
  CDeviceStatusSink() = default;
  // Only the document target (a device document's sink).
  explicit CDeviceStatusSink(CKivDoc* document);

  void Clear();
  void SetDialog(CGenericDialog* dialog);
  void SetSheet(CDeviceSheet* sheet);
  void SetDocument(CKivDoc* document);

  CGenericDialog* Dialog() const { return dialog_; }
  CDeviceSheet* Sheet() const { return sheet_; }
  CKivDoc* Document() const { return document_; }

  // Dialog: OnOperationComplete (the caller tag is not passed); else sheet:
  // OnDeviceNotify; else document: OnDeviceNotify; else the notice is dropped.
  void Notify(uint16_t parameterId, uint16_t status, uint16_t callerTag) override;

 private:
  // Held weakly: a dialog or document that is destroyed while still a target is simply
  // no longer notified.
  QPointer<CGenericDialog> dialog_;
  CDeviceSheet* sheet_ = nullptr;
  QPointer<CKivDoc> document_;
};
