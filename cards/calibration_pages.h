#pragma once
// The calibration cards of the online sheets.
//
// Input calibration (template 137): re-range one process variable at its current input
// (Set LRV, Set Span), trim the sensor at the lower or upper range value or at zero input
// (Correct LRV, Correct Span, Correct Input, each after a prompt naming the value to
// apply), reset every correction, read the PV input on demand, and on the multivariable
// transmitter put the PV into input mode with a simulated value (Write Input, Clear Input
// Mode). CBaseCalibrationPage carries the behaviour; the subclasses choose the PV and with
// it the parameter ids, and whether the input-mode group shows.
//
// Output calibration: the trim card (template 135, CBaseOutputCalibrationPage) makes the
// loop output a fixed percentage (Set Output To, Set 0 %, Set 100 %), trims the output
// stage at 4 mA or 20 mA one step (Up, Down) or a signed number of steps (Step), and
// returns the loop to normal (Clear Output Mode); the set-output card of the first three
// multivariable PVs (template 239, CBaseElvixOutputCalibrationPage) only sets and clears
// the output.
//
// Input and output mode are state of the link (set and cleared by the Set Input/Output and
// Clear Input/Output parameters); the cards only read it, ask before leaving while a PV is
// still in that mode, offer to clear it on Cancel, and show it as the mode text.

#include <cstdint>
#include <string>

#include "cards/tab_card.h"
#include "core/dev_obj.h"
#include "core/link_types.h"

class CCommObj;
class QShowEvent;

namespace cards {

// The decimal-text rule of the calibration cards' value edits: with a comma separator every
// "." becomes ","; trailing zeros after the separator and all leading zeros are stripped;
// an empty text becomes "0.0" ("0,0"); a text without separator gets ".0" (",0"), a
// trailing separator a "0" after it, a leading one a "0" before it.
std::string NormalizeDecimalText(std::string text, bool dotDecimal);
// Whether the application's language writes a decimal point.
bool LanguageUsesDotDecimal();
// The link whose input and output mode flags the cards consult (the application's).
CCommObj* CalibrationLink(const CTabCard& card);
// Cancel on a card while the transmitter is still in the mode it holds: says which mode and
// asks whether to clear it now; true on Yes.
bool AskClearOnCancel(HeldMode mode);

}  // namespace cards

// ---------------------------------------------------------------------------------------
// Input calibration

class CBaseCalibrationPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 137;
  // Controls.
  static constexpr int kLrvRadio = 1198;
  static constexpr int kUrvRadio = 1199;
  static constexpr int kInputRadio = 1166;
  static constexpr int kSetButton = 1074;
  static constexpr int kCorrectButton = 1075;
  static constexpr int kResetButton = 1094;
  static constexpr int kReadInputButton = 1186;
  static constexpr int kLrvEdit = 1095;
  static constexpr int kUrvEdit = 1067;
  static constexpr int kInputEdit = 1064;
  static constexpr int kLrvUnits = 1231;
  static constexpr int kUrvUnits = 1229;
  static constexpr int kInputUnits = 1200;
  static constexpr int kModeGroup = 1308;
  static constexpr int kSetInputEdit = 1311;
  static constexpr int kSetInputUnits = 1312;
  static constexpr int kWriteInputButton = 1309;
  static constexpr int kClearInputButton = 1310;
  static constexpr int kModeLabel = 1379;
  static constexpr int kModeText = 1378;

  // The eight command and value ids of one PV (PV k: the PV 1 id + k - 1).
  struct Ids {
    uint16_t clearInput, setInput, resetCorrect, setLrv, setSpan, correctLrv, correctSpan, correctInput;
  };
  static Ids IdsOfPv(int pv);

  // The card without bindings (PV 1); the subclasses add them with SetUpPv.
  CBaseCalibrationPage(CKivView* view, uint32_t helpId, uint32_t captionId);

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // The Reset Correct question and write.
  virtual void OnReset();
  bool OnKillActive() override;
  void OnParamNotify(uint16_t parameterId, uint16_t status) override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;
  bool IsCalibrationCard() const override { return true; }

  // The buttons.
  void OnSet();
  void OnCorrect();
  void OnReadInput();
  void OnWriteInput();
  void OnClearInput();
  // A radio button of the point group was clicked (0 LRV, 1 URV, 2 Input).
  void OnPointClicked(int point);
  // The card is being shown: the mode text from the link's input-mode flag.
  void OnShowWindow(bool show);

  int Pv() const { return pv_; }
  int SelectedPoint() const { return selectedPoint_; }
  bool InputReadPending() const { return inputReadPending_ != 0; }
  const Ids& ParameterIds() const { return ids_; }
  const std::string& InputValueText() const { return inputValueText_; }

 protected:
  // Chooses the PV, its ids and adds the four bindings.
  void SetUpPv(int pv);
  void showEvent(QShowEvent* event) override;
  // Whether a notice for this PV Input id ends a pending Read Input.
  virtual bool EndsInputRead(uint16_t parameterId) const;
  bool InInputMode() const;
  void ShowModeText(unsigned stringId);

 private:
  void ApplySetRule(int point);
  // Controls reloaded from the members, the card no longer modified, the Set rule: what
  // Cancel does, and what the card does when it is made.
  void Revert();
  // Asks before a Correct; false on Cancel.
  bool ConfirmCorrect(int binding, const std::string& value);
  void NormalizeInputEdit();
  void ExchangePlainText(CCardExchange& dx, int controlId, std::string& member);

  std::string lowerRangeText_;
  std::string inputText_;
  std::string upperRangeText_;
  std::string setInputText_;
  int32_t selectedPoint_ = 0;
  std::string inputValueText_;
  int32_t pv_ = 1;
  int32_t commandArgument_ = 0;
  int32_t inputReadPending_ = 0;
  Ids ids_;
};

// Arvo, Zorvik and Tamrel: PV 1 without the input-mode group.
class CCalibrationPage : public CBaseCalibrationPage {
  Q_OBJECT
 public:
  CCalibrationPage(CKivView* view, uint32_t helpId, uint32_t captionId);
  bool OnInitDialog() override;
};

// The multivariable transmitter's four PVs, with the input-mode group.
class CElvixCalibrationPage : public CBaseCalibrationPage {
  Q_OBJECT
 public:
  CElvixCalibrationPage(CKivView* view, uint32_t helpId, uint32_t captionId, int pv);
  void OnParamNotify(uint16_t parameterId, uint16_t status) override;

 protected:
  bool EndsInputRead(uint16_t parameterId) const override;
};

class CElvixCalibration1Page : public CPvCard<CElvixCalibrationPage, 1> {
  Q_OBJECT
  using CPvCard::CPvCard;
};
class CElvixCalibration2Page : public CPvCard<CElvixCalibrationPage, 2> {
  Q_OBJECT
  using CPvCard::CPvCard;
};
class CElvixCalibration3Page : public CPvCard<CElvixCalibrationPage, 3> {
  Q_OBJECT
  using CPvCard::CPvCard;
};
class CElvixCalibration4Page : public CPvCard<CElvixCalibrationPage, 4> {
  Q_OBJECT
  using CPvCard::CPvCard;
};

// ---------------------------------------------------------------------------------------
// Output calibration

// What both output card layouts share: the PV, the Communication Mode binding, the
// output-mode question and the mode text.
class COutputCardBase : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint16_t kCommunicationModeId = 101;
  static constexpr unsigned kCommunicationModeControl = 1010;

  bool OnKillActive() override;
  void OnCancel() override;
  bool IsCalibrationCard() const override { return true; }

  int Pv() const { return pv_; }
  int16_t CommunicationMode() const { return communicationMode_; }
  const std::string& OutputText() const { return outputText_; }
  uint16_t SetOutputId() const { return setOutputId_; }
  uint16_t ClearOutputId() const { return clearOutputId_; }
  // The card is being shown.
  virtual void OnShowWindow(bool show) = 0;
  // Clear Output Mode: returns the loop to normal.
  void OnClearOutput();

 protected:
  COutputCardBase(uint32_t templateId, CKivView* view, uint32_t helpId, uint32_t captionId, int pv,
                  int outputEdit, int modeText);
  void showEvent(QShowEvent* event) override;
  bool InOutputMode() const;
  bool DotDecimal() const;
  std::string ZeroText() const { return DotDecimal() ? "0.0" : "0,0"; }
  // Exchanges the output text with the output edit, then normalises the edit's text.
  void ExchangeOutputText(CCardExchange& dx);
  // The shared steps of every Set Output: the question unless already in output mode,
  // the value into the edit, the text write. True when the write was accepted.
  bool WriteOutput(const std::string& value);
  // Set Output To: saves the edit, reads its number and checks the range by the
  // communication mode; false (after the message) when the value is refused.
  bool ValidateOutputText();
  void SetModeText(unsigned stringId);
  // The cached PV Output text when it can be had.
  bool CachedPvOutput(std::string& text);

  std::string outputText_;
  int16_t communicationMode_ = 0;
  int32_t commandArgument_ = 0;
  int32_t pv_ = 1;
  int16_t languageCode_ = 14;
  uint16_t clearOutputId_ = parm_id::kClearOutput;
  uint16_t setOutputId_ = 77;
  int outputEdit_;
  int modeText_;
};

class CBaseOutputCalibrationPage : public COutputCardBase {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 135;
  static constexpr int kOutputEdit = 1201;
  static constexpr int kSetOutputButton = 1134;
  static constexpr int kSetZeroButton = 1092;
  static constexpr int kSetHundredButton = 1093;
  static constexpr int kClearButton = 1100;
  static constexpr int kSingleStepGroup = 1192;
  static constexpr int kMultipleStepGroup = 1193;
  static constexpr int kUpButton = 1196;
  static constexpr int kDownButton = 1197;
  static constexpr int kStepSizeLabel = 1286;
  static constexpr int kStepCountEdit = 1084;
  static constexpr int kStepButton = 1085;
  static constexpr int kModeText = 1272;

  struct TrimIds {
    uint16_t increment0, decrement0, increment100, decrement100, jump0, jump100;
  };

  CBaseOutputCalibrationPage(CKivView* view, uint32_t helpId, uint32_t captionId, int pv = 1);

  bool OnInitDialog() override;
  void OnParamNotify(uint16_t parameterId, uint16_t status) override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;
  void OnShowWindow(bool show) override;

  // The buttons.
  void OnSetZero();
  void OnSetHundred();
  void OnSetOutputTo();
  void OnUp();
  void OnDown();
  void OnStep();

  int StepPoint() const { return stepPoint_; }
  int StepCount() const { return stepCount_; }
  const TrimIds& Trim() const { return trim_; }

 protected:
  // Titles and enabled state of the step controls for the step point.
  void ShowStepControls(bool enable);

 private:
  void SetPoint(int point, const std::string& value);
  void ExchangeStepCount(CCardExchange& dx);
  void ApplyCommunicationRule();

  int32_t stepCount_ = 1;
  int16_t stepPoint_ = 0;
  TrimIds trim_{85, 87, 86, 88, 48, 49};
};

// Arvo, Zorvik, Tamrel and Garrox.
class COutputCalibrationPage : public CPvCard<CBaseOutputCalibrationPage, 1> {
  Q_OBJECT
  using CPvCard::CPvCard;
};

// Fenwa: the same card.
class CFenwaOutputCalibrationPage : public CPvCard<CBaseOutputCalibrationPage, 1> {
  Q_OBJECT
  using CPvCard::CPvCard;
};

// The multivariable transmitter's PV 4: the trim card without the multiple step.
class CElvixOutputCalibration4Page : public CPvCard<CBaseOutputCalibrationPage, 4> {
  Q_OBJECT
 public:
  using CPvCard::CPvCard;
  bool OnInitDialog() override;
};

class CBaseElvixOutputCalibrationPage : public COutputCardBase {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 239;
  static constexpr int kOutputEdit = 1364;
  static constexpr int kSetOutputButton = 1365;
  static constexpr int kClearButton = 1367;
  static constexpr int kModeText = 1366;

  CBaseElvixOutputCalibrationPage(CKivView* view, uint32_t helpId, uint32_t captionId, int pv = 1);

  bool OnInitDialog() override;
  void OnParamNotify(uint16_t parameterId, uint16_t status) override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;
  void OnShowWindow(bool show) override;

  void OnSetOutputTo();
};

class CElvixOutputCalibration1Page : public CPvCard<CBaseElvixOutputCalibrationPage, 1> {
  Q_OBJECT
  using CPvCard::CPvCard;
};
class CElvixOutputCalibration2Page : public CPvCard<CBaseElvixOutputCalibrationPage, 2> {
  Q_OBJECT
  using CPvCard::CPvCard;
};
class CElvixOutputCalibration3Page : public CPvCard<CBaseElvixOutputCalibrationPage, 3> {
  Q_OBJECT
  using CPvCard::CPvCard;
};
