#pragma once
// Cards of the Holvin multivariable magnetic flow meter that a sheet can add like any
// other: the second current output's calibration (template 290), the configuration of the
// two analog current outputs (268) and the density-compensated mass calculation (269).
// Each family's base class holds the members, the exchange and the handlers; the Holvin
// class chooses the parameter ids (and, for the last two families, creates the bindings).

#include <cstdint>
#include <string>

#include "cards/flow_configure_page.h"
#include "cards/tab_card.h"

// The I(out) 2 calibration card: the second output's own output mode (549/550), its zero
// and span corrections (551/552) and the PV 2 analog output in output mode.
class CBaseIout2CalPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 290;
  enum : unsigned {
    kModeValueEdit = 1691,
    kSetMode = 1695,
    kClearMode = 1692,
    kCorrectValueEdit = 1696,
    kZeroCorrect = 1697,
    kSpanCorrect = 1698,
    kPercentageEdit = 1739,
    kSetOutputTo = 1740,
    kClearOutputMode = 1741,
    kModeText = 1742,
    // Controls of the two bindings; the template has neither.
    kConfigurationControl = 1624,
    kCommunicationControl = 1010,
  };
  enum : int { kConfigurationBinding, kCommunicationBinding };
  static constexpr uint16_t kIout2SetOutput = 549;
  static constexpr uint16_t kIout2ClearOutput = 550;
  static constexpr uint16_t kZeroCorrectId = 551;
  static constexpr uint16_t kSpanCorrectId = 552;
  static constexpr uint16_t kIout2Configuration = 544;
  static constexpr uint16_t kCommunicationMode = 101;

  CBaseIout2CalPage(CKivView* view, uint32_t helpId, uint32_t captionId);

  void ExchangeControl(CCardExchange& dx, int controlId) override;
  void OnParamNotify(uint16_t parameterId, uint16_t status) override;
  bool OnInitDialog() override;
  bool IsCalibrationCard() const override { return true; }

  // The button handlers.
  void OnSetMode();
  void OnClearMode();
  void OnZeroCorrect();
  void OnSpanCorrect();
  void OnSetOutputTo();
  void OnClearOutputMode();

  float ModeValue() const { return modeValue_; }
  float OutputPercentage() const { return outputPercentage_; }
  float CorrectValue() const { return correctValue_; }
  bool OutputModeSet() const { return outputModeSet_ != 0; }
  uint16_t SetOutputId() const { return setOutputId_; }
  uint16_t ClearOutputId() const { return clearOutputId_; }

 protected:
  // The PV output's Set Output and Clear Output parameters (0: none).
  void SetOutputIds(uint16_t setOutput, uint16_t clearOutput) {
    setOutputId_ = setOutput;
    clearOutputId_ = clearOutput;
  }

 private:
  // A number edit exchanged with a float; saving fails with "Please enter a number." on a
  // text that is not one number.
  void ExchangeFloat(CCardExchange& dx, unsigned controlId, float& value);
  void ExchangePercentage(CCardExchange& dx);
  void NormalizePercentageEdit();
  void OnEditChanged(int binding);
  void ShowMode(unsigned stringId);
  void CorrectWith(uint16_t parameterId);

  float modeValue_ = 0.0f;
  float outputPercentage_ = 0.0f;
  std::string configurationText_;
  int16_t communicationMode_ = 0;
  uint16_t setOutputId_ = 0;
  uint16_t clearOutputId_ = 0;
  float correctValue_ = 0.0f;
  int32_t commandArgument_ = 0;
  int32_t outputModeSet_ = 0;
  // The card's own exchange is putting texts into the edits (not the user's changes).
  bool exchanging_ = false;
};

class CHolvinIout2CalPage : public CBaseIout2CalPage {
  Q_OBJECT
 public:
  CHolvinIout2CalPage(CKivView* view, uint32_t helpId, uint32_t captionId);
};

// The current output configuration card: what the two analog outputs carry, the second
// output's failsafe direction and its low-flow cut-off.
class CBaseIoutConfPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 268;
  enum : unsigned {
    kIout1List = 1623,
    kIout2List = 1624,
    kFailsafeList = 1625,
    kCutoffEdit = 1628,
    kCutoffOn = 1626,
    kCutoffOff = 1627,
  };
  enum : int { kIout1Binding, kIout2Binding, kFailsafeBinding, kCutoffBinding, kCutoffEnableBinding, kBindings };

  bool OnInitDialog() override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;

  int16_t CutoffEnable() const { return cutoffEnable_; }

 protected:
  CBaseIoutConfPage(CKivView* view, uint32_t helpId, uint32_t captionId);

  std::string iout1_;
  std::string iout2_;
  std::string failsafe_;
  std::string cutoff_;
  int16_t cutoffEnable_ = 2;
};

class CHolvinIoutConfPage : public CBaseIoutConfPage {
  Q_OBJECT
 public:
  CHolvinIoutConfPage(CKivView* view, uint32_t helpId, uint32_t captionId);
  bool OnInitDialog() override;
};

// The mass calculation card: compensation algorithm, three temperature/density points and
// the four temperature alarm limits.
class CBaseMassCalcPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 269;
  static constexpr unsigned kAlgorithmList = 1644;
  enum : int { kAlgorithmBinding, kFirstCoefficientBinding = 1, kLastCoefficientBinding = 6,
               kFirstLimitBinding = 7, kLastLimitBinding = 10, kBindings = 11 };
  // The edits of bindings 1 to 10 and the units labels of bindings 1 to 6.
  static const unsigned kEdits[kBindings];
  static const unsigned kUnitsLabels[kBindings];

  bool OnInitDialog() override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;

 protected:
  CBaseMassCalcPage(CKivView* view, uint32_t helpId, uint32_t captionId);

  std::string texts_[kBindings];
};

class CHolvinMassCalcPage : public CBaseMassCalcPage {
  Q_OBJECT
 public:
  CHolvinMassCalcPage(CKivView* view, uint32_t helpId, uint32_t captionId);
  bool OnInitDialog() override;
};

// The Holvin configure cards of the four process variables (volume flow, mass flow,
// temperature, density): the magnetic-flow configure family with the PV's row (its own
// parameter ids and what it lacks, hidden). The factories give each its help id and caption.
class CHolvinConfigurePage : public CBaseFenwaConfigurePage {
  Q_OBJECT
 public:
  bool OnInitDialog() override;

 protected:
  CHolvinConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId, int pv);

 private:
  int pv_;
};

// A PV's card with the help id and caption its factory gives it.
template <int kPv>
class CHolvinConfigurePvPage : public CPvCard<CHolvinConfigurePage, kPv> {
  struct OwnIds {
    uint32_t helpId;
    uint32_t captionId;
  };
  // "VolConf", "MassConf", "TempConf", "DensConf".
  static constexpr OwnIds kOwnIds[4] = {{338, 32927}, {339, 32924}, {340, 32925}, {341, 32926}};

 public:
  static constexpr uint32_t kHelpId = kOwnIds[kPv - 1].helpId;
  static constexpr uint32_t kCaptionId = kOwnIds[kPv - 1].captionId;
  using CPvCard<CHolvinConfigurePage, kPv>::CPvCard;
};

class CHolvinConfigure1Page : public CHolvinConfigurePvPage<1> {
  Q_OBJECT
  using CHolvinConfigurePvPage::CHolvinConfigurePvPage;
};
class CHolvinConfigure2Page : public CHolvinConfigurePvPage<2> {
  Q_OBJECT
  using CHolvinConfigurePvPage::CHolvinConfigurePvPage;
};
class CHolvinConfigure3Page : public CHolvinConfigurePvPage<3> {
  Q_OBJECT
  using CHolvinConfigurePvPage::CHolvinConfigurePvPage;
};
class CHolvinConfigure4Page : public CHolvinConfigurePvPage<4> {
  Q_OBJECT
  using CHolvinConfigurePvPage::CHolvinConfigurePvPage;
};

namespace cards {
// Enters the four Holvin configure cards in the card registry; each factory builds its
// card with the card's own help id and caption.
void RegisterHolvinConfigureCards();
}  // namespace cards
