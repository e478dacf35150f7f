#pragma once
// The result pages of the flow-compensation wizard. Each lists what the wizard gathered
// and computed, prints the list, and on Finish copies the wizard's values into the device
// parameters the transmitter uses, one synchronous write after the other, with a progress
// bar: CKUSolutionsPage ends the Standard (K(user)) route, CSolutionsPage the Dynamic
// Corrections route (with the three graphs of the compensation model). Online the writes
// reach the transmitter; offline they change only the document's device object.

#include <string>

#include "wizard/pages/wiz_base_page.h"

class CSolutionsBase : public CWizBasePage {
  Q_OBJECT

 public:
  static constexpr int kPrint = 1610;
  static constexpr int kDownloading = 1942;
  static constexpr unsigned kStrConfirmOnline = 34941;
  static constexpr unsigned kStrConfirmOffline = 34942;
  // The pause after the last write, so that the full bar is seen.
  static constexpr uint32_t kFinalPauseMs = 2000;

  bool OnSetActive() override;
  int OnWizardBack() override;
  bool OnWizardFinish() override;
  void OnButton(int ctrlId) override;

  const std::string& ResultsText() const { return results_; }
  // The results, built afresh.
  std::string BuildResults();

 protected:
  CSolutionsBase(uint32_t templateId, CDevObj* device, int resultsEdit, int resultsGroup, int tabStopUnits,
                 int progressHigh, QWidget* parent);
  void ExchangeOwn(CDataExchange& dx) override;
  // Appends the result lines to text.
  virtual void AppendResults(std::string& text) = 0;
  // The download steps after the confirmation; false keeps the page.
  virtual bool Download() = 0;
  // Controls hidden while the download runs.
  virtual void HideForDownload();
  // Steps 12 and 13 of both downloads: the failsafe switches, when both are available.
  void DownloadFailsafes();
  // The progress bar full, then the pause.
  void EndProgress();

 private:
  void MarkDocumentModified() const;

  int resultsEdit_;
  int resultsGroup_;
  int tabStopUnits_;
  int progressLow_ = 0;
  int progressHigh_;
  std::string results_;
};

class CKUSolutionsPage : public CSolutionsBase {
  Q_OBJECT

 public:
  static constexpr int kResults = 1617;
  static constexpr int kResultsGroup = 1941;
  explicit CKUSolutionsPage(CDevObj* device, QWidget* parent = nullptr);

 protected:
  void AppendResults(std::string& text) override;
  bool Download() override;
};

class CSolutionsPage : public CSolutionsBase {
  Q_OBJECT

 public:
  static constexpr int kResults = 1604;
  static constexpr int kResultsGroup = 1943;
  static constexpr int kGraphDischarge = 1743;
  static constexpr int kGraphViscosity = 1826;
  static constexpr int kGraphDensity = 1599;
  explicit CSolutionsPage(CDevObj* device, QWidget* parent = nullptr);

  void OnButton(int ctrlId) override;

 protected:
  void AppendResults(std::string& text) override;
  bool Download() override;
  void HideForDownload() override;
};
