// The flow wizard's selection parameters.

#include "catalogue/wizard_selection_parameters.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "core/host.h"
#include "wizard/property_tables.h"

using namespace parm_result;
using namespace flow_parm_id;

namespace {

constexpr int16_t kElvixStandardOnly = 0;
constexpr int16_t kElvixWithExtensions = 4;
constexpr int16_t kDynamicCorrections = 1;

}  // namespace

// ---- Narrowing lists ---------------------------------------------------------------------------

int CWizardNarrowingChoice::GetLimits(std::vector<double>& out) {
  out.clear();
  return 0;
}

bool CWizardNarrowingChoice::IsValidChoice(int16_t value) {
  std::vector<int16_t> values;
  GetChoiceValues(values);
  return std::find(values.begin(), values.end(), value) != values.end();
}

// ---- Equation Model ------------------------------------------------------------------------

CParmEquationModel::CParmEquationModel()
    : CWizardNarrowingChoice({kEquationModel, kNameString, kTextBase, {0, 1},
                              {kNormalDp, kNormalFlowrate, kFluidState, kGasFlowType,
                               kPipeMaterial, kPipeSchedule, kPipeNominalDiameter, kElementType,
                               kElementMaterial, kBoreDiameter, kFlowingTemperature,
                               kReynoldsHighLimit, kReynoldsLowLimit, kViscosityOrder,
                               kViscosityLowLimit, kViscosityHighLimit, kIsentropicExponent,
                               kDesignDensity, kDefaultFlowPressure, kCompensationMode,
                               kDefaultFlowTemperature}}) {}

int CParmEquationModel::GetChoiceValues(std::vector<int16_t>& out) {
  int16_t elvix = 0;
  if (ReadChoice(kElvixType, elvix) && elvix == kElvixStandardOnly) {
    out = {0};
  } else {
    out = {0, 1};
  }
  return static_cast<int>(out.size());
}

bool CParmEquationModel::IsValidChoice(int16_t value) {
  int16_t elvix = 0;
  if (!ReadChoice(kElvixType, elvix)) return false;
  if (elvix == kElvixStandardOnly) return value == 0;
  return value == 0 || value == 1;
}

// ---- Fluid State -----------------------------------------------------------------------------

CParmFluidState::CParmFluidState()
    : CWizardNarrowingChoice({kFluidState, kNameString, kTextBase, {1, 2, 0},
                              {kDensity1Coefficient, kDensity1Coefficient + 1,
                               kDensity1Coefficient + 2, kDensity1Coefficient + 3,
                               kDensity1Coefficient + 4, kIsentropicExponent, kDesignDensity,
                               kStandardDensity, kDesignTemperature, kDesignPressure,
                               kDensityOrder, kDensityLowLimit, kDensityHighLimit,
                               kFlowTemperature, kDefaultFlowTemperature, kFlowPressureAp}}) {}

int CParmFluidState::GetChoiceValues(std::vector<int16_t>& out) {
  // Values in list order: Gas (1), Liquid (2), Steam (0).
  out = {1, 2, 0};
  int16_t model = 0;
  if (!ReadChoice(kEquationModel, model)) return static_cast<int>(out.size());
  if (model == 0) {
    int16_t elvix = 0;
    if (ReadChoice(kElvixType, elvix) && elvix != kElvixWithExtensions) out = {1, 0};
  } else if (model == kDynamicCorrections) {
    int16_t states = 0;
    if (ReadChoice(kFluidStates, states)) {
      switch (states) {
        case 1: out = {1}; break;
        case 2: out = {2}; break;
        case 3: out = {1, 2}; break;
        case 4: out = {0}; break;
        case 5: out = {1, 0}; break;
        case 6: out = {2, 0}; break;
        default: break;
      }
    }
  }
  return static_cast<int>(out.size());
}

// ---- Gas Flow Type -----------------------------------------------------------------------------

CParmGasFlowType::CParmGasFlowType()
    : CWizardNarrowingChoice({kGasFlowType, kNameString, kTextBase, {0, 1, 2},
                              {kStandardDensity, kFlowTemperature, kFlowPressureAp}}) {}

int CParmGasFlowType::GetChoiceValues(std::vector<int16_t>& out) {
  int16_t elvix = 0;
  int16_t model = 0;
  if (ReadChoice(kElvixType, elvix) && elvix == kElvixStandardOnly &&
      ReadChoice(kEquationModel, model) && model == 0) {
    out = {0, 1};
  } else {
    out = {0, 1, 2};
  }
  return static_cast<int>(out.size());
}

// ---- Table lists -------------------------------------------------------------------------------

CWizardTableList::CWizardTableList(uint16_t id, uint16_t nameString, PropertyTableKind table,
                                   Availability availability)
    : m_table(table), m_availability(availability) {
  m_id = id;
  m_kind = PARM_CHOICE;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(nameString);
  m_compareFlag = false;
  m_wizardValueFlag = true;
}

int CWizardTableList::GetChoiceTexts(std::vector<std::string>& out) {
  std::unique_ptr<CDatabase> database;
  switch (m_table) {
    case PropertyTableKind::kFluid: database = std::make_unique<CFluidDatabase>(); break;
    case PropertyTableKind::kPipe: database = std::make_unique<CPipeDatabase>(); break;
    case PropertyTableKind::kMaterial: database = std::make_unique<CMatDatabase>(); break;
    case PropertyTableKind::kElement: database = std::make_unique<CElemDatabase>(); break;
  }
  if (database->ListTables(out) != 0) {
    out.clear();
    return 0;
  }
  return static_cast<int>(out.size());
}

DeviceResult CWizardTableList::Commit() { return CommitPending(); }

DeviceResult CWizardTableList::FormatValueText(std::string& out) {
  std::vector<std::string> names;
  const int count = GetChoiceTexts(names);
  const auto index = static_cast<uint16_t>(m_choice);
  if (count == 0 || index > count - 1) return kDataInaccessible;
  out = names[index];
  return kDone;
}

namespace {

// The index of the table a text names: the table of exactly that name, else the first
// whose name differs only in letter case (the tables load so too: "WATER" is Water.txt);
// -1 when none.
int FindTableName(const std::vector<std::string>& names, const std::string& text) {
  const auto exact = std::find(names.begin(), names.end(), text);
  if (exact != names.end()) return static_cast<int>(exact - names.begin());
  const auto lower = [](std::string value) {
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return value;
  };
  const std::string wanted = lower(text);
  for (size_t i = 0; i < names.size(); ++i) {
    if (lower(names[i]) == wanted) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

DeviceResult CWizardTableList::ParseValueText(const std::string& text) {
  std::vector<std::string> names;
  if (GetChoiceTexts(names) == 0) return kDataInaccessible;
  const int index = FindTableName(names, text);
  if (index >= 0) m_pendingChoice = static_cast<int16_t>(index);
  return kDone;
}

bool CWizardTableList::IsValidText(std::string& text) {
  std::vector<std::string> names;
  GetChoiceTexts(names);
  return FindTableName(names, text) >= 0;
}

DeviceResult CWizardTableList::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING) Commit();
  return kDone;
}

DeviceResult CWizardTableList::Recalc() { return ApplyAvailability(m_availability); }

CParmFluid::CParmFluid()
    : CWizardTableList(kFluid, kNameString, PropertyTableKind::kFluid, Availability::kAlways) {}

CParmPipeSchedule::CParmPipeSchedule()
    : CWizardTableList(kPipeSchedule, kNameString, PropertyTableKind::kPipe,
                       Availability::kEquationModel1) {}

CParmPipeMaterial::CParmPipeMaterial()
    : CWizardTableList(kPipeMaterial, kNameString, PropertyTableKind::kMaterial,
                       Availability::kEquationModel1) {}

CParmElementType::CParmElementType()
    : CWizardTableList(kElementType, kNameString, PropertyTableKind::kElement,
                       Availability::kEquationModel1) {}

CParmElementMaterial::CParmElementMaterial()
    : CWizardTableList(kElementMaterial, kNameString, PropertyTableKind::kMaterial,
                       Availability::kEquationModel1) {}

// ---- Pipe Nominal Diameter ------------------------------------------------------------------

CParmPipeNominalDiameter::CParmPipeNominalDiameter() {
  m_id = kPipeNominalDiameter;
  m_kind = PARM_TEXT;
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(kNameString);
  m_compareFlag = false;
  m_wizardValueFlag = true;
}

DeviceResult CParmPipeNominalDiameter::Commit() { return CommitPending(); }

DeviceResult CParmPipeNominalDiameter::FormatValueText(std::string& out) {
  out = m_valueText;
  return kDone;
}

DeviceResult CParmPipeNominalDiameter::ParseValueText(const std::string& text) {
  m_pendingText = text;
  return kDone;
}

bool CParmPipeNominalDiameter::IsValidText(std::string& text) { return text.size() <= kMaxLength; }

DeviceResult CParmPipeNominalDiameter::WriteTick() {
  if (m_writeState == PARM_OP_RUNNING) Commit();
  return kDone;
}

DeviceResult CParmPipeNominalDiameter::Recalc() {
  return ApplyAvailability(Availability::kEquationModel1);
}
