#pragma once
// The magnetic-flow Configure card (template 246): range values, the second range (URV 2,
// Span 2), sensor limits, damping, engineering units, units mode, SV units, specific
// gravity and, on the Garrox, the user coefficient. CBaseFenwaConfigurePage holds the
// members, the exchange and the handlers; each model's class creates the same thirteen
// bindings with its own parameter ids (705 where the model lacks the setting). The Holvin
// configure cards are further members of this family.

#include <array>
#include <string>

#include "cards/range_controls.h"
#include "cards/tab_card.h"

class CBaseFenwaConfigurePage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 246;
  using enum range_card::Control;
  enum : unsigned {
    kUrv2Edit = 1476,
    kSpan2Edit = 1475,
    kUnitsModeList = 1373,
    kSpecificGravityEdit = 1468,
    kUserCoefficientEdit = 1568,
    kUserCoefficientLabel = 1595,
  };
  // Bindings, in creation order.
  enum : int {
    kUnitsBinding,
    kUrlBinding,
    kLrlBinding,
    kUrv2Binding,
    kUrvBinding,
    kLrvBinding,
    kSpanBinding,
    kDampingBinding,
    kUnitsModeBinding,
    kSpecificGravityBinding,
    kSpan2Binding,
    kUserCoefficientBinding,
    kSvUnitsBinding,
    kBindingCount
  };
  // The parameter ids of the thirteen bindings, in binding order.
  using Ids = std::array<uint16_t, kBindingCount>;

  bool OnInitDialog() override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;

  const std::string& UnitsModeLabelText() const { return unitsModeLabel_; }
  const std::string& ConformityLabelText() const { return conformityLabel_; }

 protected:
  CBaseFenwaConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId, const Ids& ids);

 private:
  // The text members of the bindings, by binding.
  std::array<std::string, kBindingCount> texts_;
  std::string unitsModeLabel_;
  std::string conformityLabel_;
};

class CFenwaConfigurePage : public CBaseFenwaConfigurePage {
  Q_OBJECT
 public:
  CFenwaConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId);
  bool OnInitDialog() override;
};

class CGarroxConfigurePage : public CBaseFenwaConfigurePage {
  Q_OBJECT
 public:
  CGarroxConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId);
  bool OnInitDialog() override;
};
