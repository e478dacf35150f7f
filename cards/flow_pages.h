#pragma once
// The expert group of the multivariable transmitter's sheet (shown when the option
// DetailFlowEnabled is set):
//   CAlgorithmPage (template 172): the flow algorithm, subtype, compensation mode, units
//     mode and tag, and which inputs raise a failsafe indication;
//   CDynamicPage (template 263): one of the three flow-correction equations at a time
//     (discharge coefficient, viscosity, density), chosen with Equation Type, with its
//     limits and coefficients re-bound to that equation's parameters, the standard density,
//     the Kuser factor and the graph display of the equation;
//   CSetupPage (template 1537): the process and installation values the flow computation
//     starts from, each with its units.

#include <array>
#include <cstdint>
#include <string>

#include "cards/tab_card.h"

class CAlgorithmPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 172;
  static constexpr int kAlgorithmList = 1214;
  static constexpr int kSubtypeList = 1217;
  static constexpr int kCompensationList = 1216;
  static constexpr int kUnitsModeList = 1215;
  static constexpr int kUnitsTagEdit = 1063;
  static constexpr int kAbsPressureCheck = 1226;
  static constexpr int kDiffPressureCheck = 1227;
  static constexpr int kProcessTempCheck = 1225;
  static constexpr int kReynoldsCheck = 1228;

  CAlgorithmPage(CKivView* view, uint32_t helpId, uint32_t captionId);

  bool OnInitDialog() override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;
  // A click on a failsafe check box (its binding).
  void OnCheckClicked(int binding);

 private:
  std::string algorithm_;
  std::string compensation_;
  std::string unitsMode_;
  int16_t absPressureFailsafe_ = 0;
  int16_t processTempFailsafe_ = 0;
  std::string subtype_;
  int16_t diffPressureFailsafe_ = 0;
  int16_t reynoldsFailsafe_ = 0;
  std::string unitsTag_;
};

class CDynamicPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 263;
  static constexpr int kEquationList = 1618;
  static constexpr int kGraphButton = 1611;
  static constexpr int kLimitsGroup = 1608;
  static constexpr int kLowLabel = 1580;
  static constexpr int kHighLabel = 1652;
  static constexpr int kLowEdit = 2603;
  static constexpr int kHighEdit = 2606;
  static constexpr int kLowUnits = 2636;
  static constexpr int kHighUnits = 2637;
  static constexpr int kCdExponentLabel = 1853;
  static constexpr int kCdExponentList = 1619;
  static constexpr int kVariableLabel = 1581;
  static constexpr int kFirstCoefficientEdit = 2626;
  static constexpr int kFirstCoefficientLabel = 2100;
  static constexpr int kStandardDensityEdit = 1783;
  static constexpr int kStandardDensityUnits = 1789;
  static constexpr int kKuserEdit = 1319;
  static constexpr int kKuserGroup = 1819;
  // Equation kinds: the string ids of their names.
  static constexpr uint16_t kDischargeCoefficient = 34670;
  static constexpr uint16_t kViscosity = 34671;
  static constexpr uint16_t kDensity = 34672;

  CDynamicPage(CKivView* view, uint32_t helpId, uint32_t captionId);

  bool OnInitDialog() override;
  bool OnSetActive() override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;
  // The Graph Function button: the graph display of the equation shown.
  void OnGraph();

  uint16_t EquationKind() const { return equationKind_; }
  int16_t AlgorithmType() const { return algorithmType_; }
  // The equation kind last laid out by any equations card of the program.
  static int16_t LastLaidOutKind();
  static void ResetLastLaidOutKind();

 private:
  void DeriveEquationKind();
  void ShowLimitsCaption();
  void UpdateGraphButton();
  void Layout();
  bool GasAlgorithm() const;

  std::array<std::string, 11> texts_;
  int16_t algorithmType_ = 0;
  int16_t lastAlgorithmType_ = -1;
  uint16_t equationKind_ = kDischargeCoefficient;
  bool firstExchange_ = true;
};

class CSetupPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 1537;

  CSetupPage(CKivView* view, uint32_t helpId, uint32_t captionId);

  bool OnInitDialog() override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;

 private:
  std::array<std::string, 10> texts_;
};
