#pragma once
// The device sheets: one CTabSheet per device type, holding its cards, adding them as
// pages in a fixed tab order, sorting them into the optional groups (calibration, expert,
// status), supplying the help base and topics, and passing notices and refreshes on to
// the cards in the sheet's own order.
//
// Each sheet lists its cards by class name in a table (tab order, help id, caption,
// group, whether the card hears notices only online, whether it exists only online).
// A card class is built through the card registry: a name that no card class has
// registered yet is left out of the sheet. A new card class becomes part of every sheet
// that lists it by one line in RegisterStandardCards (device_sheets.cpp):
//     RegisterCard<CArvoConfigurePage>("CArvoConfigurePage");
// The class needs the constructor (CKivView* view, uint32_t helpId, uint32_t captionId).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cards/tab_sheet.h"

class CDeviceInfoPage;

namespace cards {

// Builds a card: (view, help id, caption id; 0 = the template's caption).
using CardFactory = std::function<std::unique_ptr<CTabCard>(CKivView* view, uint32_t helpId, uint32_t captionId)>;
// Enters (or, with an empty factory, removes) the card class of that name.
void RegisterCardFactory(const std::string& className, CardFactory factory);
bool HasCardFactory(const std::string& className);
template <typename Card>
void RegisterCard(const std::string& className) {
  RegisterCardFactory(className, [](CKivView* view, uint32_t helpId, uint32_t captionId) {
    return std::unique_ptr<CTabCard>(std::make_unique<Card>(view, helpId, captionId));
  });
}
// The card classes of this module (Device Info and the General family) and every card
// class added later.
void RegisterStandardCards();

// The sheet of a device type (32004..32011), built and initialised; nullptr for another
// type. Throws what a card's construction throws.
std::unique_ptr<CTabSheet> CreateDeviceSheet(uint16_t deviceType, CKivView& view, bool online);

// Applies the options to a sheet after the Options dialog: online sheets add or remove
// the calibration group and the status card (with the status scan); every sheet adds or
// removes the expert group.
void ApplyOptions(CTabSheet& sheet);

// Start-up: registers the card classes and makes the device views build these sheets.
void InstallDeviceSheets();

}  // namespace cards

// Groups of optional cards.
enum class CardGroup { kNone, kCalibration, kExpert, kStatus };

// One row of a sheet's card table.
struct CardSlotSpec {
  const char* className;
  uint32_t helpId;
  // The caption's string id; 0: the template's; kCaptionFromView + i: the view's Elvix
  // caption i (second process variable: 0 configure, 1 input, 2 output calibration).
  uint32_t captionId;
  CardGroup group;
  bool onlineNotices;  // notified and refreshed only while the sheet is online
  bool onlineOnly;     // built only for an online sheet
  int noticeRank;      // order of notices and refreshes (ascending, then tab order)
};
constexpr uint32_t kCaptionFromView = 0xFFFF0000;

// The device sheets share this base: the cards of the table, the groups, notices,
// refreshes, help, tag and type.
class CDeviceSheetBase : public CTabSheet {
  Q_OBJECT

 public:
  CDeviceSheetBase(uint16_t deviceType, CKivView* view, int firstPage, bool online,
                   const std::vector<CardSlotSpec>& table, uint32_t helpBase,
                   const std::array<uint32_t, kTopicCount>& topics);
  ~CDeviceSheetBase() override;

  // The dialog initialisation: the groups the options (and the offline state) do not ask
  // for are removed again. False without a running application.
  virtual bool OnInitDialog();

  uint32_t GetHelpBase() const override { return helpBase_; }
  uint32_t HelpTopic(Topic topic) const override { return topics_[topic]; }
  bool ShowDiagnosticsPage() override;
  bool GetTagText(std::string& tag) const override;
  bool GetDeviceTypeText(std::string& type) const override;
  void OnDeviceNotify(uint16_t parameterId, uint16_t status, uint16_t callerTag) override;
  void RefreshCards() override;
  void AddCalibrationCards() override { AddGroup(CardGroup::kCalibration); }
  void RemoveCalibrationCards() override { RemoveGroup(CardGroup::kCalibration); }
  void AddStatusCard() override { AddGroup(CardGroup::kStatus); }
  void RemoveStatusCard() override { RemoveGroup(CardGroup::kStatus); }

  // The card built for a class name (nullptr when the sheet has none).
  CTabCard* Card(const std::string& className) const;
  // Every card the sheet holds, page or not, in table order.
  std::vector<CTabCard*> Cards() const;
  // The cards in notice order.
  const std::vector<CTabCard*>& NoticeOrder() const { return noticeOrder_; }
  bool HasExpertGroup() const { return hasExpertGroup_; }

 protected:
  void AddGroup(CardGroup group);
  void RemoveGroup(CardGroup group);
  // Adds every card built, in the order of the table.
  void AddCards();

 private:
  struct Slot {
    std::unique_ptr<CTabCard> card;
    CardSlotSpec desc;
  };
  bool Hears(const Slot& slot) const;

  std::vector<Slot> slots_;
  std::vector<CTabCard*> noticeOrder_;
  uint32_t helpBase_;
  std::array<uint32_t, kTopicCount> topics_;
  CDeviceInfoPage* deviceInfo_ = nullptr;
  bool hasExpertGroup_ = false;
};

class CArvoSheet : public CDeviceSheetBase {
  Q_OBJECT
 public:
  CArvoSheet(uint16_t deviceType, CKivView* view, int firstPage, bool online);
};

class CZorvikSheet : public CDeviceSheetBase {
  Q_OBJECT
 public:
  CZorvikSheet(uint16_t deviceType, CKivView* view, int firstPage, bool online);
};

class CTamrelSheet : public CDeviceSheetBase {
  Q_OBJECT
 public:
  CTamrelSheet(uint16_t deviceType, CKivView* view, int firstPage, bool online);
};

class CVelmorSheet : public CDeviceSheetBase {
  Q_OBJECT
 public:
  CVelmorSheet(uint16_t deviceType, CKivView* view, int firstPage, bool online);
};

class CElvixSheet : public CDeviceSheetBase {
  Q_OBJECT
 public:
  CElvixSheet(uint16_t deviceType, CKivView* view, int firstPage, bool online);
  bool IsElvixSheet() const override { return true; }
  void AddExpertCards() override { AddGroup(CardGroup::kExpert); }
  void RemoveExpertCards() override { RemoveGroup(CardGroup::kExpert); }
};

class CFenwaSheet : public CDeviceSheetBase {
  Q_OBJECT
 public:
  CFenwaSheet(uint16_t deviceType, CKivView* view, int firstPage, bool online);
};

class CGarroxSheet : public CDeviceSheetBase {
  Q_OBJECT
 public:
  CGarroxSheet(uint16_t deviceType, CKivView* view, int firstPage, bool online);
};

// The generic device: one card, no groups; every notice reaches the card.
class CGenericSheet : public CDeviceSheetBase {
  Q_OBJECT
 public:
  CGenericSheet(uint16_t deviceType, CKivView* view, int firstPage, bool online);
  bool OnInitDialog() override { return true; }
  bool ShowDiagnosticsPage() override { return false; }
  bool GetTagText(std::string& tag) const override { return CTabSheet::GetTagText(tag); }
  bool GetDeviceTypeText(std::string& type) const override { return CTabSheet::GetDeviceTypeText(type); }
  void OnDeviceNotify(uint16_t parameterId, uint16_t status, uint16_t callerTag) override;
  void RefreshCards() override;
  void AddCalibrationCards() override {}
  void RemoveCalibrationCards() override {}
  void AddStatusCard() override {}
  void RemoveStatusCard() override {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
