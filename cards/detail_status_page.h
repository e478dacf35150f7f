#pragma once
// CDetailStatusPage: the transmitter's diagnostic state, the texts of the set flags of
// Gross Status (46) and Detail Status (45) in two lists. The card refreshes itself from
// the device object's current values every 2000 ms from the creation of its window until
// the window goes, active or not (not while a download runs); Detail Status is read from
// the device periodically while the card is active.

#include <string>
#include <vector>

#include "cards/tab_card.h"

class QTimerEvent;

class CDetailStatusPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 138;
  static constexpr int kGrossList = 1173;
  static constexpr int kDetailList = 1172;
  static constexpr int kTimerId = 8;
  static constexpr int kTimerPeriodMs = 2000;

  CDetailStatusPage(CKivView* view, uint32_t helpId, uint32_t captionId);
  ~CDetailStatusPage() override;

  // The window's creation: starts the refresh timer.
  bool OnInitDialog() override;
  // Shown again after the card was taken off the sheet and put back: the new window's
  // refresh timer starts.
  bool OnSetActive() override;
  // Taken off the sheet: the window and its timer go.
  void OnRemoved() override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;
  // One timer message (the refresh for timer id 8).
  void OnTimer(int timerId);
  bool TimerRunning() const { return timer_ != 0; }

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  // Shows a member list in a list box unless it is unchanged (then the list box keeps its
  // scroll position and selection).
  void ShowList(std::vector<std::string>& texts, int listId, std::vector<std::string>& shown, unsigned emptyTextId);

  std::vector<std::string> grossTexts_;
  std::vector<std::string> detailTexts_;
  std::vector<std::string> grossShown_;
  std::vector<std::string> detailShown_;
  int timer_ = 0;
};
