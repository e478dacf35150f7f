#include "wizard/property_tables.h"

#include "core/exceptions.h"
#include "core/stringx.h"

KIV_IMPLEMENT_DYNAMIC(CFluidDatabase, CDatabase, 0xFFFF)
KIV_IMPLEMENT_DYNAMIC(CElemDatabase, CDatabase, 0xFFFF)
KIV_IMPLEMENT_DYNAMIC(CMatDatabase, CDatabase, 0xFFFF)
KIV_IMPLEMENT_DYNAMIC(CPipeDatabase, CDatabase, 0xFFFF)

namespace {

// Names of the application's folder settings.
constexpr unsigned kStrFluidPath = 31001;
constexpr unsigned kStrPipePath = 31005;
constexpr unsigned kStrElementPath = 31007;
constexpr unsigned kStrMaterialPath = 31009;

// The molar density unit, which needs a molecular weight.
constexpr unsigned kStrUnitLbmolPerFtCaret3 = 147;

constexpr double kLargestValue = 1e38;
constexpr double kLowestMolecularWeight = 1.0;
constexpr double kHighestMolecularWeight = 100000.0;
constexpr uint16_t kElementRows = 7;

bool InRange(double value) { return value >= -kLargestValue && value <= kLargestValue; }

// A cell that passes the number check, and its value.
bool NumberCell(const CStringX& cell, double& value) {
  if (!CDatabase::IsNumber(cell.Str())) return false;
  value = CStringX().Evaluate(cell.Str());
  return true;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool BeginsWithYesOrNo(const CStringX& text) {
  return !text.IsEmpty() && (text.Str()[0] == 'y' || text.Str()[0] == 'n');
}

bool BeginsWithYes(const CStringX& text) { return !text.IsEmpty() && text.Str()[0] == 'y'; }

}  // namespace

// ---------------------------------------------------------------------------------------
// CFluidDatabase

CFluidDatabase::CFluidDatabase() : CDatabase(Text(kStrFluidPath)) {}

uint16_t CFluidDatabase::Validate() {
  using namespace table_strings;
  CheckVersionAndName();
  CStringX unit1;
  CStringX unit2;
  for (unsigned section : {kVaporViscosity, kLiquidViscosity, kLiquidDensity}) {
    if (GetUnits(section, unit1, unit2) == 0) continue;
    const bool valueUnitOk =
        section == kLiquidDensity ? IsDensityUnit(unit2.Str()) : IsViscosityUnit(unit2.Str());
    if (!IsTemperatureUnit(unit1.Str()) || !valueUnitOk) {
      throw CDatabaseException(this, m_fileName.Str(), section, kXyUnits, 0);
    }
    const uint16_t rows = GetRowCount(section);
    if (rows == 0) throw CDatabaseException(this, m_fileName.Str(), section);
    double previous = -kLargestValue;
    for (uint16_t row = 0; row < rows; ++row) {
      CStringX cell1;
      CStringX cell2;
      GetTextPair(section, row, cell1, cell2);
      double temperature = 0;
      double value = 0;
      if (!NumberCell(cell1, temperature) || !NumberCell(cell2, value) || !InRange(temperature) ||
          !InRange(value) || temperature < previous) {
        throw CDatabaseException(this, m_fileName.Str(), section, 0, row + 1L);
      }
      previous = temperature;
    }
  }

  // The molecular weight matters only for a molar density; any fault in it is ignored
  // otherwise.
  try {
    CStringX label;
    double weight = 0;
    GetValue(kFixedProperties, 0, label, weight);
    if (label.Str() != Text(kMolecularWeight) || !(weight >= kLowestMolecularWeight) ||
        !(weight <= kHighestMolecularWeight)) {
      throw CDatabaseException(this, m_fileName.Str(), kFixedProperties, kMolecularWeight, 0);
    }
  } catch (const CDatabaseException&) {
    if (unit2.Str() == LowerAscii(Text(kStrUnitLbmolPerFtCaret3))) {
      throw CDatabaseException(this, m_fileName.Str(), kFixedProperties, kMolecularWeight, 0);
    }
  }
  return 0;
}

short CFluidDatabase::GetMolecularWeightText(CStringX& text) const {
  CStringX label;
  return GetTextPair(table_strings::kFixedProperties, 0, label, text);
}

// ---------------------------------------------------------------------------------------
// CElemDatabase

CElemDatabase::CElemDatabase() : CDatabase(Text(kStrElementPath)) {}

uint16_t CElemDatabase::Validate() {
  using namespace table_strings;
  CheckVersionAndName();
  if (GetRowCount(kElementConfiguration) < kElementRows) {
    throw CDatabaseException(this, m_fileName.Str(), kElementConfiguration);
  }
  const auto fail = [&](unsigned label) {
    return CDatabaseException(this, m_fileName.Str(), kElementConfiguration, label, 0);
  };
  CStringX label;
  CStringX value;

  GetTextPair(kElementConfiguration, 0, label, value);
  double exponent = 0;
  if (label.Str() != Text(kReynoldsExponent) || !NumberCell(value, exponent) ||
      (exponent != 0.5 && exponent != 0.75)) {
    throw fail(kReynoldsExponent);
  }

  const unsigned expressionLabels[] = {kR1, kR2};
  for (uint16_t i = 0; i < 2; ++i) {
    GetTextPair(kElementConfiguration, static_cast<uint16_t>(1 + i), label, value);
    if (label.Str() != Text(expressionLabels[i]) || value.IsEmpty()) throw fail(expressionLabels[i]);
    CStringX expression = value;
    expression.Replace("pipe", "1.00");
    expression.Replace("bore", "1.00");
    expression.Replace("beta", "1.00");
    if (!expression.IsValidExpression()) throw fail(expressionLabels[i]);
  }

  const unsigned stateLabels[] = {kLiquid, kGas, kSteam, kPitot};
  for (uint16_t i = 0; i < 4; ++i) {
    GetTextPair(kElementConfiguration, static_cast<uint16_t>(3 + i), label, value);
    if (label.Str() != Text(stateLabels[i]) || !BeginsWithYesOrNo(value)) throw fail(stateLabels[i]);
  }
  return 0;
}

short CElemDatabase::GetReynoldsExponentText(CStringX& text) const {
  CStringX label;
  return GetTextPair(table_strings::kElementConfiguration, 0, label, text);
}

short CElemDatabase::GetR1Text(CStringX& text) const {
  CStringX label;
  return GetTextPair(table_strings::kElementConfiguration, 1, label, text);
}

short CElemDatabase::GetR2Text(CStringX& text) const {
  CStringX label;
  return GetTextPair(table_strings::kElementConfiguration, 2, label, text);
}

short CElemDatabase::GetFluidStates(uint16_t& flags) const {
  CStringX label;
  CStringX liquid;
  CStringX gas;
  CStringX steam;
  GetTextPair(table_strings::kElementConfiguration, 3, label, liquid);
  GetTextPair(table_strings::kElementConfiguration, 4, label, gas);
  GetTextPair(table_strings::kElementConfiguration, 5, label, steam);
  flags = 0;
  if (BeginsWithYes(liquid)) flags |= fluid_state::kLiquid;
  if (BeginsWithYes(gas)) flags |= fluid_state::kGas;
  if (BeginsWithYes(steam)) flags |= fluid_state::kSteam;
  return 0;
}

short CElemDatabase::IsPitot(bool& pitot) const {
  CStringX label;
  CStringX value;
  GetTextPair(table_strings::kElementConfiguration, 6, label, value);
  pitot = BeginsWithYes(value);
  return 0;
}

// ---------------------------------------------------------------------------------------
// CMatDatabase

CMatDatabase::CMatDatabase() : CDatabase(Text(kStrMaterialPath)) {}

uint16_t CMatDatabase::Validate() {
  using namespace table_strings;
  const uint16_t rows = CheckUnitsAndRows(kExpansionCoefficient, IsTemperatureUnit);
  double previous = -kLargestValue;
  for (uint16_t row = 0; row < rows; ++row) {
    CStringX cells[3];
    GetTextTriple(kExpansionCoefficient, row, cells[0], cells[1], cells[2]);
    double values[3] = {};
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) ok = NumberCell(cells[i], values[i]) && InRange(values[i]);
    if (!ok || values[0] < previous) {
      throw CDatabaseException(this, m_fileName.Str(), kExpansionCoefficient, 0, row + 1L);
    }
    previous = values[0];
  }
  return 0;
}

short CMatDatabase::GetExpansionCoefficient(double temperature, double& coefficient) const {
  const uint16_t rows = GetRowCount(table_strings::kExpansionCoefficient);
  if (rows == 0) return -1;
  double start = 0;
  double end = 0;
  GetNumberTriple(table_strings::kExpansionCoefficient, 0, start, end, coefficient);
  for (uint16_t row = 1; row < rows; ++row) {
    double value = 0;
    GetNumberTriple(table_strings::kExpansionCoefficient, row, start, end, value);
    if (temperature >= start) coefficient = value;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------
// CPipeDatabase

CPipeDatabase::CPipeDatabase() : CDatabase(Text(kStrPipePath)) {}

uint16_t CPipeDatabase::Validate() {
  using namespace table_strings;
  const uint16_t rows = CheckUnitsAndRows(kPipeSchedule, IsLengthUnit);
  for (uint16_t row = 0; row < rows; ++row) {
    CStringX nominal;
    CStringX actual;
    GetTextPair(kPipeSchedule, row, nominal, actual);
    double nominalValue = 0;
    double actualValue = 0;
    if (!NumberCell(nominal, nominalValue) || !NumberCell(actual, actualValue) ||
        !(nominalValue > 0) || !(actualValue > 0)) {
      throw CDatabaseException(this, m_fileName.Str(), kPipeSchedule, 0, row + 1L);
    }
  }
  return 0;
}
