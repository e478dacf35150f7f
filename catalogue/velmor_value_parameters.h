#pragma once
// Numeric bases and read-only values of the Velmor temperature model: the read/write float
// (segment limits, segment coefficients, reverse polynomial), the read-only float
// (calibration-check readings, six significant digits), the derived read-out (errors, four
// significant digits), and Velmor Type, Temp. of Terminal, Measured Temperature and
// Calibration Date.
//
// Base classes: the model classes add owner, link, language code and status, and (for the
// three bases) the id, the name, the image decode and the request frame.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/number_entry.h"
#include "catalogue/parameter_groups_support.h"

// A read/write number carried as a 4-byte IEEE single.
class CParmVelmorFloat : public CUnscaled<CSingleWire<CParmNumberGroup>> {
 public:
  CParmVelmorFloat();
  DeviceResult ParseWriteReply1() override;
};

// A read-only number carried as a 4-byte IEEE single, shown with six digits.
class CParmVelmorReadFloat : public CUnscaledRefusingNone<CSingleWire<CParmNumberGroup>> {
 public:
  CParmVelmorReadFloat();
  // "%.6g", ".0000" for a plain integer.
  std::string& FormatNumber(double x, std::string& out) const override;
};

// A read-only number the model computes in ToDisplay, shown with four digits.
class CParmVelmorDerived : public CParmNumberGroup {
 public:
  CParmVelmorDerived();
  DeviceResult DecodeNumber(const uint8_t* source, double& out) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  // "%.4g", ".0" for a plain integer.
  std::string& FormatNumber(double x, std::string& out) const override;
  // Marks the value valid once the image is loaded.
  DeviceResult DecodeFromUpload() override;
};

// Velmor Type (681): 0 "Type R", 1 "Type U", 2 "Type S" from the high nibble of image byte
// 17; 3 stands for an unrecognised byte.
class CParmVelmorType : public CParmChoiceGroup {
 public:
  CParmVelmorType();
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 36186;
  static constexpr uint16_t kTextBase = 36364;
  static constexpr int16_t kUnknownChoice = 3;
};

// Temp. of Terminal (701): image byte 364 as an unsigned number.
class CParmTempOfTerminal : public CParmNumberGroup {
 public:
  CParmTempOfTerminal();
  DeviceResult DecodeNumber(const uint8_t* source, double& out) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  std::string& FormatNumber(double x, std::string& out) const override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 46420;
};

// Measured Temperature (702): Temp. of Terminal minus CJT Error, computed (and stored) each
// time it is converted for display.
class CParmMeasuredTemperature : public CParmNumberGroup {
 public:
  CParmMeasuredTemperature();
  // 231 when a source is missing, 112 when one cannot be read.
  DeviceResult ToDisplay(double internal, double& display) override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 46421;
};

// Calibration Date (704): "DD/MM/YY" from image bytes 365-366.
class CParmCalibrationDate : public CParameter {
 public:
  CParmCalibrationDate();
  DeviceResult GetMaxTextLength(uint16_t& length) override;
  int GetLimits(std::vector<double>& out) override;
  DeviceResult DecodeText(const uint8_t* source, std::string& out) override;
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 46422;
};
