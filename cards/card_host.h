#pragma once
// What the device cards, the device sheets and the wizard pages ask of the program that
// hosts them: the link, the language code, the card options, the status scan, the
// download in progress, command routing, the choice popup and the device window a sheet
// belongs to. The application implements it and installs it at start-up, as it
// installs the core's host (core/host.h); card tests may install CardHostStub instead of
// starting the whole application. The cards never reach the application object, its
// frames, documents or views any other way.
//
// CChoiceCard (what a card is to the choice popup) and CDeviceSheet (what the program's
// device view asks of a sheet, with the sheet classes entered by device type) are here
// too, since the program and the cards meet at them.
//
// The getter and the setter are inline: the program installs a host without linking the
// card module.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/host.h"

class CCommObj;
class CDevObj;
class CKivDoc;
class CKivView;
class CTemplateDialog;
class QWidget;

// What a card is to the choice popup (the units menu): the program writes the chosen
// choice, then asks the card to read and show its values again.
class CChoiceCard {
 public:
  virtual ~CChoiceCard() = default;
  virtual void SetSuppressChanges(bool suppress) = 0;
  virtual void ReadAll() = 0;
  // Moves every member into its control (and clears the change suppression).
  virtual void UpdateAllControls() = 0;
};

// What the view, the document and the status sink use of a device sheet.
class CDeviceSheet {
 public:
  virtual ~CDeviceSheet() = default;
  // The sheet's window (a child of the view).
  virtual QWidget* Widget() = 0;
  // Device operations the sheet waits for (0: idle).
  virtual int WaitCount() const = 0;
  virtual bool IsAnyCardModified() const = 0;
  virtual bool IsOnCalibrationCard() const = 0;
  // Online only: writes the Write to Non-Volatile Memory command through the active card.
  virtual void WriteNvm() = 0;
  virtual void OnDeviceNotify(uint16_t parameterId, uint16_t status, uint16_t callerTag) = 0;
  // Tag ID and Transmitter Type as the Device Info card shows them; false when unknown.
  virtual bool GetTagText(std::string& tag) const = 0;
  virtual bool GetDeviceTypeText(std::string& type) const = 0;
  // Set when a finished write asked for an automatic upload.
  virtual bool AutoUploadRequested() const = 0;
  virtual void ClearAutoUpload() = 0;
  virtual int ActiveCardIndex() const = 0;
  virtual void ActivateCard(int index) = 0;
  virtual void CreateButtons(bool wizardEnabled) = 0;
  virtual void ShowDiagnostics() = 0;
  // The Options command changed the card options: the sheet adds or removes its card
  // groups to match. A sheet without groups ignores it.
  virtual void ApplyOptions() {}
};

namespace device_sheet {
// Builds a sheet for a device type: (code, view, online flag). nullptr when the sheet
// window cannot be created.
using Factory = std::function<std::unique_ptr<CDeviceSheet>(uint16_t deviceType, CKivView& view, bool online)>;
// The sheet classes in force (the card module enters them; empty: the view shows a
// placeholder sheet).
inline Factory& CurrentFactory() {
  static Factory factory;
  return factory;
}
}  // namespace device_sheet

// The options of the Options dialog that decide which cards a sheet shows and whether
// its writes are confirmed (0 off, else on).
struct CardOptions {
  uint32_t onlineWrites = 1;        // confirm writes on online sheets
  uint32_t offlineWrites = 1;       // confirm writes on offline sheets
  uint32_t calibrationEnabled = 1;  // calibration cards on online sheets
  uint32_t detailFlowEnabled = 1;   // expert configuration cards
  uint32_t statusScan = 1;          // Detail Status card and the periodic status read
};

class CardHost {
 public:
  virtual ~CardHost() = default;

  // True while the program runs; cards are only built then.
  virtual bool Running() const = 0;
  // The program's link to the transmitter; nullptr when there is none.
  virtual CCommObj* Link() const = 0;
  // 0..49, 14 for "enu".
  virtual int LanguageCode() const = 0;
  virtual CardOptions Options() const = 0;
  // Changes the StatusScan option for this run (the wizard holds the scan off while it
  // downloads); the stored settings are not written.
  virtual void SetStatusScanOption(uint32_t value) = 0;
  // True once an online device document has been created.
  virtual bool OnlineDocument() const = 0;
  // True while a device document is being downloaded.
  virtual bool DownloadInProgress() const = 0;
  // The periodic Detail Status read of the online document on or off (on only when the
  // StatusScan option is on).
  virtual void SetStatusScan(bool on) = 0;
  // Runs a menu command as the main window would (the application's when there is no
  // main window).
  virtual void RouteCommand(uint32_t command) = 0;

  // The choice popup: what a card or a wizard page stores before it shows the units
  // menu, and the item chosen (index from 0).
  virtual void SetChoiceTarget(uint16_t parameterId, CDevObj* device, CChoiceCard* card,
                               CTemplateDialog* dialog) = 0;
  virtual void OnChoice(int index) = 0;

  // The device window a sheet belongs to: the widget of the view that the sheet is made in
  // (where the view shows it), the view's document and the document's device object
  // (nullptr when missing).
  virtual QWidget* ViewWindow(CKivView* view) = 0;
  virtual CKivDoc* Document(const CKivView& view) = 0;
  virtual CDevObj* Device(const CKivDoc& document) = 0;
  virtual void SetModified(CKivDoc& document) = 0;
  virtual void UpdateTitle(CKivDoc& document) = 0;
  // The view's PV monitors while a calibration card is shown.
  virtual void SuspendPvMonitors(CKivView& view) = 0;
  virtual void ResumePvMonitors(CKivView& view) = 0;
  // The caption string id the view chose for an Elvix card of the second process
  // variable (index 0..2).
  virtual uint32_t ElvixCaption(const CKivView& view, int index) = 0;
  // Marks modified every open device document that holds this device object.
  virtual void MarkDeviceModified(const CDevObj* device) = 0;
  // Closes the PV monitors of the device window of the first open document that holds
  // this device object; false when one refused. True when there is none.
  virtual bool CloseDevicePvMonitors(const CDevObj* device) = 0;
};

// The host that answers when none is installed: no program runs, no link, the core
// host's language code, the default options, and nothing done.
class CardHostStub : public CardHost {
 public:
  bool Running() const override { return running; }
  CCommObj* Link() const override { return link; }
  int LanguageCode() const override { return Host().LanguageCode(); }
  CardOptions Options() const override { return options; }
  void SetStatusScanOption(uint32_t value) override { options.statusScan = value; }
  bool OnlineDocument() const override { return onlineDocument; }
  bool DownloadInProgress() const override { return downloadInProgress; }
  void SetStatusScan(bool on) override { statusScanRequests.push_back(on); }
  void RouteCommand(uint32_t command) override { commands.push_back(command); }
  void SetChoiceTarget(uint16_t parameterId, CDevObj* device, CChoiceCard* card, CTemplateDialog*) override {
    choiceParameter = parameterId;
    choiceDevice = device;
    choiceCard = card;
  }
  void OnChoice(int index) override { choices.push_back(index); }
  QWidget* ViewWindow(CKivView*) override { return nullptr; }
  CKivDoc* Document(const CKivView&) override { return document; }
  CDevObj* Device(const CKivDoc&) override { return device; }
  void SetModified(CKivDoc&) override {}
  void UpdateTitle(CKivDoc&) override {}
  void SuspendPvMonitors(CKivView&) override {}
  void ResumePvMonitors(CKivView&) override {}
  uint32_t ElvixCaption(const CKivView&, int) override { return 0; }
  void MarkDeviceModified(const CDevObj*) override {}
  bool CloseDevicePvMonitors(const CDevObj*) override { return true; }

  bool running = false;
  CCommObj* link = nullptr;
  CKivDoc* document = nullptr;
  CDevObj* device = nullptr;
  CardOptions options;
  bool onlineDocument = false;
  bool downloadInProgress = false;
  std::vector<bool> statusScanRequests;
  std::vector<uint32_t> commands;
  std::vector<int> choices;
  uint16_t choiceParameter = 0;
  CDevObj* choiceDevice = nullptr;
  CChoiceCard* choiceCard = nullptr;
};

namespace card_host_detail {
inline CardHost*& Installed() {
  static CardHost* host = nullptr;
  return host;
}
inline CardHost& Silent() {
  static CardHostStub stub;
  return stub;
}
}  // namespace card_host_detail

// The host in force; before SetCardHost it is a silent stub.
inline CardHost& GetCardHost() {
  CardHost* host = card_host_detail::Installed();
  return host != nullptr ? *host : card_host_detail::Silent();
}
// Installs a host (not owned); nullptr restores the silent stub.
inline void SetCardHost(CardHost* host) { card_host_detail::Installed() = host; }

// Installs a host for the lifetime of a scope (tests).
class ScopedCardHost {
 public:
  explicit ScopedCardHost(CardHost& host) { SetCardHost(&host); }
  ~ScopedCardHost() { SetCardHost(nullptr); }
  ScopedCardHost(const ScopedCardHost&) = delete;
  ScopedCardHost& operator=(const ScopedCardHost&) = delete;
};
