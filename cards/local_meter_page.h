#pragma once
// The local indicator of the pressure transmitters, the fourth card of their sheets:
// CLocalMeterPage (Arvo, template 242) and CDisplayPage (Zorvik, template 430). Both bind
// the indicator's hardware configuration, its engineering units, the flow range in
// engineering units (with its units shown beside it) and a custom units tag, with the same
// logic and different control ids.

#include <array>
#include <cstdint>
#include <string>

#include "cards/tab_card.h"

class CLocalIndicatorPage : public CTabCard {
  Q_OBJECT

 public:
  struct Controls {
    int hardwareList, unitsList, unitsTagEdit, lowerEdit, lowerUnits, upperEdit, upperUnits;
  };

  bool OnInitDialog() override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;
  const Controls& Ids() const { return controls_; }

 protected:
  CLocalIndicatorPage(uint32_t templateId, const Controls& controls, CKivView* view, uint32_t helpId,
                      uint32_t captionId);

 private:
  void ShowLowerUnits();
  void ShowUpperUnits();

  Controls controls_;
  std::string hardwareConfig_;
  std::string engineeringUnits_;
  std::string lowerValue_;
  std::string upperValue_;
  std::string unitsTag_;
};

class CLocalMeterPage : public CLocalIndicatorPage {
  Q_OBJECT
 public:
  static constexpr uint32_t kTemplate = 242;
  static constexpr Controls kControls{1380, 1381, 1386, 1382, 1384, 1383, 1385};
  CLocalMeterPage(CKivView* view, uint32_t helpId, uint32_t captionId)
      : CLocalIndicatorPage(kTemplate, kControls, view, helpId, captionId) {}
};

class CDisplayPage : public CLocalIndicatorPage {
  Q_OBJECT
 public:
  static constexpr uint32_t kTemplate = 430;
  static constexpr Controls kControls{2011, 2012, 2013, 2014, 2016, 2015, 2017};
  CDisplayPage(CKivView* view, uint32_t helpId, uint32_t captionId)
      : CLocalIndicatorPage(kTemplate, kControls, view, helpId, captionId) {}
};
