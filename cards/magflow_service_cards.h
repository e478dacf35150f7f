#pragma once
// The magnetic-flow meters' service cards of the online sheets:
//   - Recovery (template 254): three data recovery commands, each after a confirmation,
//     and the error history with Read History and Clear History;
//   - Totalizer (template 252): reads and resets the totalized flow, reads, sets and
//     clears the pulse output's fixed range.
// Both work through their own buttons; the base classes hold the logic and the model
// classes set the parameter ids and hide what the model lacks.

#include <cstdint>
#include <string>
#include <vector>

#include "cards/tab_card.h"

// ---- Recovery -----------------------------------------------------------------------------

class CBaseSpecFuncPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 254;
  enum : unsigned {
    kRecoverInitial = 1574,
    kRecoverShipping = 1575,
    kUpdateShipping = 1576,
    kHistoryGroup = 1597,
    kHistoryList = 1577,
    kReadHistory = 1496,
    kClearHistory = 1578,
  };
  enum : int { kHistoryBinding };

  bool OnInitDialog() override;
  void OnParamNotify(uint16_t parameterId, uint16_t status) override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;

  // Fills the list box from the list (after appending the empty text to the list itself
  // when it is empty); the number of texts.
  virtual int ShowHistoryList(unsigned listId, std::vector<std::string>& texts, unsigned emptyTextId);

  void OnRecoverInitialData();
  void OnRecoverShippingData();
  void OnUpdateShippingData();
  void OnReadHistory();
  void OnClearHistory();

  bool HistoryReadPending() const { return historyReadPending_; }
  const std::vector<std::string>& History() const { return history_; }

 protected:
  struct Ids {
    uint16_t initialRecovery = 514;
    uint16_t shippingRecovery = 515;
    uint16_t saveShipping = 516;
    uint16_t clearHistory = 532;
  };
  CBaseSpecFuncPage(CKivView* view, uint32_t helpId, uint32_t captionId, const Ids& ids, uint16_t historyFlags);

 private:
  void RunConfirmed(unsigned promptId, uint16_t commandId);

  std::vector<std::string> history_;
  bool historyReadPending_ = false;
  int32_t commandArgument_ = 0;
  uint16_t initialRecoveryId_;
  uint16_t shippingRecoveryId_;
  uint16_t saveShippingId_;
  uint16_t clearHistoryId_;
};

class CFenwaSpecFuncPage : public CBaseSpecFuncPage {
  Q_OBJECT
 public:
  CFenwaSpecFuncPage(CKivView* view, uint32_t helpId = 358, uint32_t captionId = 0);
  bool OnInitDialog() override;
};

class CGarroxSpecFuncPage : public CBaseSpecFuncPage {
  Q_OBJECT
 public:
  CGarroxSpecFuncPage(CKivView* view, uint32_t helpId = 359, uint32_t captionId = 0);
};

// ---- Totalizer ------------------------------------------------------------------------------

class CBaseTotalPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 252;
  enum : unsigned {
    kTotalEdit = 1397,
    kTotalUnits = 1497,
    kRead = 1493,
    kReset = 1495,
    kStopRead = 1494,
    kPulseEdit = 1486,
    kRange1 = 1484,
    kRange2 = 1485,
    kReadOutput = 1502,
    kSetRange = 1503,
    kClearRange = 1506,
  };
  enum : int { kTotalBinding, kPulseBinding, kRangeBinding };
  // The Read Output sequence: idle, pulse output read running, active range read running.
  enum OutputReadState : int32_t { kOutputIdle = 0, kPulseRead = 1, kRangeRead = 2 };

  bool OnInitDialog() override;
  void OnParamNotify(uint16_t parameterId, uint16_t status) override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;

  void OnRead();
  void OnReset();
  void OnStopRead();
  void OnReadOutput();
  void OnSetRange();
  void OnClearRange();
  void OnRangeClicked(int16_t index);

  int16_t ActiveRange() const { return activeRange_; }
  bool TotalReadPending() const { return totalReadPending_; }
  int32_t OutputReadStateValue() const { return outputReadState_; }

 protected:
  CBaseTotalPage(CKivView* view, uint32_t helpId, uint32_t captionId, bool withRange);

 private:
  std::string totalText_;
  std::string pulseText_;
  int16_t activeRange_ = 2;
  bool totalReadPending_ = false;
  int32_t outputReadState_ = kOutputIdle;
  int32_t commandArgument_ = 0;
  // Cleared by Stop Read; nothing else consults it.
  bool keepReading_ = true;
  uint16_t pulseOutputId_ = 490;
  uint16_t activeRangeId_ = 491;
  uint16_t clearPulseId_ = 492;
  uint16_t resetTotalId_ = 518;
};

class CFenwaTotalPage : public CBaseTotalPage {
  Q_OBJECT
 public:
  CFenwaTotalPage(CKivView* view, uint32_t helpId = 355, uint32_t captionId = 0);
  bool OnInitDialog() override;
};

class CGarroxTotalPage : public CBaseTotalPage {
  Q_OBJECT
 public:
  CGarroxTotalPage(CKivView* view, uint32_t helpId = 356, uint32_t captionId = 0);
  bool OnInitDialog() override;
};

class CHolvinTotalPage : public CBaseTotalPage {
  Q_OBJECT
 public:
  CHolvinTotalPage(CKivView* view, uint32_t helpId = 0, uint32_t captionId = 0);
  bool OnInitDialog() override;
};
