#include "wizard/pages/selection_pages.h"

#include <iterator>

using namespace wizard;
using namespace wizard::parm;
namespace pg = wizard::page;

namespace {

constexpr ParmBindingRow kEqModelRows[] = {{1720, 556, 0, BIND_COMBO}};
constexpr ParmBindingRow kKUFluidRows[] = {{1723, 557, 0, BIND_COMBO}};
constexpr ParmBindingRow kKUFlowTypeRows[] = {{1724, 558, 0, BIND_COMBO}};
constexpr ParmBindingRow kFluidStateRows[] = {{1721, 557, 0, BIND_COMBO}};
constexpr ParmBindingRow kGasFlowRows[] = {{1722, 558, 0, BIND_COMBO}};
constexpr ParmBindingRow kLiquidFlowRows[] = {{1047, 606, 0, BIND_COMBO}};
constexpr ParmBindingRow kFluidRows[] = {{1332, 559, 0, BIND_COMBO}};
constexpr ParmBindingRow kDensVarRows[] = {
    {1603, 579, 0, BIND_EDIT},    {1635, 580, 2649, BIND_EDIT}, {1636, 582, 2638, BIND_EDIT},
    {1637, 584, 2648, BIND_EDIT}, {1638, 586, 2640, BIND_EDIT},
};
constexpr ParmBindingRow kFlowVarRows[] = {
    {1299, 618, 1293, BIND_EDIT}, {1296, 617, 1290, BIND_EDIT}, {1329, 616, 0, BIND_EDIT},
    {1054, 609, 0, BIND_COMBO},   {1226, 613, 0, BIND_CHECK},   {1225, 614, 0, BIND_CHECK},
};
constexpr ParmBindingRow kKUProcDataRows[] = {
    {1324, 129, 1350, BIND_EDIT}, {1323, 128, 1349, BIND_EDIT}, {1634, 586, 1799, BIND_EDIT},
    {1621, 584, 1800, BIND_EDIT}, {1746, 580, 1726, BIND_EDIT}, {1747, 582, 1728, BIND_EDIT},
    {1881, 610, 0, BIND_COMBO},
};

// Strings written by the pages.
constexpr unsigned kStrIdealGasActualVolume = 34000;
constexpr unsigned kStrIdealGasMass = 34001;
constexpr unsigned kStrSuperheatedSteamMass = 34002;
constexpr unsigned kStrIdealGasStdCond = 34004;
constexpr unsigned kStrMassFlow = 34017;
constexpr char kSteamFluid[] = "WATER";

// Algorithm Type choices.
constexpr int16_t kLiquidMassFlow = 3;
constexpr int16_t kLiquidActualVolumeFlow = 5;
constexpr int16_t kLiquidStdVolumeFlow = 6;

}  // namespace

#define KIV_SET_ROWS(table) SetBindings(table, static_cast<int>(std::size(table)))

// ---------------------------------------------------------------------------------------

CEqModelPage::CEqModelPage(CDevObj* device, QWidget* parent) : CWizBasePage(pg::kEqModel, device, parent) {
  KIV_SET_ROWS(kEqModelRows);
}

bool CEqModelPage::OnSetActive() {
  SetWizardButtons(kButtonNext);
  return ActivatePage();
}

int CEqModelPage::OnWizardNext() {
  return SaveThen([this] {
    return Is(kEquationModel, str::kDynamicCorrections) ? static_cast<int>(pg::kElement) : static_cast<int>(pg::kKUFluid);
  });
}

// ---------------------------------------------------------------------------------------

CKUFluidPage::CKUFluidPage(CDevObj* device, QWidget* parent) : CWizBasePage(pg::kKUFluid, device, parent) {
  KIV_SET_ROWS(kKUFluidRows);
}

int CKUFluidPage::OnWizardNext() {
  return SaveThen([this]() -> int {
    if (Is(kFluidState, str::kSteam)) {
      WriteText(kAlgorithmType, Str(kStrSuperheatedSteamMass));
      WriteText(kUnitsMode, Str(kStrMassFlow));
    }
    if (Is(kFluidState, str::kGas)) return pg::kKUFlowType;
    if (Is(kFluidState, str::kLiquid)) return pg::kLiquidFlow;
    return pg::kKUProcData;
  });
}

int CKUFluidPage::OnWizardBack() {
  return SkipThen([] { return 0; });
}

// ---------------------------------------------------------------------------------------

CKUFlowTypePage::CKUFlowTypePage(CDevObj* device, QWidget* parent)
    : CWizBasePage(pg::kKUFlowType, device, parent) {
  KIV_SET_ROWS(kKUFlowTypeRows);
}

int CKUFlowTypePage::OnWizardNext() {
  return SaveThen([this]() -> int {
    bool decided = false;
    if (Is(kFluidState, str::kGas) && Is(kGasFlowType, str::kStandardVolume)) {
      algorithmText_ = Str(kStrIdealGasStdCond);
      unitsModeChoice_ = 0;
      decided = true;
    }
    if (Is(kFluidState, str::kGas) && Is(kGasFlowType, str::kActualVolume)) {
      algorithmText_ = Str(kStrIdealGasActualVolume);
      unitsModeChoice_ = 0;
      decided = true;
    }
    if (Is(kFluidState, str::kGas) && Is(kGasFlowType, str::kMass)) {
      algorithmText_ = Str(kStrIdealGasMass);
      unitsModeChoice_ = 1;
      decided = true;
    }
    // Without a gas flow type to go by, the algorithm and units mode stay as they are.
    if (decided) {
      WriteText(kAlgorithmType, algorithmText_);
      WriteChoice(kUnitsMode, static_cast<int16_t>(unitsModeChoice_));
    }
    return pg::kKUProcData;
  });
}

int CKUFlowTypePage::OnWizardBack() {
  return SkipThen([] { return static_cast<int>(pg::kKUFluid); });
}

// ---------------------------------------------------------------------------------------

CFluidStatePage::CFluidStatePage(CDevObj* device, QWidget* parent)
    : CWizBasePage(pg::kFluidState, device, parent) {
  KIV_SET_ROWS(kFluidStateRows);
}

int CFluidStatePage::OnWizardNext() {
  return SaveThen([this]() -> int {
    if (Is(kFluidState, str::kSteam)) {
      WriteText(kFluid, kSteamFluid);
      return pg::kPipe;
    }
    if (Is(kFluidState, str::kGas)) return pg::kGasFlow;
    return pg::kLiquidFlow;
  });
}

// ---------------------------------------------------------------------------------------

CGasFlow::CGasFlow(CDevObj* device, QWidget* parent) : CWizBasePage(pg::kGasFlow, device, parent) {
  KIV_SET_ROWS(kGasFlowRows);
}

int CGasFlow::OnWizardNext() {
  return SaveThen([] { return static_cast<int>(pg::kFluid); });
}

// ---------------------------------------------------------------------------------------

CLiquidFlow::CLiquidFlow(CDevObj* device, QWidget* parent) : CWizBasePage(pg::kLiquidFlow, device, parent) {
  KIV_SET_ROWS(kLiquidFlowRows);
}

int CLiquidFlow::OnWizardNext() {
  return SaveThen([this]() -> int {
    if (Is(kEquationModel, str::kStandard)) {
      if (Is(kLiquidFlowType, str::kActualVolume)) {
        WriteChoice(kAlgorithmType, kLiquidActualVolumeFlow);
        WriteChoice(kUnitsMode, 0);
      } else if (Is(kLiquidFlowType, str::kMass)) {
        WriteChoice(kAlgorithmType, kLiquidMassFlow);
        WriteChoice(kUnitsMode, 1);
      } else {
        WriteChoice(kAlgorithmType, kLiquidStdVolumeFlow);
        WriteChoice(kUnitsMode, 0);
      }
    }
    return pg::kFluid;
  });
}

int CLiquidFlow::OnWizardBack() {
  return SkipThen([this] {
    return static_cast<int>(Is(kEquationModel, str::kStandard) ? pg::kKUFluid : pg::kFluidState);
  });
}

// ---------------------------------------------------------------------------------------

CFluidPage::CFluidPage(CDevObj* device, QWidget* parent) : CWizBasePage(pg::kFluid, device, parent) {
  KIV_SET_ROWS(kFluidRows);
}

int CFluidPage::OnWizardNext() {
  return SaveThen([this] {
    return static_cast<int>(Is(kEquationModel, str::kStandard) ? pg::kDensEq : pg::kPipe);
  });
}

int CFluidPage::OnWizardBack() {
  return SkipThen([this] { return static_cast<int>(Is(kFluidState, str::kGas) ? pg::kGasFlow : pg::kLiquidFlow); });
}

// ---------------------------------------------------------------------------------------

CDensVarPage::CDensVarPage(CDevObj* device, QWidget* parent) : CWizBasePage(pg::kDensVar, device, parent) {
  KIV_SET_ROWS(kDensVarRows);
}

bool CDensVarPage::OnSetActive() {
  SetWizardButtons(kButtonBack | kButtonNext);
  return ActivatePage();
}

int CDensVarPage::OnWizardNext() {
  return SaveThen([] { return static_cast<int>(pg::kFlowVar); });
}

int CDensVarPage::OnWizardBack() {
  return SkipThen([] { return static_cast<int>(pg::kViscosity); });
}

// ---------------------------------------------------------------------------------------

CFlowVarPage::CFlowVarPage(CDevObj* device, QWidget* parent) : CWizBasePage(pg::kFlowVar, device, parent) {
  KIV_SET_ROWS(kFlowVarRows);
}

int CFlowVarPage::OnWizardNext() {
  return SaveThen([this] {
    return static_cast<int>(Is(kEquationModel, str::kStandard) ? pg::kKUSolutions : pg::kSolutions);
  });
}

int CFlowVarPage::OnWizardBack() {
  return SkipThen([this]() -> int {
    if (Is(kEquationModel, str::kStandard)) return pg::kKUProcData;
    if (Is(kFluidState, str::kLiquid)) return pg::kDensEq;
    return pg::kDensVar;
  });
}

// ---------------------------------------------------------------------------------------

CKUProcDataPage::CKUProcDataPage(CDevObj* device, QWidget* parent)
    : CWizBasePage(pg::kKUProcData, device, parent) {
  KIV_SET_ROWS(kKUProcDataRows);
}

int CKUProcDataPage::OnWizardNext() {
  return SaveThen([] { return static_cast<int>(pg::kFlowVar); });
}

int CKUProcDataPage::OnWizardBack() {
  return SkipThen([this]() -> int {
    if (Is(kFluidState, str::kGas)) return pg::kKUFlowType;
    if (Is(kFluidState, str::kLiquid)) return pg::kDensEq;
    return pg::kKUFluid;
  });
}
