// Velmor input, output and range-alarm parameters.

#include "models/pressure_temperature_mv/velmor_io.h"

#include "core/exceptions.h"
#include "core/host.h"

using namespace parm_result;

// ---- Sensor Break Det. ------------------------------------------------------------------------

CVelmorParmSensorBreakDet::CVelmorParmSensorBreakDet(CDevObj* owner, CCommObj* link,
                                                     uint16_t languageCode, int16_t initial)
    : CVelmorOptionBit(owner, link, languageCode) {
  m_name = Host().LoadString(kNameString);
  InitChoice(initial, kUnknownChoice);
}

// ---- Line Filter ------------------------------------------------------------------------------

CVelmorParmLineFilter::CVelmorParmLineFilter(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                             int16_t initial)
    : CVelmorParm<CParmLineFilter>(owner, link, languageCode) {
  InitChoice(initial, kUnknownChoice);
}

DeviceResult CVelmorParmLineFilter::DecodeChoice(uint8_t byte, int16_t& out) {
  out = byte == 0x00 ? 1 : byte == 0x80 ? 0 : kUnknownChoice;
  return kDone;
}

DeviceResult CVelmorParmLineFilter::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = value == 0 ? 0x80 : value == 1 ? 0x00 : 0xFF;
  return kDone;
}

DeviceResult CVelmorParmLineFilter::BuildWriteRequest1() {
  return SensorFrameAs(group_id::kLineFilter);
}

DeviceResult CVelmorParmLineFilter::ParseWriteReply1() { return VelmorWriteReply(); }

// ---- CJT Units ----------------------------------------------------------------------------------

CVelmorParmCjtUnits::CVelmorParmCjtUnits(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                         int16_t initial)
    : CVelmorParm<CParmSvUnits>(owner, link, languageCode) {
  m_name = Host().LoadString(kNameString);
  m_conversion.Load(unit_tables::kCelsiusFahrenheit);
  m_lowestChoice = 13;
  m_highestChoice = 14;
  InitChoice(initial, kUnknownUnit);
  m_pendingChoice = kDefaultUnit;
}

// ---- Constructor-only members -------------------------------------------------------------------

#define KIV_DEFINE_VELMOR_NUMBER_MEMBER(Name, Base)                                           \
  Name::Name(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial)           \
      : CVelmorParm<Base>(owner, link, languageCode) {                                        \
    InitNumber(initial);                                                                      \
  }
KIV_VELMOR_IO_NUMBER_MEMBERS(KIV_DEFINE_VELMOR_NUMBER_MEMBER)
#undef KIV_DEFINE_VELMOR_NUMBER_MEMBER

CVelmorParmSensorType638::CVelmorParmSensorType638(CDevObj* owner, CCommObj* link,
                                                   uint16_t languageCode, int16_t initial)
    : CVelmorParm<CParmSensorType638>(owner, link, languageCode) {
  m_choice = initial;
  SetFirstStatus(initial == kUnknownMarker);
}

DeviceResult CVelmorParmSensorType638::BuildWriteRequest16() {
  try {
    return CVelmorParm<CParmSensorType638>::BuildWriteRequest16();
  } catch (const CDatabaseException& e) {
    // The sensor file can have gone since it was chosen, or name more segments than it
    // holds. The write runs in the device object's poll, which must not be left by an
    // exception: the user is told once, and the write ends here, before its range limits.
    e.ReportError();
    return kIncompleteData;
  }
}

CVelmorParmPvOutputCurrent::CVelmorParmPvOutputCurrent(CDevObj* owner, CCommObj* link,
                                                       uint16_t languageCode, double initial)
    : CVelmorParm<CParmPvOutputCurrent>(owner, link, languageCode) {
  InitMeasured(initial);
}

CVelmorParmInputGain::CVelmorParmInputGain(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                                           int16_t initial)
    : CVelmorParm<CParmInputGain>(owner, link, languageCode) {
  InitChoice(initial, kUnknownMarker);
}
