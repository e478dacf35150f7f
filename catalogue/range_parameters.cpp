// Range and range-limit parameters: conversions between the device's fractions of the URL
// and display units, image decoders, limits, and the LRV, URV and URL write requests.

#include "catalogue/range_parameters.h"

#include <cstring>

#include "catalogue/number_entry.h"
#include "catalogue/parameter_groups_support.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host.h"

using namespace parm_result;

namespace {

// Everything that differs between the PVs of a family.
struct PvRange {
  uint16_t lrv, span, urv, url, lrl, units;
  unsigned lrvImage;   // three bytes of the LRV fraction
  unsigned spanImage;  // three bytes of the span fraction
  unsigned urlImage;   // three bytes of the URL (PV1: when byte 21 says so)
  unsigned lrlImage;   // three bytes of the LRL fraction
  uint8_t lrvSelector;  // PV2-PV4: the sub-address of the LRV write (command 241)
  uint8_t urvSelector;  // PV2-PV4: the sub-address of the URV write
};

constexpr PvRange kPv[4] = {
    {1, 5, 9, 26, 30, 51, 9, 12, 50, 56, 0, 0},
    {2, 6, 10, 27, 31, 52, 227, 236, 245, 212, 5, 9},
    {3, 7, 11, 28, 32, 53, 230, 239, 248, 215, 6, 10},
    {4, 8, 12, 29, 33, 54, 233, 242, 251, 218, 7, 11},
};

constexpr unsigned kNumberLength = 3;
constexpr uint16_t kMaxTextLength = 12;
// Image byte 21 holds the coded PV1 limit in bits 0-3 and 5; all of them set means the
// limit is in bytes 50-52 instead.
constexpr unsigned kImageRangeCode = 21;
constexpr uint8_t kRangeCodeMask = 0x2F;
// A meter (extended device type 100) with a coded limit has a lower range limit of 0.
constexpr short kMeterDeviceType = 100;

// Write requests: [00][length - 2][02][command]...
constexpr uint8_t kPv1LrvWrite[] = {0x00, 0x08, 0x02, 17};
constexpr uint8_t kPv1UrvWrite[] = {0x00, 0x05, 0x02, 33};
constexpr uint8_t kPvnLrvWrite[] = {0x00, 0x09, 0x02, 241};
constexpr uint8_t kPvnUrvWrite[] = {0x00, 0x06, 0x02, 241};
constexpr uint8_t kPv1UrlWrite[] = {0x00, 0x06, 0x02, 241, 67};

// Coded URLs of image byte 21 (code AND 0x2F), in base units.
constexpr double kCodedUrl[] = {400.0,       2768.0672,   13840.3362, 41521.0087,
                                166084.0346, 276806.7244, 83042.0173};

// An upper or lower limit that cannot be computed: it makes every number invalid.
constexpr double kNoLimit = PARM_NO_VALUE;
// ToDisplay answers at or above this leave no display value for the text.
constexpr DeviceResult kFirstConversionFailure = 100;

// Starts the frame of a range write: PV1 with its own command head, PV2-PV4 with the
// shared head and the PV's selector. Answers where the data bytes begin.
template <size_t kPv1Length, size_t kPvnLength>
size_t StartPvWrite(ParmFrame& frame, int pv, const uint8_t (&pv1Head)[kPv1Length],
                    const uint8_t (&pvnHead)[kPvnLength], uint8_t selector) {
  if (pv == 0) {
    FillFrame(frame, pv1Head, kPv1Length);
    return kPv1Length;
  }
  FillFrame(frame, pvnHead, kPvnLength);
  frame[kPvnLength] = selector;
  return kPvnLength + 1;
}

// The display value of a URL multiple, or kNoLimit.
double UrlMultiple(const CParameter& self, int pv, double factor) {
  CParameter* url = OwnerParameter(self, kPv[pv].url);
  double limit = 0.0;
  if (url == nullptr || url->GetNumberEx(limit, 1) != kDone || IsNoNumber(limit)) return kNoLimit;
  return factor * limit;
}

// Whether the units parameter can convert: it answers its choice and can name the unit
// of that choice. The flow units cannot while the Units Mode is unknown (their code means
// nothing without the group; EncodeUnitsCode answers 112), and their conversions then
// answer 0 for every number: a flow range limit typed before the Units Mode was set would
// be taken and kept (and downloaded) as 0. Such a conversion fails here instead, as it
// does when the units parameter does not answer.
bool UnitsCanConvert(CParameter* units) {
  int16_t choice = 0;
  if (units == nullptr || units->GetChoiceEx(choice, 1) != kDone) return false;
  uint8_t unit = 0;
  return units->EncodeUnitsCode(choice, unit) != kDataInaccessible;
}

// Common checks of a conversion: the URL's internal number and a usable units parameter.
DeviceResult ConversionInputs(const CParameter& self, int pv, double& url, CParameter*& units) {
  CParameter* urlParm = OwnerParameter(self, kPv[pv].url);
  units = OwnerParameter(self, kPv[pv].units);
  if (urlParm == nullptr || units == nullptr) return kDataInaccessible;
  if (urlParm->GetNumberEx(url, 3) != kDone) return kDataInaccessible;
  if (!UnitsCanConvert(units)) return kDataInaccessible;
  return kDone;
}

// The URL's conversion through its units parameter.
DeviceResult ConvertUrl(const CParameter& self, int pv, double x, double& out, bool toBase) {
  CParameter* units = OwnerParameter(self, kPv[pv].units);
  if (!UnitsCanConvert(units)) {
    out = PARM_NO_VALUE;
    return kDataInaccessible;
  }
  return ConvertThroughUnits(units, x, out, toBase);
}

// The text rule of every range family: the display value, or "?????".
DeviceResult FormatDisplayText(CParameter& self, double number, std::string& out) {
  double display = PARM_NO_VALUE;
  if (self.ToDisplay(number, display) < kFirstConversionFailure && !IsNoNumber(display)) {
    self.FormatNumber(display, out);
  } else {
    out = kUnknownValueText;
  }
  return kDone;
}

void NotifyAndRecalcRelated(const CParameter& self, uint16_t id) {
  if (CParameter* related = OwnerParameter(self, id)) related->NotifyAndRecalc();
}

}  // namespace

void DecodeImageNumber(CParameter& self, const CCommObj& link, unsigned first, double& number,
                       uint16_t& status) {
  number = PARM_NO_VALUE;
  if (link.TestDatabaseBits(static_cast<unsigned short>(first), kNumberLength)) {
    self.DecodeNumber(link.GetDatabaseByte(static_cast<unsigned short>(first)), number);
  }
  status = IsNoNumber(number) ? PARM_UNKNOWN : PARM_VALID;
}

DeviceResult DecodeThreeByteNumber(const uint8_t* source, double& out) {
  out = wire::GetDeviceNumber(source);
  return kDone;
}

DeviceResult EncodeThreeByteNumber(double x, uint8_t* destination) {
  wire::PutDeviceNumber(x, destination);
  return kDone;
}

DeviceResult UnitsTextOfPv4(CDevObj* owner, std::string& out) {
  out.clear();
  if (owner == nullptr) return kNoUnits;
  CParameter* mode = owner->GetParameter(range_related_id::kUnitsMode);
  int16_t choice = 0;
  if (mode == nullptr || mode->GetChoiceEx(choice, 1) != kDone) return kNoUnits;
  CParameter* source = owner->GetParameter(choice == range_related_id::kCustomUnits
                                               ? range_related_id::kUnitsTag
                                               : kPv[3].units);
  std::string text;
  if (source == nullptr || source->GetValueText(text, 0) != kDone) return kNoUnits;
  CParameter::StripUnitsSuffix(text);
  out = text;
  return kDone;
}

// ---- Shared body of LRV, URV and LRL ---------------------------------------------------------

CParmRangeFraction::CParmRangeFraction(int pv, uint16_t id, double upperFactor, double lowerFactor)
    : m_pv(pv), m_upperFactor(upperFactor), m_lowerFactor(lowerFactor) {
  m_pendingNumber = 0.0;
  m_id = id;
  m_kind = PARM_NUMERIC;
  m_unitsParameterId = kPv[pv].units;
}

DeviceResult CParmRangeFraction::GetMaxTextLength(uint16_t& length) {
  length = kMaxTextLength;
  return kDone;
}

int CParmRangeFraction::GetLimits(std::vector<double>& out) {
  out = {GetLowerLimit(), GetUpperLimit()};
  return 2;
}

DeviceResult CParmRangeFraction::ToInternal(double display, double& internal) {
  internal = PARM_NO_VALUE;
  double url = 0.0;
  CParameter* units = nullptr;
  if (DeviceResult r = ConversionInputs(*this, m_pv, url, units)) return r;
  if (url <= 0.0 || IsNoNumber(display) || IsNoNumber(url)) return kDataInaccessible;
  internal = units->ToBaseUnits(display) / url;
  return kDone;
}

DeviceResult CParmRangeFraction::ToDisplay(double internal, double& display) {
  display = PARM_NO_VALUE;
  double url = 0.0;
  CParameter* units = nullptr;
  if (DeviceResult r = ConversionInputs(*this, m_pv, url, units)) return r;
  if (IsNoNumber(internal) || IsNoNumber(url)) return kDataInaccessible;
  display = units->FromBaseUnits(internal * url);
  return kDone;
}

DeviceResult CParmRangeFraction::Commit() { return CommitPendingNumber(); }

DeviceResult CParmRangeFraction::ParseWriteReply1() { return CommitNumberReply(); }

DeviceResult CParmRangeFraction::FormatValueText(std::string& out) {
  return FormatDisplayText(*this, m_number, out);
}

DeviceResult CParmRangeFraction::ParseValueText(const std::string& text) {
  return ParseNumberEntry(*this, text, m_pendingNumber);
}

bool CParmRangeFraction::IsValidNumber(double& value) {
  const double upper = GetUpperLimit();
  if (upper > kNoNumberThreshold) return false;
  const double lower = GetLowerLimit();
  if (lower > kNoNumberThreshold) return false;
  return lower <= value && value <= upper;
}

bool CParmRangeFraction::IsValidText(std::string& text) { return IsValidNumberEntry(*this, text); }

double CParmRangeFraction::GetUpperLimit() { return UrlMultiple(*this, m_pv, m_upperFactor); }

double CParmRangeFraction::GetLowerLimit() {
  const double upper = UrlMultiple(*this, m_pv, 1.0);
  return IsNoNumber(upper) ? kNoLimit : m_lowerFactor * upper;
}

void CParmRangeFraction::NotifySpan() { NotifyAndRecalcRelated(*this, kPv[m_pv].span); }

// ---- Lower Range Value -------------------------------------------------------------------------

CParmLowerRangeValue::CParmLowerRangeValue() : CParmLowerRangeValue(0) {}

CParmLowerRangeValue::CParmLowerRangeValue(int pv)
    : CParmRangeFraction(pv, kPv[pv].lrv, 2.0, -2.0) {
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(kNameString);
}

DeviceResult CParmLowerRangeValue::BuildWriteRequest1() {
  CParameter* urv = OwnerParameter(*this, kPv[m_pv].urv);
  double upper = 0.0;
  if (DeviceResult r = PartnerNumber(urv, upper)) return r;
  const size_t at =
      StartPvWrite(m_request, m_pv, kPv1LrvWrite, kPvnLrvWrite, kPv[m_pv].lrvSelector);
  EncodeNumber(m_pendingNumber, &m_request[at]);
  // The device keeps LRV and span; the span that keeps the URV in place goes with it.
  urv->EncodeNumber(upper - m_pendingNumber, &m_request[at + kNumberLength]);
  return kDone;
}

void CParmLowerRangeValue::NotifyChanged() {
  CParameter::NotifyChanged();
  NotifySpan();
}

DeviceResult CParmLowerRangeValue::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  DecodeImageNumber(*this, *m_link, kPv[m_pv].lrvImage, m_number, m_status);
  NotifyChanged();
  return kDone;
}

CParmLowerRangeValuePv2::CParmLowerRangeValuePv2() : CParmLowerRangeValue(1) {}
CParmLowerRangeValuePv3::CParmLowerRangeValuePv3() : CParmLowerRangeValue(2) {}
CParmLowerRangeValuePv4::CParmLowerRangeValuePv4() : CParmLowerRangeValue(3) {}
DeviceResult CParmLowerRangeValuePv4::GetUnitsText(std::string& out) {
  return UnitsTextOfPv4(m_owner, out);
}

// ---- Upper Range Value -------------------------------------------------------------------------

CParmUpperRangeValue::CParmUpperRangeValue() : CParmUpperRangeValue(0) {}

CParmUpperRangeValue::CParmUpperRangeValue(int pv)
    : CParmRangeFraction(pv, kPv[pv].urv, 2.0, -2.0) {
  m_access = PARM_READABLE | PARM_WRITABLE;
  m_name = Host().LoadString(kNameString);
}

DeviceResult CParmUpperRangeValue::BuildWriteRequest1() {
  CParameter* lrv = OwnerParameter(*this, kPv[m_pv].lrv);
  double lower = 0.0;
  if (DeviceResult r = PartnerNumber(lrv, lower)) return r;
  const size_t at =
      StartPvWrite(m_request, m_pv, kPv1UrvWrite, kPvnUrvWrite, kPv[m_pv].urvSelector);
  // Only the span goes to the device, so the LRV stays where it is.
  EncodeNumber(m_pendingNumber - lower, &m_request[at]);
  return kDone;
}

void CParmUpperRangeValue::NotifyChanged() {
  CParameter::NotifyChanged();
  NotifySpan();
}

DeviceResult CParmUpperRangeValue::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  const PvRange& pv = kPv[m_pv];
  CParameter* lrv = OwnerParameter(*this, pv.lrv);
  m_number = PARM_NO_VALUE;
  m_status = PARM_UNKNOWN;
  if (lrv != nullptr && m_link->TestDatabaseBits(static_cast<unsigned short>(pv.lrvImage), kNumberLength) &&
      m_link->TestDatabaseBits(static_cast<unsigned short>(pv.spanImage), kNumberLength)) {
    double lower = PARM_NO_VALUE;
    double span = PARM_NO_VALUE;
    lrv->DecodeNumber(m_link->GetDatabaseByte(static_cast<unsigned short>(pv.lrvImage)), lower);
    DecodeNumber(m_link->GetDatabaseByte(static_cast<unsigned short>(pv.spanImage)), span);
    if (!IsNoNumber(lower) && !IsNoNumber(span)) {
      m_number = lower + span;
      m_status = PARM_VALID;
    }
  }
  NotifyChanged();
  return kDone;
}

CParmUpperRangeValuePv2::CParmUpperRangeValuePv2() : CParmUpperRangeValue(1) {}
CParmUpperRangeValuePv3::CParmUpperRangeValuePv3() : CParmUpperRangeValue(2) {}
CParmUpperRangeValuePv4::CParmUpperRangeValuePv4() : CParmUpperRangeValue(3) {}
DeviceResult CParmUpperRangeValuePv4::GetUnitsText(std::string& out) {
  return UnitsTextOfPv4(m_owner, out);
}

// ---- Lower Range Limit -------------------------------------------------------------------------

CParmLowerRangeLimit::CParmLowerRangeLimit() : CParmLowerRangeLimit(0) {}

CParmLowerRangeLimit::CParmLowerRangeLimit(int pv)
    : CParmRangeFraction(pv, kPv[pv].lrl, 1.0, -2.0) {
  m_name = Host().LoadString(kNameString);
}

DeviceResult CParmLowerRangeLimit::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  if (m_pv == 0) {
    if (!m_link->TestDatabaseBits(kImageRangeCode, 1)) {
      m_number = PARM_NO_VALUE;
      m_status = PARM_UNKNOWN;
      NotifyChanged();
      return kDone;
    }
    const uint8_t code = *m_link->GetDatabaseByte(kImageRangeCode);
    if (m_link->GetExtendedDeviceType() == kMeterDeviceType &&
        (code & kRangeCodeMask) != kRangeCodeMask) {
      m_number = 0.0;
      m_status = PARM_VALID;
      NotifyChanged();
      return kDone;
    }
  }
  DecodeImageNumber(*this, *m_link, kPv[m_pv].lrlImage, m_number, m_status);
  NotifyChanged();
  return kDone;
}

CParmLowerRangeLimitPv2::CParmLowerRangeLimitPv2() : CParmLowerRangeLimit(1) {}
CParmLowerRangeLimitPv3::CParmLowerRangeLimitPv3() : CParmLowerRangeLimit(2) {}
CParmLowerRangeLimitPv4::CParmLowerRangeLimitPv4() : CParmLowerRangeLimit(3) {}
DeviceResult CParmLowerRangeLimitPv4::GetUnitsText(std::string& out) {
  return UnitsTextOfPv4(m_owner, out);
}

// ---- Span -----------------------------------------------------------------------------------------

CParmSpan::CParmSpan() : CParmSpan(0) {}

CParmSpan::CParmSpan(int pv) : m_pv(pv) {
  m_pendingNumber = 0.0;
  m_id = kPv[pv].span;
  m_kind = PARM_NUMERIC;
  m_access = PARM_READABLE;
  m_name = Host().LoadString(kNameString);
  m_unitsParameterId = kPv[pv].units;
}

DeviceResult CParmSpan::GetMaxTextLength(uint16_t& length) {
  length = kMaxTextLength;
  return kDone;
}

int CParmSpan::GetLimits(std::vector<double>& out) {
  out = {GetLowerLimit(), GetUpperLimit()};
  return 2;
}

DeviceResult CParmSpan::DecodeNumber(const uint8_t* source, double& out) {
  return DecodeThreeByteNumber(source, out);
}

DeviceResult CParmSpan::ToDisplay(double internal, double& display) {
  display = internal;
  return kDone;
}

DeviceResult CParmSpan::FormatValueText(std::string& out) {
  return FormatDisplayText(*this, m_number, out);
}

DeviceResult CParmSpan::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  m_status = PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CParmSpan::Recalc() {
  // A span that does not exist in this configuration stays so.
  if (m_status == PARM_UNAVAILABLE) return kDone;
  CParameter* lrv = OwnerParameter(*this, kPv[m_pv].lrv);
  CParameter* urv = OwnerParameter(*this, kPv[m_pv].urv);
  double lower = 0.0;
  double upper = 0.0;
  if (lrv != nullptr && urv != nullptr && lrv->GetNumberEx(lower, 1) == kDone &&
      urv->GetNumberEx(upper, 1) == kDone) {
    const double span = upper - lower;
    if (span == m_number && m_status == PARM_VALID) return kDone;
    m_number = span;
    m_status = PARM_VALID;
  } else {
    m_number = PARM_NO_VALUE;
    m_status = PARM_UNKNOWN;
  }
  NotifyChanged();
  return kDone;
}

double CParmSpan::GetUpperLimit() { return UrlMultiple(*this, m_pv, 4.0); }
double CParmSpan::GetLowerLimit() { return UrlMultiple(*this, m_pv, -4.0); }

CParmSpanPv2::CParmSpanPv2() : CParmSpan(1) {}
CParmSpanPv3::CParmSpanPv3() : CParmSpan(2) {}
CParmSpanPv4::CParmSpanPv4() : CParmSpan(3) {}
DeviceResult CParmSpanPv4::GetUnitsText(std::string& out) { return UnitsTextOfPv4(m_owner, out); }

// ---- Upper Range Limit ----------------------------------------------------------------------------

CParmUpperRangeLimit::CParmUpperRangeLimit() : CParmUpperRangeLimit(0) {}

CParmUpperRangeLimit::CParmUpperRangeLimit(int pv) : m_pv(pv) {
  m_pendingNumber = 0.0;
  m_id = kPv[pv].url;
  m_kind = PARM_NUMERIC;
  m_name = Host().LoadString(kNameString);
  m_unitsParameterId = kPv[pv].units;
}

DeviceResult CParmUpperRangeLimit::GetMaxTextLength(uint16_t& length) {
  length = kMaxTextLength;
  return kDone;
}

int CParmUpperRangeLimit::GetLimits(std::vector<double>& out) {
  out = {m_lowerLimit, m_upperLimit};
  return 2;
}

DeviceResult CParmUpperRangeLimit::DecodeCodedNumber(uint8_t code, double& out) {
  const unsigned index = code & kRangeCodeMask;
  out = index < sizeof kCodedUrl / sizeof kCodedUrl[0] ? kCodedUrl[index] : PARM_NO_VALUE;
  return kDone;
}

DeviceResult CParmUpperRangeLimit::ToInternal(double display, double& internal) {
  return ConvertUrl(*this, m_pv, display, internal, true);
}

DeviceResult CParmUpperRangeLimit::ToDisplay(double internal, double& display) {
  return ConvertUrl(*this, m_pv, internal, display, false);
}

DeviceResult CParmUpperRangeLimit::Commit() {
  // Above this a conversion or range check refused the value.
  constexpr DeviceResult kLastAccepted = 99;
  CParameter* lrv = OwnerParameter(*this, kPv[m_pv].lrv);
  CParameter* urv = OwnerParameter(*this, kPv[m_pv].urv);
  double lower = 0.0;
  double upper = 0.0;
  const bool keep = lrv != nullptr && urv != nullptr && lrv->GetNumberEx(lower, 1) == kDone &&
                    urv->GetNumberEx(upper, 1) == kDone;
  m_number = m_pendingNumber;
  if (keep) {
    // The new limit must be readable while LRV and URV are converted against it, even when
    // the old one was unknown.
    m_status = PARM_VALID;
    double limit = 0.0;
    if (GetNumberEx(limit, 1) == kDone) {
      const DeviceResult lowerSet = lrv->SetNumberEx(lower, 1);
      const DeviceResult upperSet = urv->SetNumberEx(upper, 1);
      if (lowerSet > kLastAccepted || upperSet > kLastAccepted) {
        lrv->SetNumberEx(0.25 * limit, 1);
        urv->SetNumberEx(0.75 * limit, 1);
      }
    }
  }
  m_writeState = PARM_OP_DONE;
  m_status = PARM_VALID;
  NotifyChanged();
  return kDone;
}

DeviceResult CParmUpperRangeLimit::BuildWriteRequest1() {
  if (m_pv != 0) return kNotSupported;
  FillFrame(m_request, kPv1UrlWrite, sizeof kPv1UrlWrite);
  EncodeNumber(m_pendingNumber, &m_request[sizeof kPv1UrlWrite]);
  return kDone;
}

DeviceResult CParmUpperRangeLimit::ParseWriteReply1() { return CommitNumberReply(); }

void CParmUpperRangeLimit::NotifyChanged() {
  CParameter::NotifyChanged();
  const PvRange& pv = kPv[m_pv];
  for (uint16_t id : {pv.lrv, pv.span, pv.urv, pv.lrl}) NotifyAndRecalcRelated(*this, id);
}

DeviceResult CParmUpperRangeLimit::FormatValueText(std::string& out) {
  return FormatDisplayText(*this, m_number, out);
}

DeviceResult CParmUpperRangeLimit::ParseValueText(const std::string& text) {
  return ParseNumberEntry(*this, text, m_pendingNumber);
}

bool CParmUpperRangeLimit::IsValidNumber(double& value) {
  return m_lowerLimit <= value && value <= m_upperLimit;
}

bool CParmUpperRangeLimit::IsValidText(std::string& text) {
  return IsValidNumberEntry(*this, text);
}

DeviceResult CParmUpperRangeLimit::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  if (m_pv != 0) {
    DecodeImageNumber(*this, *m_link, kPv[m_pv].urlImage, m_number, m_status);
  } else if (!m_link->TestDatabaseBits(kImageRangeCode, 1)) {
    m_number = PARM_NO_VALUE;
    m_status = PARM_UNKNOWN;
  } else {
    const uint8_t code = *m_link->GetDatabaseByte(kImageRangeCode);
    if ((code & kRangeCodeMask) == kRangeCodeMask) {
      DecodeImageNumber(*this, *m_link, kPv[0].urlImage, m_number, m_status);
    } else {
      DecodeCodedNumber(code, m_number);
      m_status = IsNoNumber(m_number) ? PARM_UNKNOWN : PARM_VALID;
    }
  }
  NotifyChanged();
  return kDone;
}

CParmUpperRangeLimitPv2::CParmUpperRangeLimitPv2() : CParmUpperRangeLimit(1) {}
CParmUpperRangeLimitPv3::CParmUpperRangeLimitPv3() : CParmUpperRangeLimit(2) {}
CParmUpperRangeLimitPv4::CParmUpperRangeLimitPv4() : CParmUpperRangeLimit(3) {}
DeviceResult CParmUpperRangeLimitPv4::GetUnitsText(std::string& out) {
  return UnitsTextOfPv4(m_owner, out);
}
