#pragma once
// CDevObjElvix: the device object of the Elvix multivariable transmitter (device-type code
// 32006), holding its 218 parameters: the transmitter's own, the flow-correction
// coefficients and the flow-compensation wizard's working set. Four process variables:
// PV1 differential pressure, PV2 static pressure, PV3 temperature, PV4 flow.

#include <cstdint>

#include "core/dev_obj.h"

class CCommObj;
class CStatusSink;

class CDevObjElvix : public CDevObj {
  KIV_DECLARE_SERIAL(CDevObjElvix)

 public:
  static constexpr uint16_t kDeviceType = 32006;
  static constexpr int kParameterCount = 218;

  // Creates every parameter with the host's language code, each at the head of the list,
  // then attaches to the link (when one is given) with the keep flag.
  explicit CDevObjElvix(CStatusSink* sink = nullptr, CCommObj* link = nullptr, bool keep = false);
  // The language argument is not used: the parameters take the host's language code.
  CDevObjElvix(CStatusSink* sink, uint16_t languageCode, CCommObj* link, bool keep);
  ~CDevObjElvix() override;

  short GetPvCount() override;
  short GetFlaggedPvCount() override;
  // 1, 2 or 3 (3 with a gauge meter body), 4, 5; throws CParmException for id 619 when the
  // object has no Meter Body Type.
  void GetPvKinds(uint16_t kinds[4]) override;
  // 1, 0, 1, 0.
  void GetPvFlags(uint32_t flags[4]) override;
  // The PV3 temperature sensor (21) and the cold junction compensation (95: an external
  // reference junction wired or not), sent in the configuration byte with the fault
  // detection and output choices and with the line filter; the communication mode and the PV
  // type, sent in one request (the download sends no Tessel message length of the
  // document's).
  std::vector<HardwareValue> GetHardwareValues() const override;

 private:
  void Build(uint16_t languageCode);
};

// Enters CDevObjElvix in the device-class registry (for programs that link statically)
// and its factory for device type 32006.
bool RegisterElvixDeviceClass();
