#pragma once
// Velmor input characterisation: Sensor Type 638 (the sensor as a text, held by the device
// as a 5-bit code; writing it rewrites range, gain, polynomial, segments and range limits
// in 17 frames), Input Gain (644) and Velmor Sensor Configuration (682, "standard" or
// "custom", kept by the program only).
//
// Base classes: the model classes add owner, link, language code and status.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/parameter_groups_support.h"
#include "catalogue/reply_commit.h"

// What a range-limit parameter of the model offers for a custom sensor: its limit, in base
// units, for the sensor definition of that name.
class CCustomSensorLimits {
 public:
  virtual ~CCustomSensorLimits() = default;
  virtual double GetCustomSensorLimit(const std::string& sensorName) = 0;
};

// The sensor code table.
namespace velmor_sensor {
constexpr uint8_t kCustomCode = 31;
constexpr uint16_t kFirstNameString = 36341;  // code 1; codes 1-13 follow in order
constexpr uint16_t kCustomNameString = 36354;
// Upper and lower range limit of a code (codes outside the table: 850 and -200).
double UpperLimit(uint8_t code);
double LowerLimit(uint8_t code);
// The gain the standard configuration chooses for a sensor name (exact letter case), 0 for
// a name that chooses none.
int16_t GainFor(const std::string& sensorName);
}  // namespace velmor_sensor

class CParmSensorType638 : public CReplyCommit<CParameter> {
 public:
  CParmSensorType638();

  // The names of the custom sensor definitions (the sensor folder's ".txt" files).
  int GetChoiceTexts(std::vector<std::string>& out) override;
  int GetLimits(std::vector<double>& out) override;
  // The first sensor of the table: its choices are only the custom sensors, which may be
  // none, and a custom sensor's limits come from its file.
  bool GetTrialText(std::string& out) override;
  // The sensor text of code (byte & 0x1F); empty for codes without a row.
  DeviceResult DecodeRevisionText(uint8_t byte, std::string& out) override;
  // Upper-cased text to the code 1-13, any other text 31.
  DeviceResult EncodeText(std::string text, uint8_t* destination) override;
  DeviceResult WriteReceive() override;
  DeviceResult Commit() override;
#define KIV_SENSOR_REQUEST(n) DeviceResult BuildWriteRequest##n() override;
  KIV_SENSOR_REQUEST(1) KIV_SENSOR_REQUEST(2) KIV_SENSOR_REQUEST(3) KIV_SENSOR_REQUEST(4)
  KIV_SENSOR_REQUEST(5) KIV_SENSOR_REQUEST(6) KIV_SENSOR_REQUEST(7) KIV_SENSOR_REQUEST(8)
  KIV_SENSOR_REQUEST(9) KIV_SENSOR_REQUEST(10) KIV_SENSOR_REQUEST(11) KIV_SENSOR_REQUEST(12)
  KIV_SENSOR_REQUEST(13) KIV_SENSOR_REQUEST(14) KIV_SENSOR_REQUEST(15) KIV_SENSOR_REQUEST(16)
  KIV_SENSOR_REQUEST(17)
#undef KIV_SENSOR_REQUEST
  DeviceResult ParseWriteReply17() override;
  // Changed flag; then RecalcDependents.
  void NotifyChanged() override;
  // 51, 1, 5, 9, 26, 30, 39 and 644 recompute.
  void RecalcDependents();
  DeviceResult FormatValueText(std::string& out) override;
  DeviceResult ParseValueText(const std::string& text) override;
  bool IsValidText(std::string& text) override;
  DeviceResult DecodeFromUpload() override;
  DeviceResult WriteTick() override;

  static constexpr uint16_t kNameString = 36340;
  static constexpr unsigned kImageConfiguration = 308;
  static constexpr uint16_t kWriteSteps = 34;

 protected:
  // Request k of the sensor write.
  DeviceResult BuildSensorRequest(int k);
  // Puts the mode-3 numbers of the given parameters one after the other from byte 3 on,
  // each by its own EncodeNumber.
  DeviceResult PutNumbers(std::initializer_list<uint16_t> ids);
  // The configuration and gain request (request 2). The gain the standard configuration
  // chooses is stored into Input Gain as the request is built, except while every request is
  // only being built to check it (m_checkingRequests): the frame then carries the chosen gain
  // and Input Gain stays as it is.
  DeviceResult BuildConfigurationRequest();
  // The range-limit request (request 16).
  DeviceResult BuildRangeLimitRequest();
  double RangeLimitFor(CParameter* limit, bool upper, uint8_t code);

  double m_lowerLength = 1.0;
  double m_upperLength = 1e16;
  // Raised while the write's requests are built before the first goes out.
  bool m_checkingRequests = false;
};

class CParmInputGain : public CParmChoiceGroup {
 public:
  CParmInputGain();

  // The texts are the gains in decimal.
  int GetChoiceTexts(std::vector<std::string>& out) override;
  DeviceResult ChoiceToText(std::string& out, uint16_t base, int16_t value) override;
  DeviceResult TextToChoice(int16_t& out, uint16_t base, const std::string& text) override;
  // 2^((byte >> 3) & 7).
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  // 2 -> 8 ... 128 -> 56; any other gain 0.
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  DeviceResult FormatValueText(std::string& out) override;
  // The leading decimal digits of the text (0 when none).
  DeviceResult ParseValueText(const std::string& text) override;
  // 1 <= value <= 128 (a range test).
  bool IsValidChoice(int16_t value) override;
  bool IsValidText(std::string& text) override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 36184;
  static constexpr unsigned kImageGain = 310;
};

class CParmVelmorSensorConfiguration : public CParmChoiceGroup {
 public:
  CParmVelmorSensorConfiguration();

  static constexpr uint16_t kNameString = 36185;
  static constexpr uint16_t kTextBase = 36371;
};

// The configuration byte of a sensor write: Line Filter code | Sensor Type code | the
// sensor code of the text.
DeviceResult BuildVelmorConfigurationFrame(ParmFrame& frame, CParameter* lineFilter,
                                           CParameter* sensorType,
                                           uint8_t sensorCode, uint8_t gainCode);
