#pragma once
// The flow detector and the second measuring range: Number of Dummies (470) and Detector
// Diameter Size (471), which with Sensor Type fix the Upper Range Limit and are written in
// one register group with the sensor type and the excitation current; Span 2, PV1 (472)
// and URV 2, PV1 (473), the second range of the dual-range functions.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/parameter_groups_support.h"
#include "models/magflow/magflow_support.h"

// The detector register group (sub-address 0x25) as the sensor type, the dummies, the
// diameter and the excitation current write it. Byte 8 carries the dummies as shown; dummies
// that cannot be read, or any dummies when `withDummies` is false (the Holvin's writes of the
// sensor, the diameter and the current), go out as the device holds them (HeldDummiesBits);
// when that is not known either, the request is not built (111).
DeviceResult BuildDetectorGroupRequest(CParameter& self, const GroupOwnValue& own, ParmFrame& request,
                                       bool withDummies);
// The dummies' bits of byte 8 as the meter holds them: the count Number of Dummies
// (`dummies`, may be nullptr) last had while hidden, else the high nibble of the image byte
// the writer's device object holds of its meter; false when neither is known.
bool HeldDummiesBits(const CParameter& self, CParameter* dummies, uint8_t& out);

// A detector choice (Number of Dummies, Detector Diameter Size): decoded from its image
// byte, written in the detector register group, whose reply brings the new Upper Range
// Limit; a change recomputes the Upper Range Limit (and, for the dummies, the Sensor Type).
class CMagflowDetectorChoice : public CParmChoiceGroup {
 public:
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  void NotifyChanged() override;
  DeviceResult DecodeFromUpload() override;

 protected:
  CMagflowDetectorChoice(uint16_t id, uint16_t nameString, uint16_t textBase, std::initializer_list<int16_t> values,
                         unsigned imageByte, int16_t unknown, bool notifiesSensorType);

  unsigned m_imageByte;
  int16_t m_unknown;
  bool m_notifiesSensorType;
  bool m_withDummies = true;
};

class CParmNumberOfDummies : public CMagflowDetectorChoice {
 public:
  CParmNumberOfDummies();

  // Above 0x9F the unknown value 10, else the high nibble.
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  // 0-9 in the high nibble, anything else 0x00.
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // Mode 1 only: the count of dummies as a number.
  DeviceResult GetNumberEx(double& out, uint16_t mode) override;
  // Available only while Sensor Type reads "QCX".
  DeviceResult Recalc() override;
  // While hidden (another sensor than "QCX"), the count the object last had, decoded at the
  // upload or written since: what the meter holds. False while shown, or when that count is
  // not known.
  bool LastHiddenChoice(int16_t& out) const;

  static constexpr uint16_t kNameString = 34281;
  static constexpr uint16_t kTextBase = 34282;
  static constexpr int16_t kUnknownChoice = 10;
  static constexpr unsigned kImageByte = 59;
  // The dummies' bits of the image byte and of the detector request's byte 8.
  static constexpr uint8_t kImageMask = 0xF0;
};

// Detector Diameter Size: the choice is the device code; its number is the nominal
// diameter in mm. Each model admits its own part of the size list.
class CParmDetectorDiameterSize : public CMagflowDetectorChoice {
 public:
  CParmDetectorDiameterSize();

  // "mm".
  DeviceResult GetUnitsText(std::string& out) override;
  // Codes within the model's decoding range as they are, any other the unknown value 38.
  DeviceResult DecodeChoice(uint8_t byte, int16_t& out) override;
  // Codes within the model's decoding range as they are, any other 0x00.
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override;
  // The nominal diameter in mm (modes the model serves; 229 for others and for a size the
  // model does not admit, with the no-value number).
  DeviceResult GetNumberEx(double& out, uint16_t mode) override;

  // Nominal diameter of a size code, or a negative number for no size.
  static double NominalDiameter(int16_t code);

  static constexpr uint16_t kNameString = 34292;
  static constexpr uint16_t kTextBase = 34293;
  static constexpr uint16_t kMillimetreText = 32715;
  static constexpr int16_t kUnknownChoice = 38;
  static constexpr unsigned kImageByte = 60;
  static constexpr int kSizeCount = 38;

 protected:
  // The admitted sizes first..last, the codes that decode (first..decodeLast), the modes
  // GetNumberEx serves, the no-value number, and how the write treats the dummies.
  void SetModelSizes(int16_t first, int16_t last, int16_t decodeLast, bool servesRawMode,
                     double noNumber, bool withDummies);

  int16_t m_decodeFirst = 0;
  int16_t m_decodeLast = 0;
  bool m_servesRawMode = true;
  double m_noNumber = PARM_NO_VALUE;
};

// A value of the second range (Span 2, URV 2): a 3-byte device number shown through
// Engineering Units PV1, limited either way to a factor times the Upper Range Limit.
class CMagflowSecondRangeValue : public CParmNumberGroup {
 public:
  DeviceResult DecodeNumber(const uint8_t* source, double& out) override;
  // Factor x the Upper Range Limit (display units); the no-limit value when it cannot be
  // read, no number when it has none.
  double GetUpperLimit() override;
  double GetLowerLimit() override;

 protected:
  CMagflowSecondRangeValue(uint16_t id, uint16_t nameString, double limitFactor);

  double m_limitFactor;
  double m_noLimit = PARM_NO_VALUE;
};

// Span 2, PV1: URV 2 minus the Lower Range Value in display units, while a dual range is on.
class CParmSpan2Pv1 : public CMagflowSecondRangeValue {
 public:
  CParmSpan2Pv1();

  // The number unchanged.
  DeviceResult ToDisplay(double internal, double& display) override;
  DeviceResult Recalc() override;
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 34331;
};

// URV 2, PV1: the second range's upper value, held like the Upper Range Value as a
// fraction of the Upper Range Limit; the device keeps the second span.
class CParmUrv2Pv1 : public CDeviceNumberWire<CMagflowSecondRangeValue> {
 public:
  CParmUrv2Pv1();

  // Through the raw Upper Range Limit and Engineering Units PV1; 112 when either is
  // missing or unreadable, or a number is missing.
  DeviceResult ToInternal(double display, double& internal) override;
  DeviceResult ToDisplay(double internal, double& display) override;
  // Available while a dual-range function is selected.
  DeviceResult Recalc() override;
  DeviceResult BuildWriteRequest1() override;
  DeviceResult ParseWriteReply1() override;
  // Span 2, PV1 recomputes.
  void NotifyChanged() override;
  // LRV (image bytes 9-11) plus the second span (61-63).
  DeviceResult DecodeFromUpload() override;

  static constexpr uint16_t kNameString = 34332;

 protected:
  // Byte 5 of the write carries the units index in volume mode (false: always 0x01).
  bool m_unitsInGroup = true;
};

// The Fenwa, Garrox and Holvin classes.
KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmNumberOfDummies, CParmNumberOfDummies)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmNumberOfDummies, CFenwaParmNumberOfDummies)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmNumberOfDummies, CGarroxParmNumberOfDummies)

KIV_MAGFLOW_CHOICE_MODEL(CFenwaParmDetectorDiameterSize, CParmDetectorDiameterSize,
                         SetModelSizes(0, 16, 17, true, 1e38, true))
KIV_MAGFLOW_CHOICE_MODEL(CGarroxParmDetectorDiameterSize, CParmDetectorDiameterSize,
                         SetModelSizes(0, 37, 37, false, PARM_NO_VALUE, true))
KIV_MAGFLOW_CHOICE_MODEL(CHolvinParmDetectorDiameterSize, CParmDetectorDiameterSize,
                         SetModelSizes(5, 12, 12, true, PARM_NO_VALUE, false), m_pendingChoice = 5)

KIV_MAGFLOW_NUMBER_MODEL(CFenwaParmSpan2Pv1, CParmSpan2Pv1, m_limitFactor = 12.0, m_noLimit = 1e38)
KIV_MAGFLOW_SAME_MODEL(CGarroxParmSpan2Pv1, CFenwaParmSpan2Pv1)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmSpan2Pv1, CGarroxParmSpan2Pv1)

KIV_MAGFLOW_NUMBER_MODEL(CFenwaParmUrv2Pv1, CParmUrv2Pv1, m_limitFactor = 12.0, m_noLimit = PARM_NO_VALUE)
KIV_MAGFLOW_MODEL_WITH(CGarroxParmUrv2Pv1, CFenwaParmUrv2Pv1, m_unitsInGroup = false)
KIV_MAGFLOW_SAME_MODEL(CHolvinParmUrv2Pv1, CGarroxParmUrv2Pv1)
