#pragma once
// The primary element and pipe pages of the flow-compensation wizard. CElement chooses the
// element and its material, shows the bore diameter unless the element is a pitot, computes
// the element's expansion coefficient at the flowing temperature and on Next records the
// fluid states the element serves. CPipePage chooses the pipe schedule, nominal diameter
// and material, shows the schedule's inside diameter in the units of the actual-diameter
// parameter and the pipe's expansion coefficient, and on Next gives a pitot element the
// pipe's diameter as its bore.

#include <memory>
#include <string>

#include "wizard/matrix.h"
#include "wizard/pages/wiz_base_page.h"

class CElement : public CWizBasePage {
  Q_OBJECT

 public:
  static constexpr int kElementList = 1729;
  static constexpr int kMaterialList = 1730;
  static constexpr int kExpansion = 1731;
  static constexpr int kBore = 1732;
  static constexpr int kTemperature = 1733;

  explicit CElement(CDevObj* device, QWidget* parent = nullptr);

  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
  void OnElementTypeChange();
  void OnMaterialChange();
  void OnKillFocusTemperature();

  void UpdateBoreField(const std::string& elementName);
  void UpdateExpansionCoefficient();
  void StoreFluidStates();

 protected:
  bool OnInitDialog() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class CPipePage : public CWizBasePage {
  Q_OBJECT

 public:
  static constexpr int kScheduleList = 1748;
  static constexpr int kMaterialList = 1631;
  static constexpr int kNominalList = 1749;
  static constexpr int kActualDiameter = 1750;
  static constexpr int kExpansion = 1751;
  static constexpr int kNominalUnits = 1822;

  explicit CPipePage(CDevObj* device, QWidget* parent = nullptr);
  ~CPipePage() override;

  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
  void OnScheduleChange();
  void OnNominalDiameterChange();
  void OnMaterialChange();

  void LoadSchedule(const std::string& scheduleName);
  // Shows the actual diameter of schedule row (1-based).
  void ShowActualDiameter(int row);
  void CopyPitotBore();
  const Matrix* ScheduleData() const { return schedule_.get(); }

 protected:
  bool OnInitDialog() override;

 private:
  std::unique_ptr<Matrix> schedule_;
};
