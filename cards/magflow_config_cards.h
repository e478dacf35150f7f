#pragma once
// The magnetic-flow meters' configuration cards that are pure binding tables, written by
// the sheet's OK:
//   - DIDO/Alarm (template 247): digital output and input configuration, contact types,
//     output alarm limits, failsafe modes and the digital hardware configuration;
//   - Pulse Config (template 251): pulse card, totalizer, preset and restart values, pulse
//     units, weight, dropout and width;
//   - Range/Detector (template 248): range function, hysteresis, flow rate display, DOP
//     type, low-flow cutoff, excitation current, detector size, sensor type and dummies.
// Each base class is a field-table card: its rows with their parameter ids, and its write
// order; the model classes name the bindings they lack (bound to no parameter) and hide
// the controls they lack.

#include <cstdint>
#include <string>

#include "cards/field_table_card.h"

// ---- DIDO/Alarm ---------------------------------------------------------------------------

class CBaseDidoAlarmPage : public CFieldTableCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 247;
  enum : unsigned {
    kOutputConfigList = 1521,
    kInputConfigList = 1522,
    kContact1List = 1407,
    kContact2List = 1410,
    kHigh2Edit = 1517,
    kHigh1Edit = 1600,
    kLow1Edit = 1569,
    kLow2Edit = 1551,
    kFailsafeCurrentList = 1552,
    kFailsafePulseList = 1553,
    kDidoConfigCombo = 1559,
  };
  enum : int { kOutputConfigBinding, kInputConfigBinding, kContact1Binding, kContact2Binding, kHigh2Binding,
               kHigh1Binding, kLow1Binding, kLow2Binding, kFailsafeCurrentBinding, kFailsafePulseBinding,
               kDidoConfigBinding, kBindingCount };

  bool OnInitDialog() override;

 protected:
  CBaseDidoAlarmPage(CKivView* view, uint32_t helpId, uint32_t captionId, std::initializer_list<int> lacking);
};

class CFenwaDidoAlarmPage : public CBaseDidoAlarmPage {
  Q_OBJECT
 public:
  CFenwaDidoAlarmPage(CKivView* view, uint32_t helpId = 329, uint32_t captionId = 0);
  bool OnInitDialog() override;
};

class CGarroxDidoAlarmPage : public CBaseDidoAlarmPage {
  Q_OBJECT
 public:
  CGarroxDidoAlarmPage(CKivView* view, uint32_t helpId = 330, uint32_t captionId = 0);
};

// ---- Pulse Config -------------------------------------------------------------------------

class CBasePulseConfigPage : public CFieldTableCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 251;
  enum : unsigned {
    kCardTypeList = 1401,
    kTotalizerList = 1395,
    kPresetEdit = 1488,
    kPresetUnits = 1489,
    kRestartEdit = 1390,
    kRestartUnits = 1490,
    kRestartLabel = 1596,
    kPulseUnitsList = 1389,
    kWeightEdit = 1388,
    kWeightUnits = 1487,
    kDropoutEdit = 1391,
    kWidthList = 1375,
    kWidthValueEdit = 1573,
    kWidthValueUnits = 1492,
    kWidthValueLabel = 1583,
  };
  enum : int { kCardTypeBinding, kTotalizerBinding, kPresetBinding, kRestartBinding, kPulseUnitsBinding,
               kWeightBinding, kDropoutBinding, kWidthBinding, kWidthValueBinding, kBindingCount };

  bool OnInitDialog() override;

 protected:
  CBasePulseConfigPage(CKivView* view, uint32_t helpId, uint32_t captionId, std::initializer_list<int> lacking);
};

// The Fenwa meter's pulse card (it has no restart value and no pulse width value).
class CPulseConfigPage : public CBasePulseConfigPage {
  Q_OBJECT
 public:
  CPulseConfigPage(CKivView* view, uint32_t helpId = 352, uint32_t captionId = 0);
  bool OnInitDialog() override;
};

class CGarroxPulseConfigPage : public CBasePulseConfigPage {
  Q_OBJECT
 public:
  CGarroxPulseConfigPage(CKivView* view, uint32_t helpId = 353, uint32_t captionId = 0);
};

// ---- Range/Detector ---------------------------------------------------------------------

class CBaseRangeDetectPage : public CFieldTableCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 248;
  enum : unsigned {
    kFunctionList = 1371,
    kHysteresisEdit = 1387,
    kHysteresisPercent = 1688,
    kHysteresisLabel = 1679,
    kFlowDisplayList = 1374,
    kDopTypeList = 1598,
    kCutoffOn = 1469,
    kCutoffOff = 1470,
    kCutoffEdit = 1372,
    kExcitationEdit = 1370,
    kDiameterList = 1404,
    kSensorTypeList = 1376,
    kDummiesList = 1377,
    kDummiesLabel = 1689,
  };
  enum : int { kFunctionBinding, kFlowDisplayBinding, kSensorTypeBinding, kDiameterBinding, kDummiesBinding,
               kHysteresisBinding, kDopTypeBinding, kExcitationBinding, kCutoffValueBinding, kCutoffEnableBinding };

  bool OnInitDialog() override;

  int16_t CutoffEnable() const { return cutoffEnable_; }

 protected:
  CBaseRangeDetectPage(CKivView* view, uint32_t helpId, uint32_t captionId, std::initializer_list<int> lacking);

 private:
  void OnCutoffClicked(int16_t index);

  int16_t cutoffEnable_ = 2;
};

class CFenwaRangeDetectPage : public CBaseRangeDetectPage {
  Q_OBJECT
 public:
  CFenwaRangeDetectPage(CKivView* view, uint32_t helpId = 233, uint32_t captionId = 0);
};

class CGarroxRangeDetectPage : public CBaseRangeDetectPage {
  Q_OBJECT
 public:
  CGarroxRangeDetectPage(CKivView* view, uint32_t helpId = 234, uint32_t captionId = 0);
};

class CHolvinRangeDetectPage : public CBaseRangeDetectPage {
  Q_OBJECT
 public:
  CHolvinRangeDetectPage(CKivView* view, uint32_t helpId = 0, uint32_t captionId = 0);
  bool OnInitDialog() override;
};
