#include "app/app_card_host.h"

#include <QMdiArea>

#include "app/device_commands.h"
#include "app/file_commands.h"
#include "app/kiv_app.h"
#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "app/main_frame.h"

CCommObj* CAppCardHost::Link() const { return app_.Link(); }

int CAppCardHost::LanguageCode() const { return app_.LanguageCode(); }

CardOptions CAppCardHost::Options() const {
  CardOptions options;
  options.onlineWrites = app_.settings.onlineWrites;
  options.offlineWrites = app_.settings.offlineWrites;
  options.calibrationEnabled = app_.settings.calibrationEnabled;
  options.detailFlowEnabled = app_.settings.detailFlowEnabled;
  options.statusScan = app_.settings.statusScan;
  return options;
}

void CAppCardHost::SetStatusScanOption(uint32_t value) { app_.settings.statusScan = value; }

bool CAppCardHost::OnlineDocument() const { return app_.OnlineDocument(); }

bool CAppCardHost::DownloadInProgress() const { return app_.DownloadInProgress(); }

void CAppCardHost::SetStatusScan(bool on) { device_commands::SetStatusScan(app_, on); }

void CAppCardHost::RouteCommand(uint32_t command) {
  if (app_.MainFrame() != nullptr) {
    app_.MainFrame()->OnCommand(command);
  } else {
    app_.OnCommand(command);
  }
}

void CAppCardHost::SetChoiceTarget(uint16_t parameterId, CDevObj* device, CChoiceCard* card,
                                   CTemplateDialog* dialog) {
  file_commands::SetChoiceTarget(parameterId, device, card, dialog);
}

void CAppCardHost::OnChoice(int index) { file_commands::OnChoice(index); }

// The sheet is made where the view shows it, in its scroll area's viewport: moved there
// after its cards were made, it would lose the focus its active card's initialisation gave
// a control (the Generic Device card's From field), and open at another control.
QWidget* CAppCardHost::ViewWindow(CKivView* view) { return view != nullptr ? view->viewport() : nullptr; }

CKivDoc* CAppCardHost::Document(const CKivView& view) { return view.GetDocument(); }

CDevObj* CAppCardHost::Device(const CKivDoc& document) { return document.Device(); }

void CAppCardHost::SetModified(CKivDoc& document) { document.SetModifiedFlag(true); }

void CAppCardHost::UpdateTitle(CKivDoc& document) { document.UpdateTitle(); }

void CAppCardHost::SuspendPvMonitors(CKivView& view) { view.SuspendPvMonitors(); }

void CAppCardHost::ResumePvMonitors(CKivView& view) { view.ResumePvMonitors(); }

uint32_t CAppCardHost::ElvixCaption(const CKivView& view, int index) { return view.ElvixCaption(index); }

void CAppCardHost::MarkDeviceModified(const CDevObj* device) {
  if (app_.MainFrame() == nullptr) return;
  for (CKivDoc* document : device_window::Documents(app_.MainFrame()->MdiArea())) {
    if (document->Device() == device) document->SetModifiedFlag(true);
  }
}

bool CAppCardHost::CloseDevicePvMonitors(const CDevObj* device) {
  if (app_.MainFrame() == nullptr) return true;
  for (CKivDoc* document : device_window::Documents(app_.MainFrame()->MdiArea())) {
    if (document->Device() != device) continue;
    CKivView* view = document->GetDeviceView();
    return view == nullptr || view->ClosePvMonitors();
  }
  return true;
}
