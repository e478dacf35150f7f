#pragma once
// CTabSheet: the tabbed container of a device document's cards, a child window of the
// device view. It adds its own OK, Cancel, Help and Wizard buttons at its right edge, runs
// the accept (with the confirmations the options ask for) and reject flow of the active
// card, holds a counted wait state while writes are on their way to the device, passes
// device notices to its cards, adds and removes the optional card groups, and starts the
// flow-compensation wizard.
//
// CTabSheet holds no cards itself: the device sheets (device_sheets.h) own their cards and
// implement the per-device operations (help base and topics, tag and type texts, card
// groups, notices and refreshes of every card).

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cards/card_host.h"

class CDevObj;
class CKivView;
class CTabCard;
#include <QMenu>
#include <QPushButton>
class QTabWidget;

class CTabSheet : public QWidget, public CDeviceSheet {
  Q_OBJECT

 public:
  // Command ids of the sheet's buttons.
  static constexpr int kCmdOk = 1;
  static constexpr int kCmdCancel = 2;
  static constexpr int kCmdHelp = 9;
  static constexpr int kCmdWizard = 10;
  static constexpr uint32_t kContextMenu = 366;
  static constexpr uint16_t kTagWizard = 39;
  static constexpr uint16_t kTypeElvix = 32006;

  // captionId: the device-type code (its name is the caption); firstPage: the page shown
  // first; online: the sheet belongs to the online document.
  CTabSheet(uint16_t captionId, CKivView* view, int firstPage, bool online);
  ~CTabSheet() override;

  CKivView* View() const { return view_; }
  CDevObj* GetDeviceObject() const;
  bool IsOnline() const { return online_; }
  uint16_t CaptionId() const { return captionId_; }
  QString Caption() const;

  // --- Pages ---------------------------------------------------------------------------
  // Appends the card as the last page (nothing when it is a page already).
  void AddPage(CTabCard* card);
  // Removes the card's page (the card itself lives on with its sheet).
  void RemovePage(CTabCard* card);
  int GetPageCount() const;
  CTabCard* GetPage(int index) const;
  // The card's page index; -1 when it is not a page.
  int GetPageIndex(const CTabCard* card) const;
  CTabCard* GetActivePage() const;
  int GetActiveIndex() const;
  // Activates a page: the active card must let go (CTabCard::OnKillActive); the new one
  // is created when first shown and activated (CTabCard::OnSetActive). False when refused.
  bool SetActivePage(int index);
  QTabWidget* Tabs() const { return tabs_; }

  // --- Buttons -------------------------------------------------------------------------
  // Creates OK (disabled), Cancel, Help and Wizard (enabled only when asked) at the
  // right edge; false at the first button that cannot be made.
  bool MakeButtons(bool wizardEnabled);
  void EnableOkButton(bool enable);
  void EnableWizardButton(bool enable);
  QPushButton* Button(int command) const;

  // --- Commands ------------------------------------------------------------------------
  virtual void OnAccept();
  virtual void OnReject();
  // The Wizard button; refused with message 164 on an unlinearized output.
  void RunFlowWizard();
  // Runs the flow-compensation wizard modally (the wizard module enters it); nullptr:
  // nothing to run.
  using WizardRunner = std::function<void(CTabSheet& sheet)>;
  static void SetWizardRunner(WizardRunner runner);
  // The help button: the active card's help command.
  void OnHelpButton();
  // WM_USER+13: makes a card active; 1, or 0 for an index beyond the pages.
  int OnSelectCard(int index);
  // The sheet's context menu at a global position ((-1, -1): from the keyboard); the
  // menu shown, nullptr when none.
  QMenu* OnContextMenu(QPoint globalPos);

  // --- Wait state ----------------------------------------------------------------------
  // Begins (true) or ends one wait; answers the counter after the change.
  int SetWaitState(bool begin);
  // A failure message forgets the focus saved for the wait.
  void ForgetSavedFocus() { savedFocus_ = nullptr; }
  QWidget* SavedFocus() const { return savedFocus_; }

  // --- The writes of one OK --------------------------------------------------------------
  // The writes that one accept sends (CTabCard::AcceptChanges) are followed to their
  // notices. A failure among them is reported when the last of them has its notice (the
  // device object reports a held-back write after the newer one that held it), in one
  // message that also names the others the transmitter (offline: the document) took, since
  // those stay. BeginOkWrites starts a new list (what the previous one still holds back is
  // reported first), NoteOkWrite adds each write the device object accepted, EndOkWrites
  // closes the list.
  void BeginOkWrites();
  void NoteOkWrite(uint16_t parameterId);
  void EndOkWrites();
  // While a list is open: the names of the values of the writes in it, in the order
  // written (CDevObj::JoinValueNames); empty otherwise.
  std::string AcceptedOkWriteNames() const;

  // --- Per-device operations -----------------------------------------------------------
  // Activates the Detail Status card (online); the framework's answer, false offline.
  virtual bool ShowDiagnosticsPage() { return false; }
  virtual uint32_t GetHelpBase() const { return 0; }
  // Help topics (added to the help base); the device sheets give the values.
  enum Topic {
    kTopicDamping, kTopicPassword, kTopicDetailStatus, kTopicUpperRangeLimit, kTopicLowerRangeLimit,
    kTopicExcitationCurrent, kTopicPvHigh, kTopicPvLow, kTopicDeviceInfo, kTopicCalExcitationCurrent,
    kTopicPresetValue, kTopicSensorType, kTopicConformity, kTopicEngineeringUnits, kTopicDigitalInput,
    kTopicDigitalOutput, kTopicContactType1, kTopicContactType2, kTopicAlarmLow1, kTopicAlarmHigh1,
    kTopicPulseUnits, kTopicPulseWidthSelection, kTopicPulseWidthValue, kTopicOutputSelection, kTopicPvType,
    kTopicDetectorSensorType, kTopicDiameterSize, kTopicRangeFunction, kTopicCount
  };
  virtual uint32_t HelpTopic(Topic topic) const;
  uint32_t HelpTopicDamping() const { return HelpTopic(kTopicDamping); }
  uint32_t HelpTopicDeviceInfo() const { return HelpTopic(kTopicDeviceInfo); }
  virtual void AddCalibrationCards() {}
  virtual void RemoveCalibrationCards() {}
  virtual void AddExpertCards() {}
  virtual void RemoveExpertCards() {}
  virtual void AddStatusCard() {}
  virtual void RemoveStatusCard() {}
  // Re-reads the active card (the device sheets: every created card).
  virtual void RefreshCards();
  bool IsOnGenericCard() const;
  // The Elvix sheet: leaving a card unmodified enables its Wizard button.
  virtual bool IsElvixSheet() const { return false; }
  // Set by cards whose finished write asks for an automatic upload.
  void SetAutoUpload(bool on) { autoUpload_ = on; }

  // --- CDeviceSheet --------------------------------------------------------------------
  QWidget* Widget() override { return this; }
  int WaitCount() const override { return waitCount_; }
  bool IsAnyCardModified() const override;
  bool IsOnCalibrationCard() const override;
  void WriteNvm() override;
  void OnDeviceNotify(uint16_t parameterId, uint16_t status, uint16_t callerTag) override;
  // The base gives empty texts (false: no tag and type to show).
  bool GetTagText(std::string& tag) const override;
  bool GetDeviceTypeText(std::string& type) const override;
  bool AutoUploadRequested() const override { return autoUpload_; }
  void ClearAutoUpload() override { autoUpload_ = false; }
  int ActiveCardIndex() const override { return GetActiveIndex(); }
  void ActivateCard(int index) override { OnSelectCard(index); }
  void CreateButtons(bool wizardEnabled) override { MakeButtons(wizardEnabled); }
  void ShowDiagnostics() override { ShowDiagnosticsPage(); }
  void ApplyOptions() override;

  // The running wizard is told the notices of caller tag 39.
  using WizardNotify = std::function<void(uint16_t parameterId, uint16_t status, uint16_t callerTag)>;
  void SetRunningWizard(WizardNotify notify) { runningWizard_ = std::move(notify); }
  bool IsWizardRunning() const { return static_cast<bool>(runningWizard_); }

  // The context menu last shown (tests drive it).
  QMenu* ContextMenu() const { return contextMenu_; }

  // The largest card with its tabs, plus the button column at the right edge.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The sheet opening: its active card takes the focus (DialogTemplate::FocusPageFirstEdit).
  void showEvent(QShowEvent* event) override;
  // The base part of the notice handling; the device sheets then notify their cards.
  void BaseDeviceNotify(uint16_t parameterId, uint16_t status, uint16_t callerTag);
  // The sheet is being destroyed: pages are removed without activating others.
  void BeginTeardown();
  // Applies the options to the groups at dialog initialisation.
  void RemoveGroupsByOptions(bool expertGroup);

 private:
  void OnTabChangeRequested(int index);
  // A write notice: true when it is that of a write of the last accept (the card's caller
  // tag), which is marked done; its failure is then reported with the list's.
  bool FollowOkWrite(uint16_t parameterId, uint16_t status, uint16_t callerTag);
  // Once every write of the closed list has its notice: the failures among them in one
  // message, with what the others wrote; the list is emptied.
  void ReportOkWrites();
  // Every write of the list has its notice.
  bool OkWritesDone() const;
  // The device object's text for a failed write (or the failures of one OK), in a message
  // box.
  void ShowWriteFailure(const std::string& text);
  // What a write among `written` that the transmitter took left of the interface box, when
  // the box did not follow the new communication mode (CDevObj::DescribeBoxNotFollowing);
  // empty when none did so.
  std::string BoxNotFollowingText(const std::vector<uint16_t>& written) const;
  // For writes that all succeeded: when the box did not follow one of them, a message that
  // names the values written and says what that means.
  void ShowBoxNotFollowing(const std::vector<uint16_t>& written);
  void PlaceButtons();

  CKivView* view_;
  uint16_t captionId_;
  bool online_;
  int firstPage_;
  int waitCount_ = 0;
  // The writes of the last accept, in the order written; done: their notice came, with
  // that status word.
  struct OkWrite {
    uint16_t parameterId;
    bool done;
    uint16_t status;
  };
  std::vector<OkWrite> okWrites_;
  bool collectingOkWrites_ = false;
  bool autoUpload_ = false;
  QTabWidget* tabs_ = nullptr;
  QPointer<QPushButton> buttons_[4];
  QPointer<QWidget> savedFocus_;
  bool cursorSet_ = false;
  bool changingPage_ = false;
  bool opened_ = false;
  bool tearingDown_ = false;
  int currentIndex_ = -1;
  WizardNotify runningWizard_;
  QPointer<QMenu> contextMenu_;
};
