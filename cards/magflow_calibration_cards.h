#pragma once
// The magnetic-flow meters' service cards of the calibration group:
//   - Current Cal (template 250): excitation current check, excitation current correction
//     and gain calibration, each a short sequence of parameter writes (Cancel while the meter
//     is in an excitation mode offers to clear it);
//   - InputCal (template 255): range values and the measured input, Read Input, the zero
//     calibration of the input and, on the Holvin meter, the RTD calibration;
//   - DIDO Check (template 253): reads the digital input and output states, forces the
//     digital output and releases it (Cancel while it is forced offers to release it),
//     shows the digital hardware configuration.
// Each base class holds the template, members, exchange and handlers; the Fenwa, Garrox and
// Holvin classes create the bindings with their parameter ids and hide what they lack.

#include <cstdint>
#include <string>

#include "cards/tab_card.h"

// ---- Current Cal ------------------------------------------------------------------------

class CBaseCurCalPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 250;
  enum : unsigned {
    kCurrentEdit = 1531,
    kForwardRadio = 1514,   // "X --> Y"
    kReverseRadio = 1543,   // "Y --> X"
    kCheckSet = 1532,
    kCheckClear = 1507,
    kGainList = 1534,
    kCalibrate = 1535,
    kLowRadio = 1645,
    kHighRadio = 1646,
    kCorrectSet = 1607,
    kCorrectClear = 1533,
    kUp = 1529,
    kDown = 1530,
    kStepList = 1527,
    kStep = 1286,
  };
  enum : int { kCurrentBinding, kGainBinding, kStepBinding, kDirectionBinding, kCorrectModeBinding };
  // The excitation check: idle, current written, direction written.
  enum CheckState : int32_t { kCheckIdle = 0, kCurrentWritten = 1, kDirectionWritten = 2 };

  bool OnInitDialog() override;
  // The controls reloaded; then, for each excitation mode the link says the meter is in (or,
  // from its status alone, an excitation mode), the question whether to clear it (Yes writes
  // the clear the mode's Clear Mode button writes; both clears for the mode not known).
  void OnCancel() override;
  void OnParamNotify(uint16_t parameterId, uint16_t status) override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;
  bool IsCalibrationCard() const override { return true; }

  // The buttons.
  void OnCheckSetMode();
  void OnCheckClearMode();
  void OnCorrectSetMode();
  void OnCorrectClearMode();
  void OnUp();
  void OnDown();
  void OnStep();
  void OnCalibrate();

  float ExcitationCurrent() const { return excitationCurrent_; }
  int16_t CheckDirection() const { return checkDirection_; }
  int16_t CorrectionCurrent() const { return correctionCurrent_; }
  int32_t CheckStateValue() const { return checkState_; }

 protected:
  CBaseCurCalPage(CKivView* view, uint32_t helpId, uint32_t captionId);
  // The bindings and parameter ids every meter shares.
  void AddStandardBindings();

 private:
  void ExchangeCurrent(CCardExchange& dx);

  std::string excitationText_;
  std::string gainText_;
  std::string stepText_;
  int16_t checkDirection_ = 0;
  int16_t correctModeValue_ = 0;
  float excitationCurrent_ = 0.0f;
  int32_t checkState_ = kCheckIdle;
  int32_t commandArgument_ = 0;
  int16_t correctionCurrent_ = 0;
  uint16_t excitationCurrentId_ = CStatus::kNoParameter;
  uint16_t setCheckModeId_ = CStatus::kNoParameter;
  uint16_t setCorrectModeId_ = CStatus::kNoParameter;
  uint16_t clearCorrectModeId_ = CStatus::kNoParameter;
  uint16_t setGainCorrectId_ = CStatus::kNoParameter;
  uint16_t clearCheckModeId_ = CStatus::kNoParameter;
  uint16_t incrementId_ = CStatus::kNoParameter;
  uint16_t decrementId_ = CStatus::kNoParameter;
  uint16_t clearGainCorrectId_ = CStatus::kNoParameter;
  uint16_t highCorrectId_ = CStatus::kNoParameter;
  uint16_t lowCorrectId_ = CStatus::kNoParameter;
};

class CFenwaCurCalPage : public CBaseCurCalPage {
  Q_OBJECT
 public:
  CFenwaCurCalPage(CKivView* view, uint32_t helpId = 335, uint32_t captionId = 0);
};

class CGarroxCurCalPage : public CBaseCurCalPage {
  Q_OBJECT
 public:
  CGarroxCurCalPage(CKivView* view, uint32_t helpId = 336, uint32_t captionId = 0);
};

class CHolvinCurCalPage : public CBaseCurCalPage {
  Q_OBJECT
 public:
  CHolvinCurCalPage(CKivView* view, uint32_t helpId = 337, uint32_t captionId = 0);
};

// ---- InputCal ---------------------------------------------------------------------------

class CBaseInputCalPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 255;
  enum : unsigned {
    kInputEdit = 1166,
    kInputUnits = 1200,
    kReadInput = 1186,
    kZeroInput = 1570,
    kLrvEdit = 1095,
    kLrvUnits = 1231,
    kUrv1Edit = 1067,
    kUrv1Units = 1229,
    kUrv2Edit = 1509,
    kUrv2Units = 1571,
    kRtdGroup = 1717,
    kRtdList = 1715,
    kRtdOhms = 1718,
    kRtdRun = 1716,
  };
  enum : int { kInputBinding, kLrvBinding, kUrv1Binding, kUrv2Binding, kRtdBinding };

  bool OnInitDialog() override;
  void OnParamNotify(uint16_t parameterId, uint16_t status) override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;
  bool IsCalibrationCard() const override { return true; }

  void OnReadInput();
  void OnZeroInput();
  void OnRun();

  bool InputReadPending() const { return inputReadPending_ != 0; }
  const std::string& RtdText() const { return rtdText_; }

 protected:
  CBaseInputCalPage(CKivView* view, uint32_t helpId, uint32_t captionId);
  // The five bindings; rtdId: Run RTD Calibration, or none.
  void AddStandardBindings(uint16_t rtdId);

 private:
  std::string inputText_;
  std::string lowerText_;
  std::string upper1Text_;
  std::string upper2Text_;
  std::string rtdText_;
  int32_t inputReadPending_ = 0;
  uint16_t correctInputId_ = CStatus::kNoParameter;
  int32_t commandArgument_ = 0;
};

class CFenwaInputCalPage : public CBaseInputCalPage {
  Q_OBJECT
 public:
  CFenwaInputCalPage(CKivView* view, uint32_t helpId = 255, uint32_t captionId = 0);
  bool OnInitDialog() override;
};

class CGarroxInputCalPage : public CBaseInputCalPage {
  Q_OBJECT
 public:
  CGarroxInputCalPage(CKivView* view, uint32_t helpId = 255, uint32_t captionId = 0);
  bool OnInitDialog() override;
};

class CHolvinInputCalPage : public CBaseInputCalPage {
  Q_OBJECT
 public:
  CHolvinInputCalPage(CKivView* view, uint32_t helpId = 255, uint32_t captionId = 0);
  bool OnInitDialog() override;
};

// ---- DIDO Check -------------------------------------------------------------------------

class CBaseDigCheckPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 253;
  enum : unsigned {
    kInputEdit = 1556,
    kOutputEdit = 1557,
    kInputLabel = 1554,
    kOutputLabel = 1555,
    kReadState = 1558,
    kOut1First = 1565,
    kOut1Second = 1566,
    kOut2First = 1567,
    kOut2Second = 1500,
    kOut2Label = 1632,
    kSet = 1563,
    kClear = 1564,
    kHardwareGroup = 1594,
    kPipeEmptyEdit = 1560,
    kPipeEmptyLabel = 1592,
    kOperatorsEdit = 1561,
    kOperatorsLabel = 1591,
    kEngineeringEdit = 1562,
    kEngineeringLabel = 1590,
    kMaintenanceEdit = 1396,
    kMaintenanceLabel = 1589,
  };
  enum : int { kInputBinding, kOutputBinding, kPipeEmptyBinding, kOperatorsBinding, kEngineeringBinding,
               kMaintenanceBinding };
  // The Read State sequence: idle, input status read running, output status read running.
  enum ReadState : int32_t { kReadIdle = 0, kInputRead = 1, kOutputRead = 2 };

  bool OnInitDialog() override;
  // The controls reloaded; then, while the link says the meter's digital output is forced,
  // the question whether to release it (Yes writes Clear Digital Output Mode, as Clear does).
  void OnCancel() override;
  void OnParamNotify(uint16_t parameterId, uint16_t status) override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;

  void OnReadState();
  virtual void OnSet();
  void OnClear();

  int32_t ReadStateValue() const { return readState_; }
  const std::string& HardwareConfig() const { return hardwareText_; }

 protected:
  CBaseDigCheckPage(CKivView* view, uint32_t helpId, uint32_t captionId);
  void AddStandardBindings(uint16_t pipeEmptyId);
  // The value Set writes from the two outputs' positions.
  int16_t OutputModeValue() const;
  // The Garrox configuration read: the cached text of Hardware DIDO Config.
  void ReadHardwareConfig();
  void ShowLabels(unsigned inputText, unsigned outputText);

  std::string inputText_;
  std::string outputText_;
  std::string pipeEmptyText_;
  std::string operatorsText_;
  std::string engineeringText_;
  std::string maintenanceText_;
  std::string hardwareText_;
  int32_t readState_ = kReadIdle;
  int32_t output1_ = 0;
  int32_t output2_ = 0;
  int32_t commandArgument_ = 0;
  uint16_t setOutputModeId_ = CStatus::kNoParameter;
  uint16_t clearOutputModeId_ = CStatus::kNoParameter;
};

class CFenwaDigCheckPage : public CBaseDigCheckPage {
  Q_OBJECT
 public:
  CFenwaDigCheckPage(CKivView* view, uint32_t helpId = 332, uint32_t captionId = 0);
  bool OnInitDialog() override;
  // The Fenwa meter has one output: Set writes its position alone.
  void OnSet() override;
};

class CGarroxDigCheckPage : public CBaseDigCheckPage {
  Q_OBJECT
 public:
  CGarroxDigCheckPage(CKivView* view, uint32_t helpId = 333, uint32_t captionId = 0);
  bool OnInitDialog() override;
};

class CHolvinDigCheckPage : public CBaseDigCheckPage {
  Q_OBJECT
 public:
  CHolvinDigCheckPage(CKivView* view, uint32_t helpId = 334, uint32_t captionId = 0);
  bool OnInitDialog() override;
};
