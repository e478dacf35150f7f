#pragma once
// Shared pieces of the temperature, selection, calibration-command, flow-algorithm and
// design-value parameter classes: the two number formats these devices put on the wire
// (the 4-byte IEEE single of the Velmor model and the 3-byte device number of the Tessel
// models), the additive-checksum frame of the Velmor model, and two intermediate bases
// that carry what every choice parameter and every plain numeric parameter of these groups
// does the same way.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "catalogue/listed_choice.h"
#include "catalogue/reply_commit.h"
#include "core/parameter.h"

class CCommObj;

// Parameter ids these groups use, besides those of catalogue_id.
namespace group_id {
constexpr uint16_t kLrv = 1;
constexpr uint16_t kSpan = 5;
constexpr uint16_t kUrv = 9;
constexpr uint16_t kFailsafeLumacMode = 23;
constexpr uint16_t kTesselMode = 25;
constexpr uint16_t kUpperRangeLimit = 26;
constexpr uint16_t kLowerRangeLimit = 30;
constexpr uint16_t kPvInput = 39;
constexpr uint16_t kSv = 43;
constexpr uint16_t kPvType = 50;
constexpr uint16_t kEngUnitsPv1 = 51;
constexpr uint16_t kColdJunctionSelection = 95;
constexpr uint16_t kTcFaultDetect = 96;
constexpr uint16_t kOutput = 97;
constexpr uint16_t kLineFilter = 98;
constexpr uint16_t kHighPv = 99;
constexpr uint16_t kLowPv = 100;
constexpr uint16_t kCommunicationMode = 101;
constexpr uint16_t kExternalColdJunction = 102;
constexpr uint16_t kAlgorithmType = 103;
constexpr uint16_t kSubtype = 104;
constexpr uint16_t kCompensationMode = 105;
constexpr uint16_t kDiffPressureFailsafe = 106;
constexpr uint16_t kAbsPressureFailsafe = 107;
constexpr uint16_t kProcessTempFailsafe = 108;
constexpr uint16_t kReynoldsFailsafe = 109;
constexpr uint16_t kDesignPressure = 110;
constexpr uint16_t kDesignTemperature = 111;
constexpr uint16_t kDesignDensity = 112;
constexpr uint16_t kKuserFactor = 113;
constexpr uint16_t kSvUnits = 114;
constexpr uint16_t kAnalogOutputSelection = 116;
constexpr uint16_t kDensityUnits = 130;
constexpr uint16_t kDesignPressureUnits = 132;
constexpr uint16_t kDesignTemperatureUnits = 133;
constexpr uint16_t kUnitsMode = 135;
constexpr uint16_t kElvixType = 469;
constexpr uint16_t kTamrelType = 633;
constexpr uint16_t kOverRange = 634;
constexpr uint16_t kUnderRange = 635;
constexpr uint16_t kFailsafeRangeHigh = 636;
constexpr uint16_t kFailsafeRangeLow = 637;
constexpr uint16_t kSensorType638 = 638;
constexpr uint16_t kPvOutputCurrent = 639;
constexpr uint16_t kOutputCalibrationC0 = 640;
constexpr uint16_t kOutputCalibrationC100 = 641;
constexpr uint16_t kInputCalibrationA = 642;
constexpr uint16_t kInputCalibrationB = 643;
constexpr uint16_t kInputGain = 644;
constexpr uint16_t kSegmentLimit1 = 645;
constexpr uint16_t kSegment1A = 652;
constexpr uint16_t kSegment6A = 672;
constexpr uint16_t kReversePolynomialA = 676;
constexpr uint16_t kVelmorType = 681;
constexpr uint16_t kVelmorSensorConfiguration = 682;
constexpr uint16_t kTempOfTerminal = 701;
constexpr uint16_t kMeasuredTemperature = 702;
constexpr uint16_t kCjtError = 703;
constexpr uint16_t kCalibrationDate = 704;
}  // namespace group_id

namespace wire {
// IEEE 754 single precision, most significant byte first.
void PutSingle(double x, uint8_t* out);
double GetSingle(const uint8_t* in);
// The device's 3-byte floating number: bits 8-15, 16-23 and 24-31 of the device float word.
void PutDeviceNumber(double x, uint8_t* out);
double GetDeviceNumber(const uint8_t* in);
// Signed 32-bit count (two's complement), most significant byte first; x is truncated
// toward zero.
void PutCount(double x, uint8_t* out);
double GetCount(const uint8_t* in);
}  // namespace wire

// A number carried on the wire and in the image in one of the formats above: Get decodes
// it, Put encodes it.
template <class Base, double (*Get)(const uint8_t*), void (*Put)(double, uint8_t*)>
class CWireNumber : public Base {
 public:
  using Base::Base;
  DeviceResult DecodeNumber(const uint8_t* source, double& out) override {
    out = Get(source);
    return parm_result::kDone;
  }
  DeviceResult EncodeNumber(double value, uint8_t* destination) override {
    Put(value, destination);
    return parm_result::kDone;
  }
};

// A number carried as a 4-byte IEEE single.
template <class Base>
using CSingleWire = CWireNumber<Base, wire::GetSingle, wire::PutSingle>;

// A number carried as the device's 3-byte number.
template <class Base>
using CDeviceNumberWire = CWireNumber<Base, wire::GetDeviceNumber, wire::PutDeviceNumber>;

// A parameter takes its value from the database image only while it is unread and the
// link has finished loading the image.
bool ImageReady(uint16_t status, const CCommObj* link);

// The owner's parameter with this id, or nullptr (no owner, or no such id).
CParameter* OwnerParameter(const CParameter& self, uint16_t id);

// A partner's raw number (GetNumberEx mode 3, the pending one while it is written) into
// out: 0, 231 when the partner is missing, 111 when it does not answer or holds no number.
DeviceResult PartnerNumber(CParameter* partner, double& out);

// The code a parameter gives its choice (0 when it has no encoding of its own).
uint8_t CodeOf(CParameter* parameter, int16_t choice);

// A fixed units text: string `stringId`, cut before "["; 234 (out empty) when the string
// is empty.
DeviceResult LoadUnitsText(unsigned stringId, std::string& out);

// A read reply's status that still carries the value: the device answered, perhaps in
// local mode or write protected.
bool IsAcceptedReadStatus(DeviceResult result);

// A parameter with a fixed list of choice values whose texts are strings base + value
// (when the base is not 0). Formatting and parsing go through those texts; a choice is
// valid between the first and the last listed value.
class CParmChoiceGroup : public CListedChoice<CReplyCommit<CParameter>> {
 protected:
  CParmChoiceGroup(uint16_t id, uint16_t nameString, uint16_t textBase,
                   std::initializer_list<int16_t> values, int16_t pending);
  // While unread and the image is loaded: the choice from image byte `at` through
  // DecodeChoice (status unknown for the unknown value), or the unknown value when the
  // byte is absent. Reports the change when `notify` is set. Answers 0.
  DeviceResult DecodeImageByte(unsigned at, int16_t unknown, bool notify = true);
  // The reply of a one-frame write: status check, then the pending choice becomes the
  // choice, Gross Status from reply byte `statusAt`, valid.
  DeviceResult FinishChoiceReply(int statusAt) { return CommitChoiceReply(statusAt); }
  // The choice of the owner's parameter `id` (GetChoiceEx `mode`) into out: 0, 231 when
  // the parameter is missing, else `failure`.
  DeviceResult ReadPartner(uint16_t id, uint16_t mode, int16_t& out, DeviceResult failure) const;
};

// A numeric parameter with a lower and an upper limit, edit limit 12 unless a class says
// otherwise. Texts pass through ToDisplay/ToInternal and the number formats of CParameter.
class CParmNumberGroup : public CReplyCommit<CParameter> {
 public:
  DeviceResult GetMaxTextLength(uint16_t& length) override;
  // [lower, upper], count 2.
  int GetLimits(std::vector<double>& out) override;
  // ToDisplay, then FormatNumber; "?????" when the conversion answers above 99.
  DeviceResult FormatValueText(std::string& out) override;
  // 104 for a text that is not a number, else ToInternal of it into the pending number.
  DeviceResult ParseValueText(const std::string& text) override;
  // False when a limit lies above 1e38, else lower <= x <= upper.
  bool IsValidNumber(double& value) override;
  bool IsValidText(std::string& text) override;
  // Pending number becomes the number, write state 0, valid, change reported.
  DeviceResult Commit() override;

  virtual double GetUpperLimit();
  virtual double GetLowerLimit();

 protected:
  CParmNumberGroup(uint16_t id, uint16_t nameString, double lower, double upper);
  // The reply of a one-frame write: status check, then the pending number becomes the
  // number, Gross Status from reply byte `statusAt`, valid.
  DeviceResult FinishNumberReply(int statusAt) { return CommitNumberReply(statusAt); }
  // While unread and the image is loaded: DecodeNumber of `count` image bytes from `at`;
  // valid below 1e38, else (or when absent) no value and unknown; change reported.
  DeviceResult DecodeImageNumber(unsigned at, unsigned count);
  // The number of the owner's parameter `id` (GetNumberEx `mode`): 0, 231 missing, else
  // `failure`.
  DeviceResult ReadPartnerNumber(uint16_t id, uint16_t mode, double& out,
                                 DeviceResult failure) const;
  // Hands a finished read to the waiting asynchronous reader: a number target gets the
  // display value, a text target the value text ("?????" after a failure), none nothing;
  // any other target kind answers 228. Otherwise answers `result`.
  DeviceResult DeliverToReader(DeviceResult result);
  // The owner's parameter's number in mode 1, or the no-value number.
  double PartnerNumberOrNone(uint16_t id) const;

  double m_lowerLimit;
  double m_upperLimit;
  uint16_t m_maxTextLength = 12;
};

// The Velmor model's frame: function, total length, address, data, then the low 8 bits of
// the sum of all preceding bytes.
void BuildChecksumFrame(ParmFrame& frame, uint8_t function, uint8_t length, uint8_t address);
// Writes the checksum of a frame whose data is in place.
void SealChecksumFrame(ParmFrame& frame);
// Fills a request frame with the given bytes, the rest zero.
void FillFrame(ParmFrame& frame, std::initializer_list<uint8_t> bytes);
void FillFrame(ParmFrame& frame, const uint8_t* bytes, size_t count);
// The box request of the block read b0 b1 as the upload of device kind `kind` sends it
// ([00][03][reply length][b0][b1]): 0, or 228 when that upload has no such read.
DeviceResult FillUploadRead(ParmFrame& frame, int kind, uint8_t b0, uint8_t b1);

// Builds the requests of a write's send steps `step`, step + 2, ... up to lastSendStep with
// the writer's own builders (CParameter::BuildWriteStep), sending nothing. A write of many
// requests runs this before its first request changes the device, so that a request it
// could not build stops it while the device is still as it was, rather than after the
// requests before it were written. Answers 0 when every request is built or left out (a
// builder answering one of `leftOut`), else the first other answer; `step` and `request`
// are as they were either way.
DeviceResult BuildEveryRequest(CParameter& writer, uint16_t& step, ParmFrame& request, uint16_t lastSendStep,
                               std::initializer_list<DeviceResult> leftOut);
// The same with `checking` raised while the builders run. A builder that does more than fill
// the request frame (stores a value it chose into another parameter, remembers what it sent,
// counts repeats) leaves that out while `checking` is raised, so that a check which then
// refuses the write leaves every parameter, and the writer, as they were.
DeviceResult BuildEveryRequest(CParameter& writer, uint16_t& step, ParmFrame& request, uint16_t lastSendStep,
                               std::initializer_list<DeviceResult> leftOut, bool& checking);
// Whether the send step `step` of a write goes out on this tick, as the send steps decide:
// the link free, or held (by the write itself) past the write's first step.
bool SendStepGoesOut(CCommObj* link, uint16_t step);
// The number text of a Velmor read-out: printf with `format`, `suffix` appended to a plain
// integer, the exponent without "+" and leading zeros, the language's decimal separator.
std::string FormatShortNumber(const CParameter& parameter, double x, const char* format,
                              const char* suffix);
