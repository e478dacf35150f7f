#pragma once
// The Device Info card (template 109): the transmitter's identity (Tag ID, type, firmware
// version, serial number) and the three free texts it stores for the user (Notes,
// Scratch Pad, Reference). Its Tag ID and type members give the document title its tag
// and type; a reload of the Tag ID control alone refreshes the title.
//
// CVelmorDeviceInfoPage is the same card with the Scratch Pad hidden.

#include <string>

#include "cards/tab_card.h"

class CDeviceInfoPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 109;
  // Controls of the template.
  enum : unsigned {
    kTagControl = 1018,
    kTypeControl = 1019,
    kFirmwareControl = 1020,
    kSerialControl = 1021,
    kScratchPadControl = 1022,
    kNotesControl = 1023,
    kReferenceControl = 1060,
    kScratchPadLabel = 1968,
  };
  // Bindings, in creation order.
  enum : int { kTagBinding, kTypeBinding, kFirmwareBinding, kSerialBinding, kNotesBinding, kScratchPadBinding,
               kReferenceBinding };

  CDeviceInfoPage(CKivView* view, uint32_t helpId, uint32_t captionId);

  bool OnInitDialog() override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;

  const std::string& TagText() const { return tag_; }
  const std::string& TypeText() const { return type_; }

 private:
  // After the Tag ID control was reloaded alone: the document title follows the tag.
  void RefreshTitle();
  void OnNotesChanged();

  std::string tag_;
  std::string type_;
  std::string firmware_;
  std::string serial_;
  std::string notes_;
  std::string scratchPad_;
  std::string reference_;
};

class CVelmorDeviceInfoPage : public CDeviceInfoPage {
  Q_OBJECT

 public:
  using CDeviceInfoPage::CDeviceInfoPage;
  bool OnInitDialog() override;
};
