#pragma once
// The unit vocabulary's conversion rows, declared once for every device model. A row gives
// a unit index of the shared vocabulary (texts at string 32656 + index) with its factor and
// offset from the base unit of its quantity: display = base x factor + offset. A units
// parameter loads the rows it offers into its conversion table; where a list's position is
// the device's code for the unit, the rows are in device-code order.

#include <array>
#include <cstdint>
#include <span>

// One unit of a conversion table.
struct UnitRow {
  int16_t unit;
  double factor;
  double offset = 0.0;
};

namespace unit_index {
constexpr int kCount = 114;
}  // namespace unit_index

// Per-unit gain and offset: display = base x factor + offset. Units no row names keep
// factor 0 and offset 0.
struct UnitConversionTable {
  std::array<double, unit_index::kCount> factors{};
  std::array<double, unit_index::kCount> offsets{};

  // Enters each row's factor and offset (a unit outside the vocabulary is passed over).
  void Load(std::span<const UnitRow> rows);
  // 0.0 for an index outside the vocabulary (and, to base, for a factor of 0).
  double FromBase(int index, double x) const;
  double ToBase(int index, double x) const;
};

namespace unit_tables {

// Pressure against inH2O at 39 °F (unit 0), all offsets 0; the position is the device code
// of the units bytes (0..12, 13 for "ATM", 14 for unit 23).
inline constexpr std::array<UnitRow, 15> kPressure = {{
    {0, 1.0}, {1, 1.001784985}, {2, 1.8682681}, {3, 0.03612629}, {4, 0.249082},
    {5, 0.000249082}, {6, 2.49082}, {7, 0.00249082}, {8, 2.5399294}, {9, 0.0025399294},
    {10, 0.07355387}, {11, 25.4}, {12, 0.0254}, {22, 0.0024582482}, {23, 1.000972512}}};

// Temperature against °C, then the raw sensor units millivolts, volts and ohms. The kelvin
// and Rankine offsets are the stored constants 273.14844 and 491.67188.
inline constexpr std::array<UnitRow, 7> kTemperature = {
    {{13, 1.0, 0.0}, {14, 1.8, 32.0}, {15, 1.0, 273.14844}, {16, 1.8, 491.67188}, {17, 1.0}, {18, 0.001}, {19, 1.0}}};

// The temperature transmitter's table: the same units with kelvin and Rankine offsets
// 273.15 and 491.67.
inline constexpr std::array<UnitRow, 7> kTamrelTemperature = {
    {{13, 1.0, 0.0}, {14, 1.8, 32.0}, {15, 1.0, 273.15}, {16, 1.8, 491.67}, {17, 1.0}, {18, 0.001}, {19, 1.0}}};

// The four temperature units of kTemperature ("°C", "°F", "K", "R").
inline constexpr std::span<const UnitRow, 4> kTemperatureOnly{kTemperature.data(), 4};
// "°C" and "°F" alone (the sensor-temperature units of the pressure and temperature models).
inline constexpr std::span<const UnitRow, 2> kCelsiusFahrenheit{kTemperature.data(), 2};

// Flow: the volume group against m³/h (24..38, then the standard volumes 104..113), the
// mass group against t/h (39..53), then "Custom" (55).
inline constexpr std::array<UnitRow, 41> kFlow = {{
    {24, 1}, {25, 264.172052358}, {26, 1000}, {27, 1000000}, {28, 0.01666666667},
    {29, 4.4028675393}, {30, 16.6666666667}, {31, 16666.6666667}, {32, 24},
    {33, 6340.12925659}, {34, 6.34012925659}, {35, 150.95545849}, {36, 0.00027777778},
    {37, 0.588577779}, {38, 35.31466672}, {104, 847.5520013}, {105, 0.588577779},
    {106, 35.31466672}, {107, 0.03531466672}, {108, 847.5520013}, {109, 0.8475520013},
    {110, 0.0008475520013}, {111, 0.01666666667}, {112, 1}, {113, 24},
    {39, 16.666666667}, {40, 36.743710364}, {41, 1000}, {42, 2204.62262185},
    {43, 0.2777777778}, {44, 0.6123951726}, {45, 1}, {46, 0.01666666667},
    {47, 0.00027777783}, {48, 1000000}, {49, 16666.6666667}, {50, 277.777777783},
    {51, 1.1023113108}, {52, 0.018371855167}, {53, 0.0003061975}, {55, 1}}};

// The flow-equation inputs of the multivariable transmitter: density against lb/ft³ (65),
// pipe diameters against m (57), design pressure against kPa (4), design temperature
// against K (15).
inline constexpr std::array<UnitRow, 9> kDensity = {{
    {62, 0.016018463373997247}, {63, 0.016018463373997247}, {64, 16.018463373997246},
    {65, 1.0}, {66, 0.13368055555555558}, {67, 0.0160206101364217},
    {68, 0.016034304189408734}, {69, 0.016047318833688373}, {70, 0.016032929909371257}}};
inline constexpr std::array<UnitRow, 5> kDiameter = {
    {{57, 1.0}, {58, 100.0}, {59, 1000.0}, {60, 39.37}, {61, 3.28084}}};
inline constexpr std::array<UnitRow, 15> kDesignPressure = {{
    {0, 4.01474213311279}, {1, 4.0219083875992645}, {2, 7.50061465702058},
    {3, 0.14503773857605126}, {4, 1.0}, {5, 0.001}, {6, 10.0}, {7, 0.01},
    {8, 10.19716157731189}, {9, 0.010197161577311889}, {10, 0.29529982094250085},
    {11, 101.97445018106487}, {12, 0.10197445018106487}, {22, 0.009869232622188678},
    {23, 4.0186465180141475}}};
inline constexpr std::array<UnitRow, 4> kDesignTemperature = {
    {{13, 1.0, -273.14844}, {14, 1.8, -459.667192}, {15, 1.0}, {16, 1.8}}};

// The viscosity and density fit ranges' temperatures, against °F.
inline constexpr std::array<UnitRow, 4> kLimitsTemperature = {
    {{13, 0.5555556, -17.777778}, {14, 1.0, 0.0}, {15, 0.5555556, 255.37066}, {16, 1.0, 459.66719}}};

// The pressure meter's units against the device's own base: every listed unit 1.0 but
// "gal/min" (29), which the device stores against its per-hour unit.
inline constexpr std::array<UnitRow, 16> kMeter = {{
    {0, 1.0}, {2, 1.0}, {3, 1.0}, {4, 1.0}, {5, 1.0}, {6, 1.0}, {7, 1.0}, {8, 1.0}, {9, 1.0},
    {11, 1.0}, {12, 1.0}, {21, 1.0}, {25, 1.0}, {55, 1.0}, {71, 1.0}, {29, 0.0166667}}};

// The magnetic-flow meters' units codes: volume against m³/h (24..36), mass against kg/min
// (39..53), velocity against m/s (96, 97).
inline constexpr std::array<UnitRow, 30> kMagneticFlow = {{
    {24, 1.0}, {25, 264.172052358}, {26, 1000.0}, {27, 1000000.0}, {28, 0.01666666667},
    {29, 4.4028675393}, {30, 16.6666666667}, {31, 16666.6666667}, {32, 24.0},
    {33, 6340.12925659}, {34, 6.34012925659}, {35, 150.95545849}, {36, 0.00027777778},
    {39, 1.0}, {40, 2.20462262185}, {41, 60.0}, {42, 132.277357311}, {43, 0.01666666667},
    {44, 0.03674371036}, {45, 0.06}, {46, 0.001}, {47, 0.00001666667}, {48, 60000.0},
    {49, 1000.0}, {50, 16.6666666667}, {51, 0.06613867865}, {52, 0.00110231131},
    {53, 0.00001837185}, {96, 1.0}, {97, 3.28083989501}}};

}  // namespace unit_tables
