/*
 * Detector settings of the magnetic-flow meters, and the second measuring range (URV 2 and Span 2
 * of PV1) built on the Upper Range Limit. Sensor Type, Excitation Current, Detector Diameter Size
 * and Number of Dummies are written together in one detector register group that
 * BuildDetectorGroupRequest assembles. Number of Dummies shares image byte 8 with Sensor Type,
 * holding the count in its high nibble. The second-range values take their limits and their
 * internal scale from the Upper Range Limit; a change to URV 2 re-evaluates Span 2, which is
 * computed rather than read.
 */
#include "models/magflow/magflow_detector_parameters.h"

#include "core/host.h"

using namespace parm_result;

namespace {

// Millimetres per size code, indexed by the code itself; after 2600 at code 32 the order is no
// longer ascending (codes 33-37 are 20, 32, 65, 125, 450).
constexpr double kNominalDiameters[CParmDetectorDiameterSize::kSizeCount] = {
    2.5,  5,    10,   15,   25,   40,   50,   80,   100,  150,  200,  250, 300,
    350,  400,  500,  600,  700,  800,  900,  1000, 1100, 1200, 1300, 1350, 1400,
    1500, 1600, 1800, 2000, 2200, 2400, 2600, 20,   32,   65,   125,  450};

// Range Function: the second range exists for every choice but "0: Single".
bool DualRangeSelected(const CParameter& self) {
  // An unreadable Range Function counts as single range, so the second-range values become
  // unavailable.
  int16_t function = 0;
  return MagflowPartnerChoice(self, magflow_id::kRangeFunction, 1, function) == kDone &&
         function != 0;
}

// Factor x the Upper Range Limit in display units, or noLimit when it cannot be read or
// has no number.
double RangeLimitMultiple(const CParameter& self, double factor, double noLimit) {
  double limit = PARM_NO_VALUE;
  // Only an unreadable limit yields noLimit; a readable limit without a number yields
  // PARM_NO_VALUE. Example: factor 10 and a limit of 5 give 50.
  if (MagflowPartnerNumber(self, magflow_id::kUpperRangeLimit, 1, limit) != kDone) return noLimit;
  if (IsNoNumber(limit)) return PARM_NO_VALUE;
  return factor * limit;
}

}  // namespace

DeviceResult BuildDetectorGroupRequest(CParameter& self, const GroupOwnValue& own, ParmFrame& request,
                                       bool withDummies) {
  // Bytes 8 and 9 of the group carry the sensor code and the size code; the dummies count, when
  // sent, also goes into byte 8.
  std::vector<uint8_t> head = {0x00, 0x08, 0x05, 0xB1, 0x25};
  std::vector<GroupSlot> slots = {{magflow_id::kExcitationCurrent, 5, GroupSlot::kNumber},
                                  {magflow_id::kSensorType, 8, GroupSlot::kChoiceCode},
                                  {magflow_id::kDetectorDiameterSize, 9, GroupSlot::kChoiceCode}};
  // The meter keeps its dummies under every sensor, though the program shows (and can read)
  // them only with the "QCX" sensor. Shown, they go out as shown (their own write: the count
  // written). Hidden, they go out as the device holds them, not as 0: the count they last had
  // on this object (decoded at the upload or written since), else the high nibble of their
  // image byte as this object holds it of its meter. Sending 0 would clear them, and a sensor
  // changed and changed back would leave the meter without its dummies and with a third of
  // its range limit; unknown, no count is sent at all. The Holvin, whose range the dummies do
  // not scale, sends the sensor alone in its other writes: there too the bits go out as the
  // meter holds them.
  CParameter* dummies = MagflowPartner(self, magflow_id::kNumberOfDummies);
  // Mode 3 must succeed for the shown dummies to go out as their own slot; if that read fails
  // while the count is hidden, the held bits are used instead.
  int16_t shown = 0;
  if (withDummies && (self.GetId() == magflow_id::kNumberOfDummies || dummies == nullptr ||
                      dummies->GetChoiceEx(shown, 3) == kDone)) {
    slots.push_back({magflow_id::kNumberOfDummies, 8, GroupSlot::kChoiceCode});
  } else {
    // Grows the header to byte 8 so the held dummies bits can be preset there before
    // BuildGroupRequest fills the slots.
    head.resize(9);
    if (!HeldDummiesBits(self, dummies, head[8])) return kIncompleteData;
  }
  return BuildGroupRequest(self, own, request, head, slots);
}

bool HeldDummiesBits(const CParameter& self, CParameter* dummies, uint8_t& out) {
  // The count kept while hidden takes precedence over the image, because it reflects a write made
  // after the upload.
  auto* held = dynamic_cast<CParmNumberOfDummies*>(dummies);
  int16_t last = 0;
  if (held != nullptr && held->LastHiddenChoice(last)) {
    // Encodes the count into the high nibble; for example, a held count of 3 gives 0x30.
    held->EncodeChoice(last, &out);
    return true;
  }
  return MagflowHeldBits(self, CParmNumberOfDummies::kImageByte, CParmNumberOfDummies::kImageMask, out);
}

// ---- Detector choices ---------------------------------------------------------------------

CMagflowDetectorChoice::CMagflowDetectorChoice(uint16_t id, uint16_t nameString, uint16_t textBase,
                                               std::initializer_list<int16_t> values, unsigned imageByte,
                                               int16_t unknown, bool notifiesSensorType)
    : CParmChoiceGroup(id, nameString, textBase, values, 0),
      m_imageByte(imageByte),
      m_unknown(unknown),
      m_notifiesSensorType(notifiesSensorType) {}

// The pending choice fills this parameter's own slot; no number is sent for it.
DeviceResult CMagflowDetectorChoice::BuildWriteRequest1() {
  return BuildDetectorGroupRequest(*this, {m_pendingChoice, PARM_NO_VALUE}, m_request, m_withDummies);
}

DeviceResult CMagflowDetectorChoice::ParseWriteReply1() {
  // After the status check, the reply also carries the Upper Range Limit, which is stored here.
  if (DeviceResult r = FinishChoiceReply(2)) return r;
  return StoreRangeLimitFromReply(*this, m_reply);
}

void CMagflowDetectorChoice::NotifyChanged() {
  CParameter::NotifyChanged();
  // A detector change can alter the Upper Range Limit, so that limit is re-read; with the flag
  // set, Sensor Type is re-evaluated too.
  MagflowNotifyEach(*this, {magflow_id::kUpperRangeLimit});
  if (m_notifiesSensorType) MagflowNotifyEach(*this, {magflow_id::kSensorType});
}

DeviceResult CMagflowDetectorChoice::DecodeFromUpload() { return DecodeImageByte(m_imageByte, m_unknown); }

// ---- Number of Dummies -------------------------------------------------------------------

CParmNumberOfDummies::CParmNumberOfDummies()
    : CMagflowDetectorChoice(magflow_id::kNumberOfDummies, kNameString, kTextBase, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                             kImageByte, kUnknownChoice, true) {}

DeviceResult CParmNumberOfDummies::DecodeChoice(uint8_t byte, int16_t& out) {
  // The high nibble is the count and the low nibble is left to the sensor code. For example, 0x35
  // decodes as 3, while 0xA0 and above decode as the unknown choice.
  out = byte > 0x9F ? kUnknownChoice : static_cast<int16_t>(byte >> 4);
  return kDone;
}

DeviceResult CParmNumberOfDummies::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = value >= 0 && value <= 9 ? static_cast<uint8_t>(value << 4) : 0x00;
  return kDone;
}

DeviceResult CParmNumberOfDummies::GetNumberEx(double& out, uint16_t mode) {
  // Only mode 1 is served; the number is the count itself.
  if (mode != 1) return kNotSupported;
  int16_t choice = 0;
  if (DeviceResult r = GetChoiceEx(choice, 1)) return r;
  out = choice;
  return kDone;
}

bool CParmNumberOfDummies::LastHiddenChoice(int16_t& out) const {
  // The last count is offered only while the parameter is hidden (unavailable); a visible or
  // out-of-range value gives nothing.
  if (m_status != PARM_UNAVAILABLE || m_choice < 0 || m_choice > 9) return false;
  out = m_choice;
  return true;
}

DeviceResult CParmNumberOfDummies::Recalc() {
  int16_t sensor = 0;
  // Only Sensor Type choice 2 shows the dummies; an unreadable sensor hides them.
  const bool qcx = MagflowPartnerChoice(*this, magflow_id::kSensorType, 1, sensor) == kDone && sensor == 2;
  return qcx ? MakeAvailable() : MakeUnavailable();
}

// ---- Detector Diameter Size -----------------------------------------------------------------

CParmDetectorDiameterSize::CParmDetectorDiameterSize()
    : CMagflowDetectorChoice(magflow_id::kDetectorDiameterSize, kNameString, kTextBase, {}, kImageByte, kUnknownChoice,
                             false) {}

void CParmDetectorDiameterSize::SetModelSizes(int16_t first, int16_t last, int16_t decodeLast,
                                              bool servesRawMode, double noNumber, bool withDummies) {
  m_choiceValues.clear();
  // The choice list runs from first to last, while decoding accepts first to decodeLast. For
  // example, with first 0, last 32 and decodeLast 37, bytes 33-37 decode as choices outside the
  // list.
  for (int16_t v = first; v <= last; ++v) m_choiceValues.push_back(v);
  m_decodeFirst = first;
  m_decodeLast = decodeLast;
  m_servesRawMode = servesRawMode;
  m_noNumber = noNumber;
  m_withDummies = withDummies;
}

double CParmDetectorDiameterSize::NominalDiameter(int16_t code) {
  // Codes outside the table give -1.0.
  return code >= 0 && code < kSizeCount ? kNominalDiameters[code] : -1.0;
}

DeviceResult CParmDetectorDiameterSize::GetUnitsText(std::string& out) {
  out = Host().LoadString(kMillimetreText);
  return kDone;
}

DeviceResult CParmDetectorDiameterSize::DecodeChoice(uint8_t byte, int16_t& out) {
  out = byte >= m_decodeFirst && byte <= m_decodeLast ? static_cast<int16_t>(byte) : kUnknownChoice;
  return kDone;
}

DeviceResult CParmDetectorDiameterSize::EncodeChoice(int16_t value, uint8_t* destination) {
  *destination = value >= m_decodeFirst && value <= m_decodeLast ? static_cast<uint8_t>(value) : 0x00;
  return kDone;
}

DeviceResult CParmDetectorDiameterSize::GetNumberEx(double& out, uint16_t mode) {
  // Mode 3 is served only by models that set servesRawMode.
  if (mode != 1 && !(mode == 3 && m_servesRawMode)) return kNotSupported;
  int16_t choice = 0;
  if (DeviceResult r = GetChoiceEx(choice, mode)) return r;
  // A decoded code outside the choice list reports m_noNumber and also returns kNotSupported.
  if (m_choiceValues.empty() || choice < m_choiceValues.front() || choice > m_choiceValues.back()) {
    out = m_noNumber;
    return kNotSupported;
  }
  out = NominalDiameter(choice);
  return kDone;
}

// ---- The second range ---------------------------------------------------------------------------

CMagflowSecondRangeValue::CMagflowSecondRangeValue(uint16_t id, uint16_t nameString, double limitFactor)
    : CParmNumberGroup(id, nameString, PARM_NO_VALUE, PARM_NO_VALUE), m_limitFactor(limitFactor) {
  // Display values of the second range follow the PV1 engineering units.
  m_unitsParameterId = magflow_id::kEngUnitsPv1;
}

DeviceResult CMagflowSecondRangeValue::DecodeNumber(const uint8_t* source, double& out) {
  out = GetMagflowNumber(source);
  return kDone;
}

double CMagflowSecondRangeValue::GetUpperLimit() { return RangeLimitMultiple(*this, m_limitFactor, m_noLimit); }

double CMagflowSecondRangeValue::GetLowerLimit() {
  const double upper = GetUpperLimit();
  // The limits are symmetric. For example, an Upper Range Limit of 5 with factor 10 gives +50 and
  // -50.
  return IsNoNumber(upper) ? upper : -upper;
}

// ---- Span 2, PV1 --------------------------------------------------------------------------------

CParmSpan2Pv1::CParmSpan2Pv1() : CMagflowSecondRangeValue(magflow_id::kSpan2Pv1, kNameString, 1.0) {
  // Span 2 is readable only; its value is computed in Recalc.
  m_access = PARM_READABLE;
}

DeviceResult CParmSpan2Pv1::ToDisplay(double internal, double& display) {
  display = internal;
  return kDone;
}

DeviceResult CParmSpan2Pv1::Recalc() {
  // The value is made available before it is computed, so a dual range with unreadable inputs
  // shows as unknown rather than hidden.
  if (!DualRangeSelected(*this)) return MakeUnavailable();
  MakeAvailable();
  double lower = 0.0;
  double upper2 = 0.0;
  if (MagflowPartnerNumber(*this, magflow_id::kLowerRangeValue, 1, lower) == kDone &&
      MagflowPartnerNumber(*this, magflow_id::kUrv2Pv1, 1, upper2) == kDone) {
    // For example, an LRV of 2 and a URV 2 of 12 give a span of 10.
    const double span = upper2 - lower;
    // Notifies only on an actual change, which avoids re-notifying without end when Recalc runs
    // again.
    if (span != m_number || m_status != PARM_VALID) {
      m_number = span;
      m_status = PARM_VALID;
      NotifyChanged();
    }
    return kDone;
  }
  if (m_status != PARM_UNKNOWN || m_number != PARM_NO_VALUE) {
    m_number = PARM_NO_VALUE;
    m_status = PARM_UNKNOWN;
    NotifyChanged();
  }
  return kDone;
}

DeviceResult CParmSpan2Pv1::DecodeFromUpload() {
  // No image byte is decoded: the current value is marked valid and dependents are notified.
  if (!ImageReady(m_status, m_link)) return kDone;
  m_status = PARM_VALID;
  NotifyChanged();
  return kDone;
}

// ---- URV 2, PV1 ---------------------------------------------------------------------------------

CParmUrv2Pv1::CParmUrv2Pv1() : CDeviceNumberWire<CMagflowSecondRangeValue>(magflow_id::kUrv2Pv1, kNameString, 10.0) {}

namespace {
// The raw Upper Range Limit and the units parameter with a readable choice.
DeviceResult RangeConversionInputs(const CParameter& self, double& limit, CParameter*& units) {
  units = MagflowPartner(self, magflow_id::kEngUnitsPv1);
  int16_t choice = 0;
  // The units parameter is required to read a choice in mode 1; the limit is read raw in mode 3.
  if (units == nullptr || units->GetChoiceEx(choice, 1) != kDone) return kDataInaccessible;
  if (MagflowPartnerNumber(self, magflow_id::kUpperRangeLimit, 3, limit) != kDone) return kDataInaccessible;
  return kDone;
}
}  // namespace

DeviceResult CParmUrv2Pv1::ToInternal(double display, double& internal) {
  internal = PARM_NO_VALUE;
  double limit = 0.0;
  CParameter* units = nullptr;
  if (RangeConversionInputs(*this, limit, units) != kDone) return kDataInaccessible;
  // A limit of zero or below is refused, which keeps the division defined.
  if (!(limit > 0.0) || IsNoNumber(display) || IsNoNumber(limit)) return kDataInaccessible;
  // The internal value is a fraction of the Upper Range Limit. For example, a display value of 3
  // in base units against a limit of 6 gives 0.5.
  internal = units->ToBaseUnits(display) / limit;
  return kDone;
}

DeviceResult CParmUrv2Pv1::ToDisplay(double internal, double& display) {
  display = PARM_NO_VALUE;
  double limit = 0.0;
  CParameter* units = nullptr;
  if (RangeConversionInputs(*this, limit, units) != kDone) return kDataInaccessible;
  if (IsNoNumber(internal) || IsNoNumber(limit)) return kDataInaccessible;
  display = units->FromBaseUnits(internal * limit);
  return kDone;
}

DeviceResult CParmUrv2Pv1::Recalc() { return DualRangeSelected(*this) ? MakeAvailable() : MakeUnavailable(); }

DeviceResult CParmUrv2Pv1::BuildWriteRequest1() {
  CParameter* lowerParm = MagflowPartner(*this, magflow_id::kLowerRangeValue);
  CParameter* upperParm = MagflowPartner(*this, magflow_id::kUpperRangeValue);
  if (lowerParm == nullptr || upperParm == nullptr) return kMissingParameter;
  if (m_unitsInGroup && (MagflowPartner(*this, magflow_id::kUnitsMode) == nullptr ||
                         MagflowPartner(*this, magflow_id::kEngUnitsPv1) == nullptr)) {
    return kMissingParameter;
  }
  // Without units in the group the byte is 0x01. In units mode 0, the units code goes into the
  // high nibble; for example, units 3 give 0x31.
  uint8_t unitsByte = 0x01;
  if (m_unitsInGroup) {
    int16_t mode = 0;
    int16_t units = 0;
    if (DeviceResult r = MagflowPartnerChoice(*this, magflow_id::kUnitsMode, 3, mode)) return r;
    if (DeviceResult r = MagflowPartnerChoice(*this, magflow_id::kEngUnitsPv1, 3, units)) return r;
    if (mode == 0) unitsByte = static_cast<uint8_t>((units << 4) | 0x01);
  }
  double lower = 0.0;
  double upper = 0.0;
  // Both range values are read in mode 3 (internal) so that the differences below are taken in the
  // device's scale.
  if (lowerParm->GetNumberEx(lower, 3) != kDone || upperParm->GetNumberEx(upper, 3) != kDone) {
    return kIncompleteData;
  }
  FillFrame(m_request, {0x00, 0x0A, 0x02, 0xB1, 0x22, unitsByte});
  // Byte 6 carries the first span and byte 9 the second, both measured from the LRV. For example,
  // lower 0.1, upper 0.9 and pending 0.6 send 0.8 and 0.5.
  upperParm->EncodeNumber(upper - lower, &m_request[6]);
  EncodeNumber(m_pendingNumber - lower, &m_request[9]);
  return kDone;
}

DeviceResult CParmUrv2Pv1::ParseWriteReply1() { return FinishNumberReply(2); }

void CParmUrv2Pv1::NotifyChanged() {
  CParameter::NotifyChanged();
  MagflowNotifyEach(*this, {magflow_id::kSpan2Pv1});
}

DeviceResult CParmUrv2Pv1::DecodeFromUpload() {
  if (!ImageReady(m_status, m_link)) return kDone;
  CParameter* lowerParm = MagflowPartner(*this, magflow_id::kLowerRangeValue);
  // Reset first, so a failed decode leaves the value unknown rather than stale; dependents are
  // notified in every case.
  m_number = PARM_NO_VALUE;
  m_status = PARM_UNKNOWN;
  if (lowerParm != nullptr && m_link->TestDatabaseBits(9, 6)) {
    double lower = PARM_NO_VALUE;
    double span2 = PARM_NO_VALUE;
    lowerParm->DecodeNumber(m_link->GetDatabaseByte(9), lower);
    DecodeNumber(m_link->GetDatabaseByte(61), span2);
    if (!IsNoNumber(lower) && !IsNoNumber(span2)) {
      // URV 2 is rebuilt as the LRV from image byte 9 plus span 2 from image byte 61.
      m_number = lower + span2;
      m_status = PARM_VALID;
    }
  }
  NotifyChanged();
  return kDone;
}

