#pragma once
// The device object's parameter ids that several wizard pages decide by, read or write:
// the selections, the pipe, the primary element and its discharge coefficient fit.

#include <cstdint>

namespace wizard::parm {

inline constexpr uint16_t kEquationModel = 556;
inline constexpr uint16_t kFluidState = 557;
inline constexpr uint16_t kGasFlowType = 558;
inline constexpr uint16_t kFluid = 559;
inline constexpr uint16_t kPipeSchedule = 560;
inline constexpr uint16_t kPipeMaterial = 561;
inline constexpr uint16_t kPipeExpansion = 562;
inline constexpr uint16_t kNominalDiameter = 563;
inline constexpr uint16_t kActualPipeDiameter = 564;
inline constexpr uint16_t kElementType = 565;
inline constexpr uint16_t kElementMaterial = 566;
inline constexpr uint16_t kElementExpansion = 567;
inline constexpr uint16_t kBoreDiameter = 568;
inline constexpr uint16_t kFlowingTemperature = 569;
inline constexpr uint16_t kReynoldsHigh = 570;
inline constexpr uint16_t kReynoldsLow = 572;
inline constexpr uint16_t kReynolds1 = 593;
inline constexpr uint16_t kReynolds2 = 594;
inline constexpr uint16_t kLiquidFlowType = 606;
inline constexpr uint16_t kAlgorithmType = 615;
inline constexpr uint16_t kCdExponent = 622;
inline constexpr uint16_t kUnitsMode = 624;
inline constexpr uint16_t kFluidStates = 626;

}  // namespace wizard::parm
