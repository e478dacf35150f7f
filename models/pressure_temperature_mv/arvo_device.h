#pragma once
// The device classes of the Arvo and Zorvik pressure transmitters: 48 parameters each, in
// a fixed construction order, each added at the head of the parameter list (so the list,
// the poll order and the records of a device file run from SV Units to Flow E.U. Upper
// Value). The two models differ only in Transmitter Type (0 and 7) and in the Hardware
// Configuration class (meter electronics, or the newer model's local display).

#include <cstdint>

#include "models/pressure_temperature_mv/single_pv_device.h"

class CCommObj;
class CStatusSink;

// The pressure models' common construction and the kind of their one process variable.
class CPressureDevObj : public CSinglePvDevObj {
 public:
  // PV 1 from Sensor Type: DP 1, GP 3, AP 2; throws CParmException (id 21) when Sensor Type
  // is missing, cannot be read or holds another choice.
  void GetPvKinds(uint16_t kinds[4]) override;
  // The communication mode, the Tessel message length and the PV type (what a Tessel host
  // reads), which the download sends in the mode byte with the failsafe mode. The sensor is
  // not among them: the download does not write it, and another one refuses the download
  // (55).
  std::vector<HardwareValue> GetHardwareValues() const override;

  static constexpr int kParameterCount = 48;

 protected:
  // Builds the 48 parameters; zorvik selects the Zorvik rows.
  CPressureDevObj(CStatusSink* sink, CCommObj* link, bool keep, bool zorvik);
};

class CDevObjArvo : public CPressureDevObj {
  KIV_DECLARE_SERIAL(CDevObjArvo)

 public:
  explicit CDevObjArvo(CStatusSink* sink = nullptr, CCommObj* link = nullptr, bool keep = false);
};

class CDevObjZorvik : public CPressureDevObj {
  KIV_DECLARE_SERIAL(CDevObjZorvik)

 public:
  explicit CDevObjZorvik(CStatusSink* sink = nullptr, CCommObj* link = nullptr, bool keep = false);
};

// Enters CDevObjArvo and CDevObjZorvik in the device-class registry (for programs that link
// the models statically) and their factories for device types 32004 and 32011. True when
// both were accepted.
bool RegisterPressureDeviceClasses();
