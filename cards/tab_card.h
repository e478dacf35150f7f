#pragma once
// CTabCard: the base of every device card, one page of a device sheet (CTabSheet).
//
// A card is built from its dialog template of the Language library (controls found by
// numeric id) and keeps a list of bindings (CStatus) between parameter ids of the
// document's device object and its own members. It reads the parameters into the members,
// moves members into controls and back (the card exchange), tracks the user's edits,
// writes the changed bindings when the sheet accepts, and reacts to the device object's
// notices of finished operations. It also gives every card the same keys (Enter accepts,
// Esc rejects), the units popup on a right click, and context help.
//
// Writing a card (what later cards do):
//   - derive from CTabCard (or a card family base), pass the template id, help id and
//     caption id (0: the template's caption) and the view to the constructor;
//   - add the bindings in the constructor (AddChoice/AddText/AddFlagNames; 705 for a
//     control the model lacks), units before the values that depend on them;
//   - override ExchangeControl: for one control id exchange that binding (usually the
//     "clean" form that skips a dirty binding), for -1 exchange every binding in the
//     order the writes must go, with ExchangeText / ExchangeComboText / ExchangeRadio /
//     ExchangeCheck / ExchangeSharedText;
//   - connect the controls' change notifications in OnInitDialog (after the base) to
//     OnBindingChanged (text edits) or OnChoiceChanged (selections); WatchTextEdits,
//     WatchSelections and WatchClicks do the common wiring;
//   - calibration cards override IsCalibrationCard, the generic card IsGenericCard.
//
// Result codes are the device object's 16-bit DeviceResult; 0 is accepted (done or
// queued). Every read and write of a card passes caller tag 3.

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/help.h"
#include "cards/card_host.h"
#include "cards/status.h"

class CDevObj;
class CKivDoc;
class CKivView;
class CTabSheet;
class QRadioButton;
#include <QMenu>

// One exchange between a card's members and its controls: loading (members to controls)
// or saving (controls to members, writing the dirty bindings).
class CCardExchange {
 public:
  explicit CCardExchange(bool save) : save_(save) {}
  // A saving exchange that writes nothing to the card's device object: each value it would
  // write goes to `trial`, an offline copy of it, and is completed there at once, in the
  // same order, so that what an earlier value changes (the units a range is given in) holds
  // for the later ones (CTabCard::CheckChanges).
  explicit CCardExchange(CDevObj& trial) : save_(true), trial_(&trial) {}
  bool Saving() const { return save_; }
  bool Loading() const { return !save_; }
  // The offline copy a trial writes to; nullptr for an exchange that writes.
  CDevObj* Trial() const { return trial_; }
  // Stops the whole exchange (the framework's data-exchange failure) with the focus back
  // on the control; CTabCard::UpdateControl then answers false.
  [[noreturn]] void Fail(QWidget* control);

  // The value a trial found refused: its parameter and the device object's answer (0: none).
  uint16_t RefusedParameter() const { return refusedParameter_; }
  uint16_t RefusedResult() const { return refusedResult_; }
  void SetRefused(uint16_t parameterId, uint16_t result) {
    refusedParameter_ = parameterId;
    refusedResult_ = result;
  }

 private:
  bool save_;
  CDevObj* trial_ = nullptr;
  uint16_t refusedParameter_ = 0;
  uint16_t refusedResult_ = 0;
};

// Thrown by CCardExchange::Fail; caught by CTabCard::UpdateControl.
struct CardExchangeFailure {};

class CTabCard : public QWidget, public CChoiceCard, public kiv::help::CHelpTarget {
  Q_OBJECT

 public:
  // The word every card passes to the device object's wrappers.
  static constexpr uint16_t kCallerTag = 3;
  // Answers of HandleDeviceResult.
  enum DeviceAnswer { kFailed = 0, kAccepted = 1, kRetry = 2 };
  // The units popup's menu (its items: cards/units_popup.h).
  static constexpr uint32_t kUnitsMenu = 365;
  // Help contexts of the card help command.
  static constexpr uint32_t kHelpBase = 0x20000;
  static constexpr uint32_t kHelpCommand = 57670;

  // templateId: the card's dialog template; helpId: its help topic; captionId: the tab
  // caption's string id (0: the template's caption). The view is not kept. Throws
  // std::runtime_error "CTabCard::Initialize: Couldn't get a pointer to KivApp" when no
  // application runs.
  CTabCard(uint32_t templateId, uint32_t helpId, uint32_t captionId, CKivView* view);
  ~CTabCard() override;

  uint32_t TemplateId() const { return templateId_; }
  uint32_t HelpId() const { return helpId_; }
  // The tab caption: the caption string, else the template's own caption.
  QString Caption() const;

  // The sheet the card is a page of (set by CTabSheet::AddPage); nullptr before.
  CTabSheet* Sheet() const { return sheet_; }
  void SetSheet(CTabSheet* sheet) { sheet_ = sheet; }
  CDevObj* Device() const { return device_; }
  CKivDoc* Document() const { return document_; }

  // --- Cards whose text bindings are rows of a field table ---------------------------
  // Row i of a table is binding i: its control, the label that shows its units (0: none),
  // its flags and how it is watched and exchanged.
  enum class FieldKind : uint8_t {
    kEdit,      // a watched edit; its one-control exchange skips it while dirty
    kEditHeld,  // as kEdit, and its units label too stays as it is while dirty
    kList,      // a watched list, refilled by its one-control exchange unless dirty
    kOwnList,   // a list the card watches and exchanges alone; saved as a list
    kRadio,     // radios the card binds and watches; refreshed unless dirty, saved as radios
  };
  struct FieldRow {
    unsigned control;
    unsigned units;
    uint16_t flags;
    FieldKind kind;
  };
  using FieldTable = std::span<const FieldRow>;

  // --- Bindings ------------------------------------------------------------------------
  int AddChoice(int16_t* member, uint16_t flags, unsigned controlId, uint16_t parameterId);
  int AddText(std::string* member, uint16_t flags, unsigned controlId, uint16_t parameterId);
  int AddFlagNames(std::vector<std::string>* member, uint16_t flags, unsigned controlId, uint16_t parameterId);
  int BindingCount() const { return static_cast<int>(bindings_.size()); }
  CStatus& Binding(int index) { return *bindings_.at(static_cast<size_t>(index)); }
  const CStatus& Binding(int index) const { return *bindings_.at(static_cast<size_t>(index)); }
  // The first binding of a parameter; -1 when none.
  int FindBinding(uint16_t parameterId) const;

  // --- Lifecycle -----------------------------------------------------------------------
  // Links card -> sheet -> view -> document -> device object; false when one is missing.
  bool AttachDevice();
  // Dialog creation, run by the sheet when the card is first shown: links the device
  // (throws std::runtime_error "CTabCard::OnInitDialog: Couldn't pointer to CDevObj"
  // when it cannot), sets the shown flag and sets every binding's controls by its access.
  virtual bool OnInitDialog();
  // Runs OnInitDialog unless it ran.
  bool EnsureCreated();
  bool IsShown() const { return shown_; }
  virtual void OnOK() {}
  // Reject: the controls go back to the members, the card becomes unmodified.
  virtual void OnCancel();
  // The card becomes the visible card: monitoring on, PV monitors suspended (calibration
  // cards) or resumed with the status scan, everything read and shown.
  virtual bool OnSetActive();
  // The sheet wants to leave the card: refused (message 31073) while modified.
  virtual bool OnKillActive();
  // The sheet took the card off its pages: its window is gone until it is a page again,
  // so it hears no notices and refreshes meanwhile.
  virtual void OnRemoved() {}

  // --- Device traffic ------------------------------------------------------------------
  // A device notice for one parameter (status word of the notice).
  virtual void OnParamNotify(uint16_t parameterId, uint16_t status);
  // Reads one binding by its kind (only readable bindings); mode goes to the device.
  virtual bool ReadParam(int index, uint16_t mode, bool retry);
  // Refreshes every binding's access state and reads it (cached, no retry).
  void ReadAll() override;
  // Exchanges one control, or all for -1; every card overrides it.
  virtual void ExchangeControl(CCardExchange& dx, int controlId);
  // Sets (set) or clears bits of the low byte of one binding's flags, or of all (-1).
  virtual void SetBindingFlags(uint16_t mask, bool set, int index);

  bool ReadChoice(uint16_t parameterId, int16_t& target, uint16_t mode, bool retry);
  bool ReadText(uint16_t parameterId, std::string& target, uint16_t mode, bool retry);
  bool ReadFlagNames(uint16_t parameterId, std::vector<std::string>& target, uint16_t mode, bool retry);
  bool ReadNumber(uint16_t parameterId, double& target, uint16_t mode, bool retry);

  // Runs ExchangeControl inside one exchange; false on an exchange failure (no message)
  // or, after "Internal application error.", on any other fault. Clears the loading flag.
  bool UpdateControl(bool save, int controlId);
  bool SetModified(bool modified);
  bool IsModified() const { return modified_; }
  // The saving exchange of all controls, then unmodified; false when it failed. The values
  // are checked first (CheckChanges): a value the device object refuses stops it before
  // anything is written.
  bool AcceptChanges();
  // Every value the saving exchange would write, tried in its order on an offline copy of
  // the device object (range, limits, choices, each after the values before it): true when
  // the copy took them all. A refused value is reported with the device object's text, the
  // focus on its control; the card's bindings and members are as before either way.
  bool CheckChanges();
  // What the card does with a wrapper's answer: 0 starts a wait on the sheet (accepted);
  // 50 offers Retry/Cancel (30931); any other code shows the device's failure text.
  DeviceAnswer HandleDeviceResult(uint16_t parameterId, uint16_t result);
  // The device's failure text for the parameter and result code, then the detail (when
  // given) on a line of its own, in one message.
  void ShowDeviceFailure(uint16_t parameterId, uint16_t result, const std::string& detail = "");
  bool WriteNumber(uint16_t parameterId, double value, uint16_t mode);
  bool WriteText(uint16_t parameterId, const std::string& value, uint16_t mode);
  bool WriteChoice(uint16_t parameterId, int16_t value, uint16_t mode);
  bool WriteCommand(uint16_t parameterId, int32_t value, uint16_t mode);
  // Periodic reads of the STATUS_MONITOR bindings on or off; how many were switched.
  int SetMonitoring(bool on);
  void SetStatusScan(bool on);
  bool IsOnline() const;
  virtual bool IsGenericCard() const { return false; }
  virtual bool IsCalibrationCard() const { return false; }
  // A key that the generic sheet hands to its card before its own handling.
  virtual void OnSheetKeyDown(int /*key*/) {}
  // The cached value text equals the resource string; throws CParmException when the
  // read is refused.
  bool ValueTextEquals(uint16_t parameterId, unsigned stringId);
  // The answer of the last write a binding exchange sent (for the warning rule).
  uint16_t LastWriteResult() const { return lastWriteResult_; }

  // --- Exchanges of one binding --------------------------------------------------------
  void ExchangeText(CCardExchange& dx, bool keepState, int index);
  // ExchangeText keeping state, but only when the binding is not dirty.
  bool ExchangeCleanText(CCardExchange& dx, int index);
  // The member's text in every control of the binding; never written.
  void ExchangeSharedText(CCardExchange& dx, int index);
  // The member's text selected in the binding's list. The list is filled first when refill
  // asks for it, and when loading finds the unknown value "?????" or a list still empty.
  void ExchangeComboText(CCardExchange& dx, bool refill, int index);
  // The member's choice in the binding's radio group, through the choices its buttons
  // stand for (CStatus::SetButtonChoices).
  void ExchangeRadio(CCardExchange& dx, bool keepState, int index);
  void ExchangeCheck(CCardExchange& dx, bool keepState, int index);
  void FillCombo(int index);
  // A list whose parameter cannot be written (the Arvo's Sensor Type online, a hardware
  // setting the transmitter reports) holds only the text its member had when the list was
  // filled, and a card fills its lists when it is made, before its first read: the whole
  // exchange, which selects the member's text without filling the list again, would then
  // find no item and show an empty box, and after the next upload the old value. Cards call
  // this before their whole loading exchange: each such list of the bindings given (unless
  // dirty) is filled again, with the text the last read brought.
  void RefillReadOnlyLists(std::initializer_list<int> bindings);
  bool WriteTextBinding(CCardExchange& dx, const std::string& text, uint16_t parameterId, CDevObj* device);
  bool WriteChoiceBinding(CCardExchange& dx, int16_t choice, uint16_t parameterId, CDevObj* device);

  // --- Change tracking -----------------------------------------------------------------
  void OnBindingChanged(int index);
  void OnChoiceChanged(int index);
  bool IsLoading() const { return loading_; }
  void SetLoading(bool loading) { loading_ = loading; }

  // --- Control state -------------------------------------------------------------------
  uint16_t GetAccessFlags(uint16_t parameterId) const;
  void UpdateEnableState(int index);
  void UpdateReadOnlyState(int index);
  void RefreshBindingState(int index);
  void EnableBindingControls(int index, bool enable);
  void LimitTextLength(int index);
  bool GetUnitsText(int index, std::string& text) const;
  bool ShowUnitsText(int index, unsigned labelId);
  void InvalidateControl(unsigned controlId, bool erase);

  // The control with that id; nullptr when the template has none.
  QWidget* Control(int controlId) const;
  // The radio buttons of the group that starts at the first button: it and the radio
  // buttons that follow it among its siblings (none when it is no radio button).
  static std::vector<QRadioButton*> RadioGroup(QWidget* first);
  template <typename T>
  T* Control(int controlId) const {
    return qobject_cast<T*>(Control(controlId));
  }

  // --- Keys, units popup and help ------------------------------------------------------
  // Sees the events of the card and its controls first; true when handled.
  bool PreTranslateMessage(QObject* target, QEvent* event);
  // The units popup for the value of parameterId at a global position ((-1, -1): near
  // the card's corner); true when shown.
  bool ShowEnumMenu(QPoint globalPos, uint16_t parameterId);
  // The units popup last shown (tests drive it); nullptr when none.
  QMenu* UnitsMenu() const { return unitsMenu_; }
  // F1 over a control.
  void OnHelpInfo(int controlId);
  // The help command (the sheet's Help button).
  void OnHelp();
  // Help mode: the help context for a point of the card.
  uint32_t OnHelpHitTest(QPoint point) const;
  bool OnCommandHelp(uint32_t requestId);
  // The main window's help mode and help command ask the card (CHelpTarget).
  bool HelpAtPoint(const QPoint& globalPos) override;
  bool CommandHelp(uint32_t requestId) override { return OnCommandHelp(requestId); }
  // Where help contexts go (tests replace it); by default the application's help.
  using HelpSink = std::function<void(uint32_t context)>;
  static HelpSink SetHelpSink(HelpSink sink);
  static void ShowHelpContext(uint32_t context);

  // --- CChoiceCard: the application's units command ------------------------------------
  void SetSuppressChanges(bool suppress) override { loading_ = suppress; }
  void UpdateAllControls() override { UpdateControl(false, -1); }

  // The count of outstanding card reads (+1 for delta > 0, -1 for 0, reset for < 0).
  static int CountPendingReads(int delta);
  static int PendingReads();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Wiring helpers for OnInitDialog of the cards.
  void WatchTextEdit(unsigned controlId, int index);
  void WatchTextEdit(unsigned controlId, std::function<void()> handler);
  void WatchSelection(unsigned controlId, int index);
  void WatchClick(unsigned controlId, std::function<void()> handler);

  // Every binding deleted and the list emptied (the destructor).
  void DeleteBindings();

  // Hides the controls the template has (a card's controls its model lacks).
  void HideControls(std::initializer_list<unsigned> controls);
  // Enables or disables a control the template has.
  void EnableControl(unsigned controlId, bool enable);
  // The card's operation has ended: the sheet stops showing the wait state.
  void EndSheetWait();
  void SetLabelText(unsigned labelId, const std::string& text);

  // The helpers of the field-table cards.
  // The text binding of one row (not for kRadio rows); the binding's index.
  int AddField(const FieldRow& row, std::string* member, uint16_t parameterId);
  // The change notifications of every edit and list row.
  void WatchFields(FieldTable rows);
  // The one-control exchange of the row whose control that is (all kinds but kOwnList).
  void ExchangeField(CCardExchange& dx, FieldTable rows, int controlId);
  // The full exchange of the rows given by binding, in that order (the write order).
  void ExchangeFields(CCardExchange& dx, FieldTable rows, std::initializer_list<int> order);
  void ExchangeFields(CCardExchange& dx, FieldTable rows, std::span<const int> order);

 private:
  int AddBinding(std::unique_ptr<CStatus> binding);
  // Runs ExchangeControl inside dx (UpdateControl's work).
  bool RunExchange(CCardExchange& dx, int controlId);
  // A binding's write in a trial exchange: the copy's answer to it, the write completed
  // there; true when the copy took the value.
  bool TrialWrite(CCardExchange& dx, uint16_t parameterId, uint16_t result);
  // Whether a binding's write was accepted; a refused one (not a mere warning of the
  // device) fails the exchange at the control.
  bool WriteStands(CCardExchange& dx, bool accepted, QWidget* control);
  // The end of a binding's exchange: the dirty mark goes unless kept, and the binding is
  // armed.
  static void CloseExchange(CStatus& binding, bool keepState);
  // Puts a member's text into a control the way the card exchange does: only a changed
  // text is set, and a single-line edit then reports the change to its handler (as the
  // edit control does for program-set text); a multi-line edit reports nothing.
  void SetControlTextFor(QWidget* control, const std::string& text);
  void InstallFilters();
  uint32_t HelpTopicFor(int controlId, bool helpMode) const;
  // The units menu of the first binding whose first control is or holds the widget.
  bool UnitsMenuAt(QWidget* widget, QPoint globalPos);
  int ControlIdOf(const QWidget* widget) const;

  CDevObj* device_ = nullptr;
  std::vector<std::unique_ptr<CStatus>> bindings_;
  CKivDoc* document_ = nullptr;
  bool loading_ = false;
  bool shown_ = false;
  bool modified_ = false;
  uint32_t helpId_;
  uint32_t templateId_;
  uint32_t captionId_;
  QString templateCaption_;
  CTabSheet* sheet_ = nullptr;
  uint16_t lastWriteResult_ = 0;
  QPointer<QMenu> unitsMenu_;
  // The change handlers of the watched text controls.
  std::map<const QWidget*, std::function<void()>> textHandlers_;
};

// A card layout bound to one PV: the constructor every registered card has, passing the PV
// on to the layout. Each registered card class derives from it and keeps its own Q_OBJECT,
// so that it reports its own class name.
template <class Layout, int kPv>
class CPvCard : public Layout {
 public:
  CPvCard(CKivView* view, uint32_t helpId, uint32_t captionId) : Layout(view, helpId, captionId, kPv) {}
};
