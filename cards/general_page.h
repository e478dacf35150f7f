#pragma once
// The General card (template 228): communication mode, Tessel mode, PV type, failsafe
// settings, line filter and analog output selection. CBaseGeneralPage holds the members,
// the exchange and the handlers; each model's class creates the same seven bindings with
// its own parameter ids (705 where the model lacks the setting) and hides the controls
// it lacks.

#include <string>

#include "cards/tab_card.h"

class CBaseGeneralPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 228;
  enum : unsigned {
    kFourByte = 1230,
    kSixByte = 1026,
    kAnalog = 1024,
    kTessel = 1025,
    kSixtyHz = 1181,
    kFiftyHz = 1182,
    kPvTypeList = 1046,
    kLumacList = 1041,
    kDirectionList = 1174,
    kOutputSelectionList = 1318,
  };
  // Bindings, in creation order.
  enum : int { kTesselBinding, kCommunicationBinding, kPvTypeBinding, kLumacBinding, kDirectionBinding,
               kLineFilterBinding, kOutputSelectionBinding };
  // The parameter ids of the seven bindings.
  struct Ids {
    uint16_t tesselMode = 25;
    uint16_t communicationMode = 101;
    uint16_t pvType = 50;
    uint16_t failsafeLumacMode = 23;
    uint16_t failsafeAnalogDirection = 24;
    uint16_t lineFilter = 98;
    uint16_t outputSelection = 116;
  };
  // One model's row: its parameter ids, whether the second radio of each pair joins its
  // binding's control list, and the controls it lacks (hidden after the initialisation;
  // 0 ends the list).
  struct Model {
    Ids ids;
    bool withSecondRadios;
    unsigned hidden[8];
  };

  bool OnInitDialog() override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;

  int16_t TesselMode() const { return tesselMode_; }
  int16_t CommunicationMode() const { return communicationMode_; }
  int16_t LineFilter() const { return lineFilter_; }
  const std::string& PvType() const { return pvType_; }

 protected:
  // Adds the seven bindings of the model's row.
  CBaseGeneralPage(CKivView* view, uint32_t helpId, uint32_t captionId, const Model& model);

 private:
  void OnRadioClicked(int binding, int16_t index);

  const Model& model_;

  int16_t tesselMode_ = 2;
  int16_t communicationMode_ = 2;
  int16_t lineFilter_ = 2;
  std::string pvType_;
  std::string outputSelection_;
  std::string failsafeLumacMode_;
  std::string failsafeAnalogDirection_;
};

// Arvo and Zorvik.
class CGeneralPage : public CBaseGeneralPage {
  Q_OBJECT
 public:
  CGeneralPage(CKivView* view, uint32_t helpId, uint32_t captionId);
};

class CTamrelGeneralPage : public CBaseGeneralPage {
  Q_OBJECT
 public:
  CTamrelGeneralPage(CKivView* view, uint32_t helpId, uint32_t captionId);
};

class CElvixGeneralPage : public CBaseGeneralPage {
  Q_OBJECT
 public:
  CElvixGeneralPage(CKivView* view, uint32_t helpId, uint32_t captionId);
};

class CFenwaGeneralPage : public CBaseGeneralPage {
  Q_OBJECT
 public:
  CFenwaGeneralPage(CKivView* view, uint32_t helpId, uint32_t captionId);
};

class CGarroxGeneralPage : public CBaseGeneralPage {
  Q_OBJECT
 public:
  CGarroxGeneralPage(CKivView* view, uint32_t helpId, uint32_t captionId);
};

// Built by no sheet; kept for the Holvin model.
class CHolvinGeneralPage : public CBaseGeneralPage {
  Q_OBJECT
 public:
  CHolvinGeneralPage(CKivView* view, uint32_t helpId, uint32_t captionId);
};
