#include "app/status_sink.h"

#include "framework/generic_dialog.h"
#include "app/kiv_doc.h"
#include "app/kiv_view.h"

CDeviceStatusSink::CDeviceStatusSink(CKivDoc* document) : document_(document) {}

void CDeviceStatusSink::Clear() {
  dialog_ = nullptr;
  sheet_ = nullptr;
  document_ = nullptr;
}

void CDeviceStatusSink::SetDialog(CGenericDialog* dialog) {
  Clear();
  dialog_ = dialog;
}

void CDeviceStatusSink::SetSheet(CDeviceSheet* sheet) {
  Clear();
  sheet_ = sheet;
}

void CDeviceStatusSink::SetDocument(CKivDoc* document) {
  Clear();
  document_ = document;
}

void CDeviceStatusSink::Notify(uint16_t parameterId, uint16_t status, uint16_t callerTag) {
  if (dialog_) {
    dialog_->OnOperationComplete(parameterId, status);
  } else if (sheet_ != nullptr) {
    sheet_->OnDeviceNotify(parameterId, status, callerTag);
  } else if (document_) {
    document_->OnDeviceNotify(parameterId, status, callerTag);
  }
}
