#pragma once
// The form pages of the flow-compensation wizard: the selection pages (equation model,
// fluid state, gas and liquid flow type, fluid), the process-data pages of both routes and
// the density design values. Their binding rows do the work; a few also derive the
// transmitter's algorithm type and units mode, or the fluid, from the choices made.

#include <string>

#include "wizard/pages/parameter_ids.h"
#include "wizard/pages/wiz_base_page.h"

// Template ids of the seventeen pages.
namespace wizard::page {
inline constexpr uint32_t kEqModel = 271;
inline constexpr uint32_t kKUFluid = 107;
inline constexpr uint32_t kKUFlowType = 1550;
inline constexpr uint32_t kElement = 1540;
inline constexpr uint32_t kFluidState = 237;
inline constexpr uint32_t kGasFlow = 1545;
inline constexpr uint32_t kLiquidFlow = 1548;
inline constexpr uint32_t kFluid = 1539;
inline constexpr uint32_t kPipe = 272;
inline constexpr uint32_t kDischarge = 1541;
inline constexpr uint32_t kViscosity = 1542;
inline constexpr uint32_t kDensEq = 1546;
inline constexpr uint32_t kDensVar = 1547;
inline constexpr uint32_t kFlowVar = 1549;
inline constexpr uint32_t kKUProcData = 275;
inline constexpr uint32_t kKUSolutions = 276;
inline constexpr uint32_t kSolutions = 1544;
}  // namespace wizard::page


class CEqModelPage : public CWizBasePage {
  Q_OBJECT
 public:
  explicit CEqModelPage(CDevObj* device, QWidget* parent = nullptr);
  bool OnSetActive() override;
  int OnWizardNext() override;
};

class CKUFluidPage : public CWizBasePage {
  Q_OBJECT
 public:
  explicit CKUFluidPage(CDevObj* device, QWidget* parent = nullptr);
  int OnWizardNext() override;
  int OnWizardBack() override;
};

class CKUFlowTypePage : public CWizBasePage {
  Q_OBJECT
 public:
  explicit CKUFlowTypePage(CDevObj* device, QWidget* parent = nullptr);
  int OnWizardNext() override;
  int OnWizardBack() override;
  const std::string& AlgorithmText() const { return algorithmText_; }
  int UnitsModeChoice() const { return unitsModeChoice_; }

 private:
  std::string algorithmText_;
  int unitsModeChoice_ = 0;
};

class CFluidStatePage : public CWizBasePage {
  Q_OBJECT
 public:
  explicit CFluidStatePage(CDevObj* device, QWidget* parent = nullptr);
  int OnWizardNext() override;
};

class CGasFlow : public CWizBasePage {
  Q_OBJECT
 public:
  explicit CGasFlow(CDevObj* device, QWidget* parent = nullptr);
  int OnWizardNext() override;
};

class CLiquidFlow : public CWizBasePage {
  Q_OBJECT
 public:
  explicit CLiquidFlow(CDevObj* device, QWidget* parent = nullptr);
  int OnWizardNext() override;
  int OnWizardBack() override;
};

class CFluidPage : public CWizBasePage {
  Q_OBJECT
 public:
  explicit CFluidPage(CDevObj* device, QWidget* parent = nullptr);
  int OnWizardNext() override;
  int OnWizardBack() override;
};

class CDensVarPage : public CWizBasePage {
  Q_OBJECT
 public:
  explicit CDensVarPage(CDevObj* device, QWidget* parent = nullptr);
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;
};

class CFlowVarPage : public CWizBasePage {
  Q_OBJECT
 public:
  explicit CFlowVarPage(CDevObj* device, QWidget* parent = nullptr);
  int OnWizardNext() override;
  int OnWizardBack() override;
};

class CKUProcDataPage : public CWizBasePage {
  Q_OBJECT
 public:
  explicit CKUProcDataPage(CDevObj* device, QWidget* parent = nullptr);
  int OnWizardNext() override;
  int OnWizardBack() override;
};
