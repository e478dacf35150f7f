#pragma once
// The four property tables of the flow-compensation wizard: fluid curves, primary-element
// constants, material expansion coefficients and pipe schedules. Each reads its folder from
// the application's setting of its kind and checks a loaded file against its layout.

#include <cstdint>

#include "wizard/property_table.h"

// Flags of CElemDatabase::GetFluidStates.
namespace fluid_state {
constexpr uint16_t kGas = 1;
constexpr uint16_t kLiquid = 2;
constexpr uint16_t kSteam = 4;
}  // namespace fluid_state

// Temperature curves of viscosity (vapor, liquid) and density (liquid) and the molecular
// weight (fixed properties) of a fluid. Folder: FluidPath.
class CFluidDatabase : public CDatabase {
  KIV_DECLARE_DYNAMIC(CFluidDatabase)
 public:
  CFluidDatabase();
  // Every curve that is present: temperature and viscosity/density units, at least one row,
  // numeric cells within +/-1e38, temperatures not decreasing. A molar density
  // ("lbmol/ft^3") needs a molecular weight from 1 to 100000 in row 0 of fixed properties.
  uint16_t Validate() override;
  // Column 2 of row 0 of fixed properties; throws when the section is missing.
  short GetMolecularWeightText(CStringX& text) const;
};

// Constants of a primary element: Reynolds exponent, the R1 and R2 expressions (in pipe,
// bore and beta) and the fluid states it serves. Folder: ElementPath.
class CElemDatabase : public CDatabase {
  KIV_DECLARE_DYNAMIC(CElemDatabase)
 public:
  CElemDatabase();
  uint16_t Validate() override;
  short GetReynoldsExponentText(CStringX& text) const;
  short GetR1Text(CStringX& text) const;
  short GetR2Text(CStringX& text) const;
  // fluid_state flags of the liquid, gas and steam rows that begin with "y".
  short GetFluidStates(uint16_t& flags) const;
  short IsPitot(bool& pitot) const;
};

// Thermal expansion coefficient of a material by temperature range. Folder: MaterialPath.
class CMatDatabase : public CDatabase {
  KIV_DECLARE_DYNAMIC(CMatDatabase)
 public:
  CMatDatabase();
  uint16_t Validate() override;
  // The coefficient of the last row whose start temperature (column 1) is at or below
  // temperature (row 0's below the first row), in the table's own units. 0, or -1 with
  // coefficient untouched when the table has no rows.
  short GetExpansionCoefficient(double temperature, double& coefficient) const;
};

// Nominal sizes and actual diameters of a pipe schedule. Folder: PipePath.
class CPipeDatabase : public CDatabase {
  KIV_DECLARE_DYNAMIC(CPipeDatabase)
 public:
  CPipeDatabase();
  uint16_t Validate() override;
};
