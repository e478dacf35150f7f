#pragma once
// CGenericPage: the only card of the generic device's sheet. The generic device object holds
// a table of 100 entries (device parameter number, data type, value text: parameters
// 141 + 3e, 142 + 3e, 143 + 3e for entry e) and an upload range (441 Starting, 442 Ending
// parameter). The card shows twelve consecutive entries as a grid and pages through the
// table with its vertical scroll bar (and Page Up/Down, Up/Down) by re-binding its 36 grid
// bindings; on the online document it also offers the upload of the range (94).

#include <array>
#include <string>

#include "cards/tab_card.h"

class QKeyEvent;
class QScrollBar;

class CGenericPage : public CTabCard {
  Q_OBJECT

 public:
  static constexpr uint32_t kTemplate = 243;
  static constexpr int kRows = 12;
  static constexpr int kLastTopRow = 88;
  static constexpr int kFirstGridControl = 2000;
  static constexpr int kFirstRowLabel = 1450;
  static constexpr int kFromEdit = 1393;
  static constexpr int kToEdit = 1394;
  static constexpr int kUploadButton = 1392;
  static constexpr int kFromLabel = 1463;
  static constexpr int kToLabel = 1464;
  static constexpr int kUploadGroup = 1462;
  static constexpr uint16_t kFirstEntryId = 141;
  static constexpr uint16_t kStartingParameterId = 441;
  static constexpr uint16_t kEndingParameterId = 442;
  static constexpr uint16_t kUploadId = 94;
  // Scroll-bar codes.
  enum ScrollCode { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5 };

  CGenericPage(CKivView* view, uint32_t helpId, uint32_t captionId);

  bool OnInitDialog() override;
  void ExchangeControl(CCardExchange& dx, int controlId) override;
  bool IsGenericCard() const override { return true; }
  void OnSheetKeyDown(int key) override;

  // The Upload button.
  void OnUpload();
  // A vertical-scroll message (code, thumb position).
  void OnVScroll(int code, int thumbPosition);
  // Key down on the card (Qt key code).
  void OnKeyDown(int key);

  int TopRow() const { return topRow_; }
  QScrollBar* ScrollBar() const { return scrollBar_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Before anything of the grid is written: the first row with an edit whose texts could
  // not be sent as one row request (an index that is no device parameter number, a text
  // that is no data type, a value that does not fit the row's type). Its one message is
  // shown and its refused control answered; nullptr when every such row can be sent. A
  // row is written only whole, so nothing is written and nothing journaled while one is
  // refused: sent entry by entry, the refused entry's partners would each end with a
  // message of their own.
  QWidget* RowThatCannotBeSent();
  void RebindRows();
  void WriteRowLabels();
  void UpdateUploadButton();
  void SetScrollPosition(int position);
  void FocusFrom();

  int topRow_ = 0;
  std::array<std::string, kRows> indexTexts_;
  std::array<std::string, kRows> typeTexts_;
  std::array<std::string, kRows> valueTexts_;
  std::string startingText_;
  std::string endingText_;
  QScrollBar* scrollBar_ = nullptr;
};
