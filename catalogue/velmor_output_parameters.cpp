// Velmor output range, output current, calibration values and Clear Output.

#include "catalogue/velmor_output_parameters.h"

#include "catalogue/identity_parameters.h"
#include "core/comm_obj.h"
#include "core/host.h"
#include "framework/archive/archive.h"
#include "platform/clock.h"

using namespace parm_result;

namespace {

// Calibration values are built with limits from -kLimit to kLimit, so a count or single within
// ±1e16 lies in their range.
constexpr double kLimit = 1e16;
constexpr uint8_t kRangeFunction = 17;
constexpr uint8_t kCalibrationFunction = 21;
// Length passed for a two-value write: the first value takes bytes 3 to 6 and the second bytes 7
// to 10.
constexpr uint8_t kPairLength = 12;
// Where a calibration pair's write puts its first and its second value, and the pairs'
// addresses.
constexpr int kPairFirstAt = 3;
constexpr int kPairSecondAt = 7;
constexpr uint8_t kInputPairAddress = 12;
constexpr uint8_t kOutputPairAddress = 0;

// id, name, image, address, partner, first, lower, upper, lower from, upper from
constexpr PercentRangeSpec kOverRange{634, 36179, 256, 8, 635, false, 100.0, 0.0, 0, 636};
constexpr PercentRangeSpec kUnderRange{635, 36180, 260, 8, 634, true, 0.0, 0.0, 637, 0};
// The failsafe pair has fixed limits: high from 100 to 118.75, low from -2.5 to 0. Both use
// address 16, and each names the other as its partner.
constexpr PercentRangeSpec kFailsafeHigh{636, 36181, 264, 16, 637, false, 100.0, 118.75, 0, 0};
constexpr PercentRangeSpec kFailsafeLow{637, 36182, 268, 16, 636, true, -2.5, 0.0, 0, 0};

}  // namespace

// ---- Percent family ----------------------------------------------------------------------

CParmPercentRange::CParmPercentRange(const PercentRangeSpec& desc)
    : CUnscaledRefusingNone(desc.id, desc.nameString, desc.lower, desc.upper), m_spec(desc) {}

// An empty string after the suffix is cut reports kNoUnits, so callers can tell a missing units
// text from a loaded one.
DeviceResult CParmPercentRange::GetUnitsText(std::string& out) {
  out = Host().LoadString(kPercentString);
  StripUnitsSuffix(out);
  return out.empty() ? kNoUnits : kDone;
}

// The device holds a fraction of span: 1.05 decodes to 105 percent, and EncodeNumber turns 105
// back into 1.05.
DeviceResult CParmPercentRange::DecodeNumber(const uint8_t* source, double& out) {
  out = wire::GetSingle(source) * 100.0;
  return kDone;
}

DeviceResult CParmPercentRange::EncodeNumber(double value, uint8_t* destination) {
  wire::PutSingle(value * 0.01, destination);
  return kDone;
}

// A nonzero upperFrom makes the limit follow that parameter's current number, so Over Range's top
// moves with Failsafe Range High; zero uses the fixed spec value.
double CParmPercentRange::GetUpperLimit() {
  return m_spec.upperFrom != 0 ? PartnerNumberOrNone(m_spec.upperFrom) : m_spec.upper;
}

double CParmPercentRange::GetLowerLimit() {
  return m_spec.lowerFrom != 0 ? PartnerNumberOrNone(m_spec.lowerFrom) : m_spec.lower;
}

// Only the two failsafe ids are checked: Failsafe High below Over Range, or Failsafe Low above
// Under Range, is refused. With Over Range at 105, a pending Failsafe High of 102 gives
// kValueRefused. When the output range number cannot be had, nothing is refused.
DeviceResult CParmPercentRange::CheckAgainstOutputRange() {
  double range = 0.0;
  if (m_id == group_id::kFailsafeRangeHigh) {
    if (PartnerNumber(FindParameter(group_id::kOverRange), range) == kDone && m_pendingNumber < range) {
      return kValueRefused;
    }
  } else if (m_id == group_id::kFailsafeRangeLow) {
    if (PartnerNumber(FindParameter(group_id::kUnderRange), range) == kDone && m_pendingNumber > range) {
      return kValueRefused;
    }
  }
  return kDone;
}

DeviceResult CParmPercentRange::Commit() {
  // The refusal is kept in m_writeState while Commit reports kDone, so the caller sees it in the
  // write outcome and nothing is committed.
  if (DeviceResult refused = CheckAgainstOutputRange()) {
    m_writeState = refused;
    return kDone;
  }
  return CParmNumberGroup::Commit();
}

DeviceResult CParmPercentRange::BuildWriteRequest1() {
  // The same check guards the device write and returns its refusal before any frame is built.
  if (DeviceResult refused = CheckAgainstOutputRange()) return refused;
  CParameter* partner = FindParameter(m_spec.partnerId);
  double other = 0.0;
  // The device takes both ends in one frame, so the partner's number is needed; without it,
  // nothing is built.
  if (DeviceResult r = PartnerNumber(partner, other)) return r;
  BuildChecksumFrame(m_request, kRangeFunction, kPairLength, m_spec.address);
  uint8_t* firstSlot = &m_request[3];
  uint8_t* secondSlot = &m_request[7];
  // `first` picks the slot for the pending value, and the partner fills the other slot with its
  // own encoder, which uses the same percent scaling. Under Range goes to bytes 3 to 6 and Over
  // Range to bytes 7 to 10.
  EncodeNumber(m_pendingNumber, m_spec.first ? firstSlot : secondSlot);
  partner->EncodeNumber(other, m_spec.first ? secondSlot : firstSlot);
  SealChecksumFrame(m_request);
  return kDone;
}

DeviceResult CParmPercentRange::ParseWriteReply1() { return FinishNumberReply(0); }

// The image holds four bytes at imageByte, decoded through DecodeNumber, so they are scaled to
// percent as well.
DeviceResult CParmPercentRange::DecodeFromUpload() { return DecodeImageNumber(m_spec.imageByte, 4); }

CParmOverRange::CParmOverRange() : CParmPercentRange(kOverRange) {}
CParmUnderRange::CParmUnderRange() : CParmPercentRange(kUnderRange) {}
CParmFailsafeRangeHigh::CParmFailsafeRangeHigh() : CParmPercentRange(kFailsafeHigh) {}
CParmFailsafeRangeLow::CParmFailsafeRangeLow() : CParmPercentRange(kFailsafeLow) {}

// ---- PV Output Current ---------------------------------------------------------------------

CParmPvOutputCurrent::CParmPvOutputCurrent()
    : CUnavailableAfterLoad(group_id::kPvOutputCurrent, kNameString, 0.0, 32.0) {
  m_access = 0;  // set by the model class
  m_listedFlag = false;
}

DeviceResult CParmPvOutputCurrent::GetUnitsText(std::string& out) {
  // The string index is the model's units base plus 99; an empty result reports kNoUnits.
  out = Host().LoadString(m_unitsTextBase + kUnitsIndex);
  return out.empty() ? kNoUnits : kDone;
}

DeviceResult CParmPvOutputCurrent::DecodeNumber(const uint8_t* source, double& out) {
  // Unlike the percent family, the single is taken unscaled, in mA.
  out = wire::GetSingle(source);
  return kDone;
}

DeviceResult CParmPvOutputCurrent::BuildReadRequest1() {
  BuildChecksumFrame(m_request, 12, 5, 12);
  // Byte 3 is set after the frame is started and before sealing, so the checksum covers it.
  m_request[3] = 4;
  SealChecksumFrame(m_request);
  return kDone;
}

DeviceResult CParmPvOutputCurrent::ParseReadReply1() {
  const DeviceResult check = CheckReplyStatus();
  // Replies in local mode or with write protection still carry a reading, so these are taken as
  // valid.
  if (check == kDone || check == kLocalMode || check == kWriteProtected) {
    // The value starts at reply byte 2, and byte 0 carries the device status bits.
    DecodeNumber(&m_reply[2], m_number);
    SetDeviceStatusBits(m_reply[0]);
    m_status = PARM_VALID;
    return DeliverToReader(kDone);
  }
  // Any other status clears the reading and tells watchers. The failure is both delivered to a
  // waiting reader and returned.
  m_number = PARM_NO_VALUE;
  m_status = PARM_UNKNOWN;
  NotifyChanged();
  DeliverToReader(check);
  return check;
}

DeviceResult CParmPvOutputCurrent::DecodeFromUpload() {
  // Each call advances at most one phase and is made repeatedly; an unavailable parameter never
  // polls.
  if (m_status == PARM_UNAVAILABLE) return kDone;
  switch (m_uploadPhase) {
    case 0:
      // Phase 0 waits until the link's database is loaded, then marks the value unknown before
      // polling starts.
      if (m_link == nullptr || !m_link->IsDatabaseLoaded()) return kDone;
      NotifyChanged();
      m_number = PARM_NO_VALUE;
      m_status = PARM_UNKNOWN;
      m_uploadPhase = 1;
      return kDone;
    case 1:
      // Phase 1 idles while the period is zero.
      if (m_period != 0) m_uploadPhase = 2;
      return kDone;
    case 2: {
      // When the period drops to zero while monitoring, the value is cleared, the last read tick
      // is reset and the phase goes back to waiting.
      if (m_period == 0) {
        m_number = PARM_NO_VALUE;
        m_status = PARM_UNKNOWN;
        NotifyChanged();
        m_lastReadTick = 0;
        m_uploadPhase = 1;
        return kDone;
      }
      const uint32_t now = NowTick();
      double ignored = 0.0;
      // The phase moves on only when the read actually starts (kStarted); otherwise the next call
      // retries with the tick unchanged. With period 1000, last tick 5000 and now 6200, 1200
      // exceeds 1000, so a read starts.
      if (TicksSince(m_lastReadTick, now) > m_period && GetNumberEx(ignored, 4) == kStarted) {
        m_lastReadTick = now;
        m_uploadPhase = 3;
      }
      return kDone;
    }
    case 3: {
      const ParmOpState state = GetReadState(1);
      // Idle: the read is over and its end was already taken (the device object takes the
      // end of a read it started itself on the same parameter).
      if (state == PARM_OP_DONE || state == PARM_OP_IDLE || state > 99) m_uploadPhase = 2;
      // Any other state means the read is still running, so phase 3 repeats.
      return kDone;
    }
    default:
      // An unknown phase restarts at 1, not 0, so the database check is not repeated.
      m_uploadPhase = 1;
      return kDone;
  }
}

// ---- Calibration values -----------------------------------------------------------------------

CParmCalibrationValue::CParmCalibrationValue(uint16_t id, uint16_t nameString, unsigned imageByte,
                                             bool counts)
    : CUnscaled(id, nameString, -kLimit, kLimit), m_imageByte(imageByte), m_counts(counts) {
  // Text kind with an edit length of 4. The value itself stays in m_number, and the text starts as
  // kUnknownValueText.
  m_kind = PARM_TEXT;
  m_maxTextLength = 4;
  m_listedFlag = false;
  m_valueText = kUnknownValueText;
}

// The qualified call runs this class's PushToLink directly, so a valid value text is left in the
// link's cache as the object goes.
CParmCalibrationValue::~CParmCalibrationValue() { CParmCalibrationValue::PushToLink(); }

DeviceResult CParmCalibrationValue::DecodeNumber(const uint8_t* source, double& out) {
  // m_counts chooses the count encoding (C0, C100) over the single (input calibration A, B).
  out = m_counts ? wire::GetCount(source) : wire::GetSingle(source);
  return kDone;
}

DeviceResult CParmCalibrationValue::EncodeNumber(double value, uint8_t* destination) {
  if (m_counts) {
    wire::PutCount(value, destination);
  } else {
    wire::PutSingle(value, destination);
  }
  return kDone;
}

DeviceResult CParmCalibrationValue::FormatValueText(std::string& out) {
  return CParameter::FormatValueText(out);
}

DeviceResult CParmCalibrationValue::PushToLink() {
  // Only a linked value with its valid bit set is cached; the status and id are passed along with
  // the text.
  if (m_link != nullptr && (m_status & PARM_VALID)) {
    m_link->SetCachedText(m_valueText, static_cast<short>(m_status), m_id);
  }
  return kDone;
}

DeviceResult CParmCalibrationValue::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  const auto at = static_cast<unsigned short>(m_imageByte);
  // All four bytes at m_imageByte must be present; otherwise the text goes back to unknown.
  // Watchers are told in both cases.
  if (m_link->TestDatabaseBits(at, 4)) {
    DecodeNumber(m_link->GetDatabaseByte(at), m_number);
    m_status = PARM_VALID;
  } else {
    m_valueText = kUnknownValueText;
    m_status = PARM_UNKNOWN;
  }
  NotifyChanged();
  return kDone;
}

DeviceResult CParmCalibrationValue::BuildPairWrite(uint16_t partnerId, bool pendingFirst,
                                                   uint8_t address) {
  // The partner's number is fetched first, then the pending number. Either failure returns before
  // the frame is started, so nothing is sent.
  double partnerNumber = 0.0;
  CParameter* partner = FindParameter(partnerId);
  if (DeviceResult r = PartnerNumber(partner, partnerNumber)) return r;
  double pendingNumber = 0.0;
  if (DeviceResult r = PendingNumberToSend(pendingNumber)) return r;
  BuildChecksumFrame(m_request, kCalibrationFunction, kPairLength, address);
  // With pendingFirst, the pending value takes bytes 3 to 6; otherwise it takes 7 to 10. Each
  // value is encoded by its own object. A write of B (pendingFirst false) puts A's number at byte
  // 3 and the pending B at byte 7, the same layout as a write of A.
  EncodeNumber(pendingNumber, &m_request[pendingFirst ? kPairFirstAt : kPairSecondAt]);
  partner->EncodeNumber(partnerNumber, &m_request[pendingFirst ? kPairSecondAt : kPairFirstAt]);
  SealChecksumFrame(m_request);
  return kDone;
}

CParmInputCalibrationA::CParmInputCalibrationA()
    : CParmCalibrationValue(group_id::kInputCalibrationA, kNameString, 280, false) {
  // Only A is marked writable here.
  m_access = PARM_WRITABLE;
  // Both input calibration values take their units from Engineering Units PV1.
  m_unitsParameterId = group_id::kEngUnitsPv1;
}

DeviceResult CParmInputCalibrationA::BuildWriteRequest1() {
  return BuildPairWrite(group_id::kInputCalibrationB, true, kInputPairAddress);
}

DeviceResult CParmInputCalibrationA::ParseWriteReply1() { return FinishNumberReply(0); }

CParmInputCalibrationB::CParmInputCalibrationB()
    : CParmCalibrationValue(group_id::kInputCalibrationB, kNameString, 284, false) {
  m_unitsParameterId = group_id::kEngUnitsPv1;
}

DeviceResult CParmInputCalibrationB::BuildWriteRequest1() {
  return BuildPairWrite(group_id::kInputCalibrationA, false, kInputPairAddress);
}

DeviceResult CParmInputCalibrationB::ParseWriteReply1() { return FinishNumberReply(0); }

CParmOutputCalibration::CParmOutputCalibration(uint16_t id, uint16_t nameString, unsigned imageByte,
                                               double reference)
    : CParmCalibrationValue(id, nameString, imageByte, true), m_reference(reference) {}

DeviceResult CParmOutputCalibration::ToInternal(double display, double& internal) {
  // For C0 (reference 4.0) with 4.05 measured and a current count of 16000: (4.0 - 4.05) × 4098.36
  // ≈ -204.9, giving 15795.1. The status follows the result's validity, so a count that is not a
  // number leaves the value unknown.
  double counts = (m_reference - display) * kCountsPerMilliampere + m_number;
  m_status = IsValidNumber(counts) ? PARM_VALID : PARM_UNKNOWN;
  internal = counts;
  return kDone;
}

DeviceResult CParmOutputCalibration::ParseValueText(const std::string& text) {
  // Only the trimmed text is kept; m_number and the counts are left as they were.
  m_pendingText = text;
  TrimTrailingWhiteSpace(m_pendingText);
  return kDone;
}

CParmOutputCalibrationC0::CParmOutputCalibrationC0()
    : CParmOutputCalibration(group_id::kOutputCalibrationC0, kNameString, 272, 4.0) {}

CParmOutputCalibrationC100::CParmOutputCalibrationC100()
    : CParmOutputCalibration(group_id::kOutputCalibrationC100, kNameString, 276, 20.0) {}

DeviceResult CParmOutputCalibrationC100::BuildWriteRequest1() {
  // C100 carries both counts: C0's number at byte 3 and the pending C100 at byte 7, sent to
  // address 0.
  return BuildPairWrite(group_id::kOutputCalibrationC0, false, kOutputPairAddress);
}

DeviceResult CParmOutputCalibrationC100::ParseWriteReply1() { return FinishNumberReply(0); }

// ---- Clear Output (Velmor) --------------------------------------------------------------------

CParmClearOutput680::CParmClearOutput680() {
  m_id = 81;
  m_kind = PARM_COMMAND;
  m_name = Host().LoadString(kNameString);
  m_listedFlag = false;
}

DeviceResult CParmClearOutput680::BuildWriteRequest1() {
  // A command frame with no values, only its header and checksum.
  BuildChecksumFrame(m_request, 24, 4, 14);
  SealChecksumFrame(m_request);
  return kDone;
}

DeviceResult CParmClearOutput680::ParseWriteReply1() {
  const DeviceResult check = CheckReplyStatus();
  // Status bits are taken only on success; any other result is returned unchanged.
  if (check == kDone) SetDeviceStatusBits(m_reply[0]);
  return check;
}

