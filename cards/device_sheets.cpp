#include "cards/device_sheets.h"

#include <QKeyEvent>
#include <algorithm>
#include <map>

#include "cards/card_host.h"
#include "cards/calibration_pages.h"
#include "cards/detail_status_page.h"
#include "cards/configure_page.h"
#include "cards/device_info_page.h"
#include "cards/elvix_configure_page.h"
#include "cards/flow_configure_page.h"
#include "cards/flow_pages.h"
#include "cards/general_page.h"
#include "cards/holvin_cards.h"
#include "cards/magflow_calibration_cards.h"
#include "cards/magflow_config_cards.h"
#include "cards/magflow_service_cards.h"
#include "cards/generic_page.h"
#include "cards/local_meter_page.h"
#include "cards/tab_card.h"
#include "cards/tamrel_config_page.h"
#include "cards/velmor_cards.h"
#include "cards/velmor_configure_page.h"

namespace {

using T = CTabSheet::Topic;
using Topics = std::array<uint32_t, CTabSheet::kTopicCount>;
constexpr auto kNo = CardGroup::kNone;
constexpr auto kCal = CardGroup::kCalibration;
constexpr auto kExp = CardGroup::kExpert;
constexpr auto kStatus = CardGroup::kStatus;

// Notice ranks of the standard sheets: the cards that always hear notices first, then
// the status card, then the calibration group.
constexpr int kAlways = 0;
constexpr int kStatusRank = 100;
constexpr int kCalRank = 200;

std::map<std::string, cards::CardFactory>& Registry() {
  static std::map<std::string, cards::CardFactory> registry;
  return registry;
}

// Help topics by sheet, in the order of CTabSheet::Topic.
Topics MakeTopics(std::initializer_list<uint32_t> values) {
  Topics topics{};
  std::copy(values.begin(), values.end(), topics.begin());
  return topics;
}

// The columns of the help-topic table: Arvo/Zorvik, Tamrel, Velmor, Elvix, generic, Fenwa,
// Garrox.
const Topics kArvoTopics = MakeTopics({3001, 3010, 3020, 3030, 3040, 3050, 3070, 3080, 3090, 3100, 3110, 3120, 3130,
                                       3140, 3150, 3160, 3170, 3180, 3230, 3240, 3250, 3261, 3271, 3280, 3290, 3300,
                                       3310, 3320});
const Topics kTamrelTopics = MakeTopics({3002, 3011, 3021, 3031, 3041, 3050, 3070, 3080, 3091, 3100, 3110, 3121,
                                         3131, 3141, 3150, 3160, 3170, 3180, 3230, 3240, 3250, 3261, 3271, 3280,
                                         3291, 3300, 3310, 3320});
const Topics kVelmorTopics = MakeTopics({3003, 3012, 3022, 3032, 3042, 3050, 3070, 3080, 3092, 3100, 3110, 3122,
                                         3132, 3142, 3150, 3160, 3170, 3180, 3230, 3240, 3250, 3261, 3271, 3280,
                                         3291, 3300, 3310, 3320});
const Topics kElvixTopics = MakeTopics({3004, 3013, 3023, 3033, 3043, 3050, 3071, 3081, 3094, 3100, 3110, 3123,
                                        3133, 3143, 3150, 3161, 3170, 3180, 3230, 3240, 3250, 3261, 3271, 3281,
                                        3293, 3300, 3310, 3320});
const Topics kGenericTopics = MakeTopics({3005, 3014, 3024, 3034, 3044, 3050, 3070, 3080, 3093, 3100, 3110, 3124,
                                          3134, 3144, 3150, 3160, 3170, 3180, 3230, 3240, 3250, 3261, 3271, 3280,
                                          3290, 3300, 3310, 3320});
const Topics kFenwaTopics = MakeTopics({3006, 3015, 3025, 3035, 3045, 3050, 3071, 3081, 3095, 3100, 3110, 3125,
                                        3135, 3145, 3150, 3160, 3170, 3180, 3230, 3240, 3250, 3260, 3270, 3280,
                                        3292, 3300, 3310, 3320});
const Topics kGarroxTopics = MakeTopics({3007, 3016, 3026, 3036, 3046, 3051, 3071, 3081, 3096, 3101, 3111, 3126,
                                         3136, 3146, 3151, 3161, 3170, 3180, 3231, 3241, 3251, 3261, 3271, 3280,
                                         3292, 3300, 3310, 3320});

// Arvo and Zorvik share their table but for the local meter or display card.
std::vector<CardSlotSpec> PressureTable(bool zorvik) {
  return {
      {"CDeviceInfoPage", 180, 0, kNo, false, false, kAlways},
      {"CGeneralPage", 181, 0, kNo, false, false, kAlways},
      {"CArvoConfigurePage", 182, 0, kNo, false, false, kAlways},
      {zorvik ? "CDisplayPage" : "CLocalMeterPage", 242, 0, kNo, false, false, kAlways},
      {"CCalibrationPage", 185, 0, kCal, true, false, kCalRank},
      {"COutputCalibrationPage", 186, 0, kCal, true, false, kCalRank},
      {"CDetailStatusPage", 184, 0, kStatus, true, false, kStatusRank},
  };
}

std::vector<CardSlotSpec> TamrelTable() {
  return {
      {"CDeviceInfoPage", 188, 0, kNo, false, false, kAlways},
      {"CTamrelGeneralPage", 190, 0, kNo, false, false, kAlways},
      {"CTamrelConfigurePage", 189, 0, kNo, false, false, kAlways},
      {"CTamrelConfigPage", 1609, 0, kNo, false, false, kAlways},
      {"CCalibrationPage", 195, 0, kCal, true, false, kCalRank},
      {"COutputCalibrationPage", 196, 0, kCal, true, false, kCalRank},
      {"CDetailStatusPage", 194, 0, kStatus, true, false, kStatusRank},
  };
}

std::vector<CardSlotSpec> VelmorTable() {
  return {
      {"CVelmorDeviceInfoPage", 188, 0, kNo, false, false, kAlways},
      {"CVelmorGeneralPage", 1606, 0, kNo, false, false, kAlways},
      {"CVelmorConfigurePage", 343, 0, kNo, false, false, kAlways},
      {"CVelmorInCal", 424, 0, kCal, true, false, kCalRank},
      {"CVelmorOutCal", 1601, 0, kCal, true, false, kCalRank},
      {"CDetailStatusPage", 194, 0, kStatus, true, false, kStatusRank},
  };
}

std::vector<CardSlotSpec> ElvixTable() {
  return {
      {"CDeviceInfoPage", 197, 0, kNo, false, false, kAlways},
      {"CElvixGeneralPage", 198, 0, kNo, false, false, kAlways},
      {"CElvixConfigure1Page", 209, 32912, kNo, false, false, kAlways},
      {"CElvixConfigure2Page", 210, kCaptionFromView + 0, kNo, false, false, kAlways},
      {"CElvixConfigure3Page", 211, 32914, kNo, false, false, kAlways},
      {"CElvixConfigure4Page", 212, 32915, kNo, false, false, kAlways},
      {"CAlgorithmPage", 206, 0, kExp, false, false, kAlways},
      {"CDynamicPage", 263, 0, kExp, false, false, kAlways},
      {"CSetupPage", 1537, 0, kExp, false, false, kAlways},
      {"CElvixCalibration1Page", 217, 32648, kCal, true, false, kCalRank},
      {"CElvixCalibration2Page", 218, kCaptionFromView + 1, kCal, true, false, kCalRank},
      {"CElvixCalibration3Page", 219, 32650, kCal, true, false, kCalRank},
      {"CElvixCalibration4Page", 220, 32651, kCal, true, false, kCalRank},
      {"CElvixOutputCalibration1Page", 221, 32652, kCal, true, false, kCalRank},
      {"CElvixOutputCalibration2Page", 222, kCaptionFromView + 2, kCal, true, false, kCalRank},
      {"CElvixOutputCalibration3Page", 223, 32654, kCal, true, false, kCalRank},
      {"CElvixOutputCalibration4Page", 224, 32655, kCal, true, false, kCalRank},
      {"CDetailStatusPage", 208, 0, kStatus, true, false, kStatusRank},
  };
}

// Fenwa and Garrox: the pages from DIDO Check on exist only online. Notices and refreshes
// go Device Info, General, Configure, Pulse Config, Range/Detect, DIDO/Alarm, then Total,
// DIDO Check, Current Cal, Input Cal, SpecFunc, Detail Status, Output Calibration.
std::vector<CardSlotSpec> FlowTable(bool garrox) {
  auto name = [garrox](const char* fenwa, const char* other) { return garrox ? other : fenwa; };
  return {
      {"CDeviceInfoPage", 244, 0, kNo, false, false, 0},
      {name("CFenwaGeneralPage", "CGarroxGeneralPage"), 245, 0, kNo, false, false, 1},
      {name("CFenwaConfigurePage", "CGarroxConfigurePage"), 246, 32921, kNo, false, false, 2},
      {name("CFenwaRangeDetectPage", "CGarroxRangeDetectPage"), garrox ? 234u : 233u, 0, kNo, false, false, 4},
      {name("CPulseConfigPage", "CGarroxPulseConfigPage"), garrox ? 353u : 352u, 0, kNo, false, false, 3},
      {name("CFenwaDidoAlarmPage", "CGarroxDidoAlarmPage"), garrox ? 330u : 329u, 0, kNo, false, false, 5},
      {name("CFenwaDigCheckPage", "CGarroxDigCheckPage"), garrox ? 333u : 332u, 0, kCal, true, true, 7},
      {name("CFenwaTotalPage", "CGarroxTotalPage"), garrox ? 356u : 355u, 0, kCal, true, true, 6},
      {name("CFenwaCurCalPage", "CGarroxCurCalPage"), garrox ? 336u : 335u, 0, kCal, true, true, 8},
      {name("CFenwaInputCalPage", "CGarroxInputCalPage"), 255, 0, kCal, true, true, 9},
      {name("CFenwaSpecFuncPage", "CGarroxSpecFuncPage"), garrox ? 359u : 358u, 0, kNo, true, true, 10},
      {name("CFenwaOutputCalibrationPage", "COutputCalibrationPage"), garrox ? 362u : 361u, 0, kCal, true, true, 12},
      {"CDetailStatusPage", 138, 0, kStatus, true, true, 11},
  };
}

// A card class that no sheet table names: built by its name, it takes its own help id and
// the template's caption, whatever the caller asks for.
template <typename Card>
void RegisterCardWithOwnHelpId(const std::string& className, uint32_t helpId) {
  cards::RegisterCardFactory(className, [helpId](CKivView* view, uint32_t, uint32_t) {
    return std::unique_ptr<CTabCard>(std::make_unique<Card>(view, helpId, 0));
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The card registry

namespace cards {

void RegisterCardFactory(const std::string& className, CardFactory factory) {
  if (factory) {
    Registry()[className] = std::move(factory);
  } else {
    Registry().erase(className);
  }
}

bool HasCardFactory(const std::string& className) { return Registry().count(className) != 0; }

void RegisterStandardCards() {
  RegisterCard<CDeviceInfoPage>("CDeviceInfoPage");
  RegisterCard<CVelmorDeviceInfoPage>("CVelmorDeviceInfoPage");
  RegisterCard<CGeneralPage>("CGeneralPage");
  RegisterCard<CTamrelGeneralPage>("CTamrelGeneralPage");
  RegisterCard<CElvixGeneralPage>("CElvixGeneralPage");
  RegisterCard<CFenwaGeneralPage>("CFenwaGeneralPage");
  RegisterCard<CGarroxGeneralPage>("CGarroxGeneralPage");
  RegisterCard<CVelmorGeneralPage>("CVelmorGeneralPage");
  RegisterCard<CVelmorInCal>("CVelmorInCal");
  RegisterCard<CVelmorOutCal>("CVelmorOutCal");
  RegisterCard<CTamrelConfigPage>("CTamrelConfigPage");
  RegisterCardWithOwnHelpId<CHolvinIout2CalPage>("CHolvinIout2CalPage", 290);
  RegisterCard<CHolvinIoutConfPage>("CHolvinIoutConfPage");
  RegisterCard<CHolvinMassCalcPage>("CHolvinMassCalcPage");
  RegisterHolvinConfigureCards();
  RegisterCard<CArvoConfigurePage>("CArvoConfigurePage");
  RegisterCard<CTamrelConfigurePage>("CTamrelConfigurePage");
  RegisterCard<CVelmorConfigurePage>("CVelmorConfigurePage");
  RegisterCard<CElvixConfigure1Page>("CElvixConfigure1Page");
  RegisterCard<CElvixConfigure2Page>("CElvixConfigure2Page");
  RegisterCard<CElvixConfigure3Page>("CElvixConfigure3Page");
  RegisterCard<CElvixConfigure4Page>("CElvixConfigure4Page");
  RegisterCard<CFenwaConfigurePage>("CFenwaConfigurePage");
  RegisterCard<CGarroxConfigurePage>("CGarroxConfigurePage");
  RegisterCard<CFenwaCurCalPage>("CFenwaCurCalPage");
  RegisterCard<CGarroxCurCalPage>("CGarroxCurCalPage");
  RegisterCardWithOwnHelpId<CHolvinCurCalPage>("CHolvinCurCalPage", 337);
  RegisterCard<CFenwaInputCalPage>("CFenwaInputCalPage");
  RegisterCard<CGarroxInputCalPage>("CGarroxInputCalPage");
  RegisterCardWithOwnHelpId<CHolvinInputCalPage>("CHolvinInputCalPage", 255);
  RegisterCard<CFenwaDigCheckPage>("CFenwaDigCheckPage");
  RegisterCard<CGarroxDigCheckPage>("CGarroxDigCheckPage");
  RegisterCardWithOwnHelpId<CHolvinDigCheckPage>("CHolvinDigCheckPage", 334);
  RegisterCard<CFenwaDidoAlarmPage>("CFenwaDidoAlarmPage");
  RegisterCard<CGarroxDidoAlarmPage>("CGarroxDidoAlarmPage");
  RegisterCard<CPulseConfigPage>("CPulseConfigPage");
  RegisterCard<CGarroxPulseConfigPage>("CGarroxPulseConfigPage");
  RegisterCard<CFenwaRangeDetectPage>("CFenwaRangeDetectPage");
  RegisterCard<CGarroxRangeDetectPage>("CGarroxRangeDetectPage");
  RegisterCard<CHolvinRangeDetectPage>("CHolvinRangeDetectPage");
  RegisterCard<CFenwaSpecFuncPage>("CFenwaSpecFuncPage");
  RegisterCard<CGarroxSpecFuncPage>("CGarroxSpecFuncPage");
  RegisterCard<CFenwaTotalPage>("CFenwaTotalPage");
  RegisterCard<CGarroxTotalPage>("CGarroxTotalPage");
  RegisterCard<CHolvinTotalPage>("CHolvinTotalPage");
  RegisterCard<CCalibrationPage>("CCalibrationPage");
  RegisterCard<CElvixCalibration1Page>("CElvixCalibration1Page");
  RegisterCard<CElvixCalibration2Page>("CElvixCalibration2Page");
  RegisterCard<CElvixCalibration3Page>("CElvixCalibration3Page");
  RegisterCard<CElvixCalibration4Page>("CElvixCalibration4Page");
  RegisterCard<COutputCalibrationPage>("COutputCalibrationPage");
  RegisterCard<CFenwaOutputCalibrationPage>("CFenwaOutputCalibrationPage");
  RegisterCard<CElvixOutputCalibration1Page>("CElvixOutputCalibration1Page");
  RegisterCard<CElvixOutputCalibration2Page>("CElvixOutputCalibration2Page");
  RegisterCard<CElvixOutputCalibration3Page>("CElvixOutputCalibration3Page");
  RegisterCard<CElvixOutputCalibration4Page>("CElvixOutputCalibration4Page");
  RegisterCard<CDetailStatusPage>("CDetailStatusPage");
  RegisterCard<CGenericPage>("CGenericPage");
  RegisterCard<CAlgorithmPage>("CAlgorithmPage");
  RegisterCard<CDynamicPage>("CDynamicPage");
  RegisterCard<CSetupPage>("CSetupPage");
  RegisterCard<CLocalMeterPage>("CLocalMeterPage");
  RegisterCard<CDisplayPage>("CDisplayPage");
}

std::unique_ptr<CTabSheet> CreateDeviceSheet(uint16_t deviceType, CKivView& view, bool online) {
  std::unique_ptr<CDeviceSheetBase> sheet;
  switch (deviceType) {
    case 32004: sheet = std::make_unique<CArvoSheet>(deviceType, &view, 0, online); break;
    case 32005: sheet = std::make_unique<CTamrelSheet>(deviceType, &view, 0, online); break;
    case 32006: sheet = std::make_unique<CElvixSheet>(deviceType, &view, 0, online); break;
    case 32007: sheet = std::make_unique<CGenericSheet>(deviceType, &view, 0, online); break;
    case 32008: sheet = std::make_unique<CFenwaSheet>(deviceType, &view, 0, online); break;
    case 32009: sheet = std::make_unique<CGarroxSheet>(deviceType, &view, 0, online); break;
    case 32010: sheet = std::make_unique<CVelmorSheet>(deviceType, &view, 0, online); break;
    case 32011: sheet = std::make_unique<CZorvikSheet>(deviceType, &view, 0, online); break;
    default: return nullptr;
  }
  if (!sheet->OnInitDialog()) return nullptr;
  return sheet;
}

void ApplyOptions(CTabSheet& sheet) {
  CardHost& host = GetCardHost();
  if (!host.Running()) return;
  const CardOptions options = host.Options();
  if (sheet.IsOnline()) {
    if (options.calibrationEnabled) {
      sheet.AddCalibrationCards();
    } else {
      sheet.RemoveCalibrationCards();
    }
    if (options.statusScan) {
      sheet.AddStatusCard();
      host.SetStatusScan(true);
    } else {
      sheet.RemoveStatusCard();
      host.SetStatusScan(false);
    }
  }
  if (options.detailFlowEnabled) {
    sheet.AddExpertCards();
  } else {
    sheet.RemoveExpertCards();
  }
}

void InstallDeviceSheets() {
  RegisterStandardCards();
  device_sheet::CurrentFactory() = [](uint16_t deviceType, CKivView& view, bool online) -> std::unique_ptr<CDeviceSheet> {
    try {
      return CreateDeviceSheet(deviceType, view, online);
    } catch (const std::exception&) {
      // The view reports the sheet it could not create.
      return nullptr;
    }
  };
}

}  // namespace cards

// ---------------------------------------------------------------------------------------
// CDeviceSheetBase

CDeviceSheetBase::CDeviceSheetBase(uint16_t deviceType, CKivView* view, int firstPage, bool online,
                                   const std::vector<CardSlotSpec>& table, uint32_t helpBase, const Topics& topics)
    : CTabSheet(deviceType, view, firstPage, online), helpBase_(helpBase), topics_(topics) {
  for (const CardSlotSpec& desc : table) {
    if (desc.group == CardGroup::kExpert) hasExpertGroup_ = true;
    if (desc.onlineOnly && !online) continue;
    const auto factory = Registry().find(desc.className);
    if (factory == Registry().end()) continue;
    uint32_t caption = desc.captionId;
    if (caption >= kCaptionFromView) {
      caption = view != nullptr ? GetCardHost().ElvixCaption(*view, static_cast<int>(caption - kCaptionFromView)) : 0;
    }
    std::unique_ptr<CTabCard> card = factory->second(view, desc.helpId, caption);
    if (!card) continue;
    card->SetSheet(this);
    card->hide();
    card->setParent(this);
    if (deviceInfo_ == nullptr) deviceInfo_ = dynamic_cast<CDeviceInfoPage*>(card.get());
    slots_.push_back(Slot{std::move(card), desc});
  }
  std::vector<const Slot*> ordered;
  for (const Slot& slot : slots_) ordered.push_back(&slot);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Slot* a, const Slot* b) { return a->desc.noticeRank < b->desc.noticeRank; });
  for (const Slot* slot : ordered) noticeOrder_.push_back(slot->card.get());
}

CDeviceSheetBase::~CDeviceSheetBase() {
  // The cards go before the sheet's tab widget, in the reverse of their construction,
  // without activating one another on the way.
  BeginTeardown();
  while (GetPageCount() > 0) RemovePage(GetPage(GetPageCount() - 1));
  while (!slots_.empty()) slots_.pop_back();
}

void CDeviceSheetBase::AddCards() {
  // The tables list the cards in the order the sheets add them: the permanent cards, then
  // the expert and calibration groups and the status card (the flow sheets' online cards
  // in their own order).
  for (Slot& slot : slots_) AddPage(slot.card.get());
}

bool CDeviceSheetBase::OnInitDialog() {
  if (!GetCardHost().Running()) return false;
  RemoveGroupsByOptions(hasExpertGroup_);
  return true;
}

void CDeviceSheetBase::AddGroup(CardGroup group) {
  for (Slot& slot : slots_) {
    if (slot.desc.group == group && GetPageIndex(slot.card.get()) < 0) AddPage(slot.card.get());
  }
}

void CDeviceSheetBase::RemoveGroup(CardGroup group) {
  for (Slot& slot : slots_) {
    if (slot.desc.group == group && GetPageIndex(slot.card.get()) >= 0) RemovePage(slot.card.get());
  }
}

CTabCard* CDeviceSheetBase::Card(const std::string& className) const {
  for (const Slot& slot : slots_) {
    if (className == slot.desc.className) return slot.card.get();
  }
  return nullptr;
}

std::vector<CTabCard*> CDeviceSheetBase::Cards() const {
  std::vector<CTabCard*> cards;
  for (const Slot& slot : slots_) cards.push_back(slot.card.get());
  return cards;
}

bool CDeviceSheetBase::ShowDiagnosticsPage() {
  if (!IsOnline()) return false;
  for (const Slot& slot : slots_) {
    if (slot.desc.group == CardGroup::kStatus) return SetActivePage(GetPageIndex(slot.card.get()));
  }
  return false;
}

bool CDeviceSheetBase::GetTagText(std::string& tag) const {
  if (deviceInfo_ == nullptr) return CTabSheet::GetTagText(tag);
  tag = deviceInfo_->TagText();
  return true;
}

bool CDeviceSheetBase::GetDeviceTypeText(std::string& type) const {
  if (deviceInfo_ == nullptr) return CTabSheet::GetDeviceTypeText(type);
  type = deviceInfo_->TypeText();
  return true;
}

bool CDeviceSheetBase::Hears(const Slot& slot) const {
  // A card taken off the pages has no window: it hears nothing until it is a page again.
  return slot.card->IsShown() && GetPageIndex(slot.card.get()) >= 0 && (!slot.desc.onlineNotices || IsOnline());
}

void CDeviceSheetBase::OnDeviceNotify(uint16_t parameterId, uint16_t status, uint16_t callerTag) {
  BaseDeviceNotify(parameterId, status, callerTag);
  for (CTabCard* card : noticeOrder_) {
    const auto slot = std::find_if(slots_.begin(), slots_.end(), [card](const Slot& s) { return s.card.get() == card; });
    if (slot != slots_.end() && Hears(*slot)) card->OnParamNotify(parameterId, status);
  }
}

void CDeviceSheetBase::RefreshCards() {
  for (CTabCard* card : noticeOrder_) {
    const auto slot = std::find_if(slots_.begin(), slots_.end(), [card](const Slot& s) { return s.card.get() == card; });
    if (slot != slots_.end() && Hears(*slot)) card->ReadAll();
  }
}

// ---------------------------------------------------------------------------------------
// The sheets

CArvoSheet::CArvoSheet(uint16_t deviceType, CKivView* view, int firstPage, bool online)
    : CDeviceSheetBase(deviceType, view, firstPage, online, PressureTable(false), 0x60000, kArvoTopics) {
  AddCards();
}

CZorvikSheet::CZorvikSheet(uint16_t deviceType, CKivView* view, int firstPage, bool online)
    : CDeviceSheetBase(deviceType, view, firstPage, online, PressureTable(true), 0x60000, kArvoTopics) {
  AddCards();
}

CTamrelSheet::CTamrelSheet(uint16_t deviceType, CKivView* view, int firstPage, bool online)
    : CDeviceSheetBase(deviceType, view, firstPage, online, TamrelTable(), 0x70000, kTamrelTopics) {
  AddCards();
}

CVelmorSheet::CVelmorSheet(uint16_t deviceType, CKivView* view, int firstPage, bool online)
    : CDeviceSheetBase(deviceType, view, firstPage, online, VelmorTable(), 0xC0000, kVelmorTopics) {
  AddCards();
}

CElvixSheet::CElvixSheet(uint16_t deviceType, CKivView* view, int firstPage, bool online)
    : CDeviceSheetBase(deviceType, view, firstPage, online, ElvixTable(), 0x80000, kElvixTopics) {
  AddCards();
}

CFenwaSheet::CFenwaSheet(uint16_t deviceType, CKivView* view, int firstPage, bool online)
    : CDeviceSheetBase(deviceType, view, firstPage, online, FlowTable(false), 0xA0000, kFenwaTopics) {
  AddCards();
}

CGarroxSheet::CGarroxSheet(uint16_t deviceType, CKivView* view, int firstPage, bool online)
    : CDeviceSheetBase(deviceType, view, firstPage, online, FlowTable(true), 0xB0000, kGarroxTopics) {
  AddCards();
}

CGenericSheet::CGenericSheet(uint16_t deviceType, CKivView* view, int firstPage, bool online)
    : CDeviceSheetBase(deviceType, view, firstPage, online, {{"CGenericPage", 243, 0, kNo, false, false, 0}},
                       0x90000, kGenericTopics) {
  AddCards();
}

void CGenericSheet::OnDeviceNotify(uint16_t parameterId, uint16_t status, uint16_t callerTag) {
  BaseDeviceNotify(parameterId, status, callerTag);
  // The single card hears every notice, whether its dialog exists or not.
  for (CTabCard* card : Cards()) card->OnParamNotify(parameterId, status);
}

void CGenericSheet::RefreshCards() {
  for (CTabCard* card : Cards()) card->ReadAll();
}

void CGenericSheet::keyPressEvent(QKeyEvent* event) {
  for (CTabCard* card : Cards()) card->OnSheetKeyDown(event->key());
  CDeviceSheetBase::keyPressEvent(event);
}
