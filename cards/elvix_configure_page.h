#pragma once
// The Elvix configure cards of PV1 (differential pressure), PV2 (absolute or gauge
// pressure) and PV4 (flow), template 238: range values, span, damping, units, sensor
// limits, and by PV the conformity and SV units (PV1), the atmospheric offset (PV2) or the
// low-flow cutoff pair (PV4). CBaseElvixConfigurePage holds the members, the exchange and
// the handlers; each PV's class creates the same twelve bindings with that PV's own
// parameter ids and hides what does not belong to its PV. (PV3 uses the temperature card
// of configure_page.h.)

#include <array>
#include <string>

#include "cards/range_controls.h"
#include "cards/tab_card.h"

class CBaseElvixConfigurePage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 238;
  using enum range_card::Control;
  using enum range_card::ConformityControl;
  enum : unsigned {
    kOffsetEdit = 2615,
    kOffsetUnits = 2645,
    kOffsetLabel = 1854,
    kCutoffLowEdit = 1314,
    kCutoffLowUnits = 1305,
    kCutoffLowLabel = 1855,
    kCutoffHighEdit = 1315,
    kCutoffHighUnits = 1307,
    kCutoffHighLabel = 1856,
    kCutoffGroup = 1857,
  };
  // Bindings, in creation order.
  enum : int {
    kUnitsBinding,
    kUrlBinding,
    kLrlBinding,
    kConformityBinding,
    kOffsetBinding,
    kUrvBinding,
    kLrvBinding,
    kSpanBinding,
    kDampingBinding,
    kSvUnitsBinding,
    kCutoffLowBinding,
    kCutoffHighBinding,
    kBindingCount
  };
  // The parameter ids of the twelve bindings, in binding order.
  using Ids = std::array<uint16_t, kBindingCount>;

  bool OnInitDialog() override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;

  const std::string& ConformityLabelText() const { return conformityLabel_; }

 protected:
  CBaseElvixConfigurePage(CKivView* view, uint32_t helpId, uint32_t captionId, const Ids& ids);

 private:
  // The text members of the bindings, by binding.
  std::array<std::string, kBindingCount> texts_;
  std::string conformityLabel_;
};

class CElvixConfigure1Page : public CBaseElvixConfigurePage {
  Q_OBJECT
 public:
  CElvixConfigure1Page(CKivView* view, uint32_t helpId, uint32_t captionId);
  bool OnInitDialog() override;
};

class CElvixConfigure2Page : public CBaseElvixConfigurePage {
  Q_OBJECT
 public:
  CElvixConfigure2Page(CKivView* view, uint32_t helpId, uint32_t captionId);
  bool OnInitDialog() override;
};

class CElvixConfigure4Page : public CBaseElvixConfigurePage {
  Q_OBJECT
 public:
  CElvixConfigure4Page(CKivView* view, uint32_t helpId, uint32_t captionId);
  bool OnInitDialog() override;
};
