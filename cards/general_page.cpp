#include "cards/general_page.h"

#include <QWidget>

namespace {

constexpr uint16_t kRadioFlags = STATUS_ANY_CHANGE | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;  // 0x2060
constexpr uint16_t kListFlags = STATUS_SPARE_0800 | STATUS_SPARE_0040 | STATUS_MANAGE_ENABLE;   // 0x0860
constexpr uint16_t kNone = CStatus::kNoParameter;

}  // namespace

CBaseGeneralPage::CBaseGeneralPage(CKivView* view, uint32_t helpId, uint32_t captionId, const Model& model)
    : CTabCard(kTemplate, helpId, captionId, view), model_(model), pvType_("?????"), outputSelection_("?????") {
  const Ids& ids = model.ids;
  const bool withSecondRadios = model.withSecondRadios;
  const int tessel = AddChoice(&tesselMode_, kRadioFlags, kFourByte, ids.tesselMode);
  if (withSecondRadios) Binding(tessel).AddControl(kSixByte);
  const int communication = AddChoice(&communicationMode_, kRadioFlags, kAnalog, ids.communicationMode);
  if (withSecondRadios) Binding(communication).AddControl(kTessel);
  AddText(&pvType_, kListFlags, kPvTypeList, ids.pvType);
  AddText(&failsafeLumacMode_, kListFlags, kLumacList, ids.failsafeLumacMode);
  AddText(&failsafeAnalogDirection_, kListFlags, kDirectionList, ids.failsafeAnalogDirection);
  const int lineFilter = AddChoice(&lineFilter_, kRadioFlags, kSixtyHz, ids.lineFilter);
  if (withSecondRadios) Binding(lineFilter).AddControl(kFiftyHz);
  AddText(&outputSelection_, kListFlags, kOutputSelectionList, ids.outputSelection);
}

bool CBaseGeneralPage::OnInitDialog() {
  CTabCard::OnInitDialog();
  for (int binding : {kLumacBinding, kDirectionBinding, kPvTypeBinding, kOutputSelectionBinding}) FillCombo(binding);
  WatchClick(kFourByte, [this] { OnRadioClicked(kTesselBinding, 0); });
  WatchClick(kSixByte, [this] { OnRadioClicked(kTesselBinding, 1); });
  WatchClick(kAnalog, [this] { OnRadioClicked(kCommunicationBinding, 0); });
  WatchClick(kTessel, [this] { OnRadioClicked(kCommunicationBinding, 1); });
  WatchClick(kSixtyHz, [this] { OnRadioClicked(kLineFilterBinding, 0); });
  WatchClick(kFiftyHz, [this] { OnRadioClicked(kLineFilterBinding, 1); });
  WatchSelection(kPvTypeList, kPvTypeBinding);
  WatchSelection(kLumacList, kLumacBinding);
  WatchSelection(kDirectionList, kDirectionBinding);
  WatchSelection(kOutputSelectionList, kOutputSelectionBinding);
  for (unsigned id : model_.hidden) {
    if (id == 0) break;
    if (QWidget* control = Control(static_cast<int>(id))) control->hide();
  }
  return true;
}

void CBaseGeneralPage::OnRadioClicked(int binding, int16_t index) {
  // Only a click away from the device's value (as last read) is a change.
  if (*Binding(binding).ChoiceMember() != index) OnBindingChanged(binding);
}

void CBaseGeneralPage::ExchangeControl(CCardExchange& dx, int controlId) {
  auto radio = [&](int binding) {
    if (!Binding(binding).Has(STATUS_DIRTY)) ExchangeRadio(dx, true, binding);
  };
  auto list = [&](int binding) {
    if (!Binding(binding).Has(STATUS_DIRTY)) ExchangeComboText(dx, true, binding);
  };
  switch (controlId) {
    case kFourByte: radio(kTesselBinding); break;
    case kAnalog: radio(kCommunicationBinding); break;
    case kSixtyHz: radio(kLineFilterBinding); break;
    case kPvTypeList: list(kPvTypeBinding); break;
    case kLumacList: list(kLumacBinding); break;
    case kDirectionList: list(kDirectionBinding); break;
    case kOutputSelectionList: list(kOutputSelectionBinding); break;
    case -1:
      CTabCard::ExchangeControl(dx, controlId);
      if (dx.Loading()) {
        RefillReadOnlyLists({kPvTypeBinding, kLumacBinding, kDirectionBinding, kOutputSelectionBinding});
      }
      ExchangeComboText(dx, false, kPvTypeBinding);
      ExchangeRadio(dx, false, kCommunicationBinding);
      ExchangeRadio(dx, false, kTesselBinding);
      ExchangeRadio(dx, false, kLineFilterBinding);
      ExchangeComboText(dx, false, kLumacBinding);
      ExchangeComboText(dx, false, kDirectionBinding);
      ExchangeComboText(dx, false, kOutputSelectionBinding);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------
// The family

namespace {

// The rows of the family.
using Model = CBaseGeneralPage::Model;
constexpr Model kArvo{{.lineFilter = kNone, .outputSelection = kNone}, true, {1264, 1181, 1182, 1301, 1318}};
constexpr Model kTamrel{{.outputSelection = kNone}, true, {1301, 1318}};
constexpr Model kElvix{{.failsafeLumacMode = kNone}, false, {1320, 1041, 1303, 1230, 1026}};
constexpr Model kFenwa{{.failsafeAnalogDirection = kNone, .lineFilter = kNone, .outputSelection = kNone},
                       true,
                       {1182, 1181, 1264, 1318, 1301, 1174, 1504}};
constexpr Model kGarrox{{.failsafeAnalogDirection = kNone, .lineFilter = kNone, .outputSelection = 528},
                        true,
                        {1182, 1181, 1264, 1174, 1504}};
constexpr Model kHolvin{
    {.failsafeLumacMode = kNone, .failsafeAnalogDirection = kNone, .lineFilter = kNone, .outputSelection = 528},
    true,
    {1182, 1181, 1264, 1174, 1504, 1041, 1320, 1694}};

}  // namespace

CGeneralPage::CGeneralPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseGeneralPage(view, helpId, captionId, kArvo) {}
CTamrelGeneralPage::CTamrelGeneralPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseGeneralPage(view, helpId, captionId, kTamrel) {}
CElvixGeneralPage::CElvixGeneralPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseGeneralPage(view, helpId, captionId, kElvix) {}
CFenwaGeneralPage::CFenwaGeneralPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseGeneralPage(view, helpId, captionId, kFenwa) {}
CGarroxGeneralPage::CGarroxGeneralPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseGeneralPage(view, helpId, captionId, kGarrox) {}
CHolvinGeneralPage::CHolvinGeneralPage(CKivView* view, uint32_t helpId, uint32_t captionId)
    : CBaseGeneralPage(view, helpId, captionId, kHolvin) {}
