#pragma once
// CDevObjTamrel: the device object of the Tamrel temperature transmitter (device-type code
// 32005), holding its 56 parameters. The list runs from SV Units (114) to Tamrel Type (633),
// the reverse of construction; Engineering Units PV1 is built before SV Units.

#include <cstdint>

#include "models/pressure_temperature_mv/single_pv_device.h"

class CCommObj;
class CStatusSink;

class CDevObjTamrel : public CTemperatureDevObj {
  KIV_DECLARE_SERIAL(CDevObjTamrel)

 public:
  static constexpr uint16_t kDeviceType = 32005;
  static constexpr int kParameterCount = 56;

  // Creates every parameter (language code: the host's unless one is given), each at the
  // head of the list, then attaches to the link (when one is given) with the keep flag.
  explicit CDevObjTamrel(CStatusSink* sink = nullptr, CCommObj* link = nullptr, bool keep = false);
  CDevObjTamrel(CStatusSink* sink, uint16_t languageCode, CCommObj* link, bool keep);

  // The sensor type and the cold junction compensation (95: an external reference junction
  // wired or not), sent in the configuration byte with the fault detection and output
  // choices and with the line filter; the communication mode, the Tessel message length and
  // the PV type (what a Tessel host reads), sent in the mode byte with the failsafe mode.
  std::vector<HardwareValue> GetHardwareValues() const override;

 private:
  void Build(uint16_t languageCode);
};

// Enters CDevObjTamrel in the device-class registry (for programs that link statically)
// and its factory for device type 32005.
bool RegisterTamrelDeviceClass();
