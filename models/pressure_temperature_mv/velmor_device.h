#pragma once
// CDevObjVelmor: the device object of the Velmor temperature transmitter (device-type code
// 32010), holding its 99 parameters.

#include <cstdint>

#include "models/pressure_temperature_mv/single_pv_device.h"

class CCommObj;
class CStatusSink;

class CDevObjVelmor : public CTemperatureDevObj {
  KIV_DECLARE_SERIAL(CDevObjVelmor)

 public:
  static constexpr uint16_t kDeviceType = 32010;
  static constexpr int kParameterCount = 99;
  // The table slot of the second Clear Output command, whose object reports id 81.
  static constexpr uint16_t kClearOutput680Slot = 680;

  // Creates every parameter (language code: the host's unless one is given), each at the
  // head of the list, then attaches to the link (when one is given) with the keep flag.
  explicit CDevObjVelmor(CStatusSink* sink = nullptr, CCommObj* link = nullptr, bool keep = false);
  CDevObjVelmor(CStatusSink* sink, uint16_t languageCode, CCommObj* link, bool keep);
  ~CDevObjVelmor() override;

  // Loading: the sensor name (638) is unknown until its record is read.
  void Serialize(CArchive& archive) override;

  // The sensor (its class, 21, and its name, 638), sent in one request with the line filter
  // and the input gain.
  std::vector<HardwareValue> GetHardwareValues() const override;
  // The sensor class (21), the input gain (644) and the sensor configuration (682), which
  // prints leave out.
  std::vector<uint16_t> GetExportedUnlisted() const override;

 private:
  void Build(uint16_t languageCode);
  // Adds at the head of the list and enters the parameter in the table under slot.
  void AddAt(CParameter* parameter, uint16_t slot);
};

// Enters CDevObjVelmor in the device-class registry (for programs that link statically)
// and its factory for device type 32010.
bool RegisterVelmorDeviceClass();
