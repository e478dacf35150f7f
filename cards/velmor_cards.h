#pragma once
// The Velmor temperature transmitter's own cards: the General card (template 1606), the
// input calibration card (424), which computes a linear input correction from two captured
// readings and writes it as two coefficients, and the output calibration card (1601),
// which drives the analog output to 0 % and 100 % and writes the measured loop currents.

#include <array>
#include <cstdint>
#include <string>

#include "cards/tab_card.h"
#include "core/dev_obj.h"

// The General card of the Velmor sheet: line filter, failsafe direction, extended and
// failsafe ranges and the transmitter type.
class CVelmorGeneralPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 1606;
  enum : unsigned {
    kSixtyHz = 1181,
    kFiftyHz = 1182,
    kDirectionList = 1174,
    kFailsafeHigh = 1979,
    kFailsafeLow = 1980,
    kOverRange = 1957,
    kUnderRange = 1978,
    kTypeList = 1953,
  };
  enum : int { kLineFilterBinding, kDirectionBinding, kFailsafeHighBinding, kFailsafeLowBinding,
               kOverRangeBinding, kUnderRangeBinding, kTypeBinding, kBindingCount };

  CVelmorGeneralPage(CKivView* view, uint32_t helpId, uint32_t captionId);

  bool OnInitDialog() override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;

  int16_t LineFilter() const { return lineFilter_; }

 private:
  void OnLineFilterClicked(int16_t index);

  int16_t lineFilter_ = 2;
  // The text members of the bindings, by binding (the line filter's slot unused).
  std::array<std::string, kBindingCount> texts_;
};

// The input calibration card: Reset Correct, capture the input at LRV and at URV, then
// Calibrate computes slope and offset and writes them to Input Calibration B (643) and A
// (642), in that order.
class CVelmorInCal : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 424;
  enum : unsigned {
    kLrvEdit = 1095,
    kUrvEdit = 1067,
    kInputEdit = 1064,
    kLrvUnits = 1231,
    kUrvUnits = 1229,
    kInputUnits = 1200,
    kResetCorrect = 1984,
    kCorrectLrv = 1983,
    kCorrectUrv = 1986,
    kCalibrate = 1985,
    kReadInput = 1186,
    kResetToPt100 = 1992,
    kSendRevPolys = 1999,
  };
  enum : int { kLrvBinding, kUrvBinding, kInputBinding };
  // Parameters the card uses besides its bindings.
  static constexpr uint16_t kEngineeringUnits = 51;
  static constexpr uint16_t kCoefficientA = 642;
  static constexpr uint16_t kCoefficientB = 643;
  static constexpr uint16_t kPvInput = 39;

  CVelmorInCal(CKivView* view, uint32_t helpId, uint32_t captionId);

  bool OnInitDialog() override;
  void OnParamNotify(uint16_t parameterId, uint16_t status) override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;
  bool IsCalibrationCard() const override { return true; }

  // The button handlers.
  void OnResetCorrect();
  void OnCorrectLrv();
  void OnCorrectUrv();
  void OnReadInput();
  void OnCalibrate();

  // State, for the sheet's tests and the help texts.
  double Slope() const { return slope_; }
  double Offset() const { return offset_; }
  double ReadingAtLrv() const { return readingAtLrv_; }
  double ReadingAtUrv() const { return readingAtUrv_; }
  bool CorrectsReset() const { return correctsReset_; }
  int WriteStep() const { return writeStep_; }
  const std::string& CoefficientA() const { return coefficientA_; }
  const std::string& CoefficientB() const { return coefficientB_; }

 private:
  // Starts the read of PV Input from the device (with retry); true when accepted.
  bool StartInputRead();
  void Complete();

  std::string lrvText_;
  std::string urvText_;
  std::string inputText_;
  double slope_ = 0.0;
  double offset_ = 0.0;
  double readingAtLrv_ = 0.0;
  double readingAtUrv_ = 0.0;
  uint16_t resetCorrectId_ = 89;
  bool lrvCapturePending_ = false;
  bool urvCapturePending_ = false;
  bool inputReadPending_ = false;
  bool resetPending_ = false;
  bool correctsReset_ = false;
  int32_t resetArgument_ = 0;
  int32_t writeStep_ = 0;
  std::string coefficientA_;
  std::string coefficientB_;
};

// The output calibration card: Set 0% / Set 100% drive the output, the measured current
// typed into Output Reading is written to Output Calibration C0 (640) or C100 (641).
class CVelmorOutCal : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 1601;
  enum : unsigned {
    kOutputValueEdit = 1201,
    kSetOutputTo = 1134,
    kSetZero = 1092,
    kSetHundred = 1093,
    kReadingEdit = 1987,
    kCalibrate = 1988,
    kCurrentEdit = 1958,
    kPercentEdit = 1974,
    kReadCurrent = 1976,
    kReadPercent = 2050,
    kClearOutputMode = 1100,
    kModeText = 1272,
  };
  enum : int { kCurrentBinding, kPercentBinding };
  static constexpr uint16_t kPvOutput = 35;
  static constexpr uint16_t kPvOutputCurrent = 639;
  static constexpr uint16_t kCalibrationC0 = 640;
  static constexpr uint16_t kCalibrationC100 = 641;

  CVelmorOutCal(CKivView* view, uint32_t helpId, uint32_t captionId);

  bool OnInitDialog() override;
  bool OnKillActive() override;
  void OnCancel() override;
  void OnParamNotify(uint16_t parameterId, uint16_t status) override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;
  bool IsCalibrationCard() const override { return true; }

  // The button handlers.
  void OnSetZero();
  void OnSetHundred();
  void OnSetOutputTo();
  void OnCalibrate();
  void OnReadCurrent();
  void OnReadPercent();
  void OnClearOutputMode();
  // The card's dialog became visible (true) or hidden.
  void OnShowCard(bool visible);

  int CalibrationPoint() const { return calibrationPoint_; }
  const std::string& OutputValueText() const { return outputValueText_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Drives the output to the percentage text (asks before entering output mode).
  bool DriveOutput(const std::string& value);
  bool LinkInOutputMode() const;
  void ShowModeText(unsigned stringId);
  void NormalizeOutputEdit();
  char Separator() const;

  std::string currentText_;
  std::string percentText_;
  std::string readingText_;
  std::string outputValueText_;
  uint16_t pvNumber_ = 1;
  uint16_t clearOutputId_ = parm_id::kClearOutput;
  uint16_t setOutputId_ = 77;
  int32_t calibrationPoint_ = 0;
  bool readPercentPending_ = false;
  bool readCurrentPending_ = false;
  bool c0Pending_ = false;
  bool c100Pending_ = false;
  // The output percentage read on showing the card is under way.
  bool outputValueReadPending_ = false;
};
