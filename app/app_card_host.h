#pragma once
// The application as the host of the device cards, the device sheets and the wizard pages
// (cards/card_host.h): installed with the application at start-up, removed at its end.

#include "cards/card_host.h"

class CKivApp;

class CAppCardHost : public CardHost {
 public:
  explicit CAppCardHost(CKivApp& app) : app_(app) {}

  bool Running() const override { return true; }
  CCommObj* Link() const override;
  int LanguageCode() const override;
  CardOptions Options() const override;
  void SetStatusScanOption(uint32_t value) override;
  bool OnlineDocument() const override;
  bool DownloadInProgress() const override;
  void SetStatusScan(bool on) override;
  void RouteCommand(uint32_t command) override;
  void SetChoiceTarget(uint16_t parameterId, CDevObj* device, CChoiceCard* card, CTemplateDialog* dialog) override;
  void OnChoice(int index) override;
  QWidget* ViewWindow(CKivView* view) override;
  CKivDoc* Document(const CKivView& view) override;
  CDevObj* Device(const CKivDoc& document) override;
  void SetModified(CKivDoc& document) override;
  void UpdateTitle(CKivDoc& document) override;
  void SuspendPvMonitors(CKivView& view) override;
  void ResumePvMonitors(CKivView& view) override;
  uint32_t ElvixCaption(const CKivView& view, int index) override;
  void MarkDeviceModified(const CDevObj* device) override;
  bool CloseDevicePvMonitors(const CDevObj* device) override;

 private:
  CKivApp& app_;
};
