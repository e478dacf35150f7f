// Identity check, comparison and value copy between two device objects.

#include "core/dev_obj_compare.h"

#include <algorithm>
#include <memory>

#include "core/dev_obj.h"
#include "core/host.h"
#include "core/parameter.h"

namespace {

constexpr uint16_t kTransmitterType = 20;
constexpr uint16_t kSensorType = 21;
constexpr uint16_t kUpperRangeLimit = 26;
constexpr uint16_t kUpperRangeLimitPv2 = 27;
constexpr uint16_t kUpperRangeLimitPv3 = 28;
// Transmitter Type choices of the two pressure transmitters; a file of one may be
// compared with a device of the other.
constexpr int16_t kPressureType = 0;
constexpr int16_t kNewerPressureType = 7;

constexpr unsigned kUnknownValueString = 11;  // "?????"

bool IsPressureType(int16_t choice) { return choice == kPressureType || choice == kNewerPressureType; }

// The two Transmitter Type choices are the two pressure transmitters, one each.
bool ArePressurePair(CParameter& here, CParameter& there) {
  int16_t a = -1;
  int16_t b = -1;
  if (here.GetChoice(a, 0) != 0 || there.GetChoice(b, 0) != 0) return false;
  return (a == kPressureType && b == kNewerPressureType) ||
         (a == kNewerPressureType && b == kPressureType);
}

// What a compare row shows of a parameter, as its card shows it: the cached value text, an
// empty text as empty, and "?????" when no text can be had.
std::string RowText(CParameter& parameter) {
  std::string text;
  if (parameter.GetValueText(text, 0) != 0) text = Host().LoadString(kUnknownValueString);
  return text;
}

}  // namespace

namespace {

// Transmitter Type choices of the temperature and the multivariable transmitter.
constexpr int16_t kTemperatureType = 1;
constexpr int16_t kMultivariableType = 2;

// An upper range limit that a download does not write: the device keeps the limit of its
// own sensor, and the range values the download sends are fractions of the document's
// limit, so with another limit the device would take the range scaled to its own (a
// document ranged 0 to 1000 of 2000 psia lands at 0 to 36.126 in a transmitter of 72.253
// psia, and the download still ends well). Such a document is refused with 54 before
// anything is sent, as a pressure transmitter's is. A limit that follows the sensor type
// (sensorBound) is compared only when both have the same sensor type: a sensor the
// download writes brings its own limit.
struct KeptLimit {
  int16_t type;
  uint16_t id;
  bool sensorBound;
};
constexpr KeptLimit kKeptLimits[] = {
    {kTemperatureType, kUpperRangeLimit, true},
    {kMultivariableType, kUpperRangeLimit, false},     // PV1, the differential-pressure cell
    {kMultivariableType, kUpperRangeLimitPv2, false},  // PV2, the static-pressure sensor
    {kMultivariableType, kUpperRangeLimitPv3, true},   // PV3, the temperature sensor the download writes
};
// Every id CheckSameDevice compares.
constexpr uint16_t kComparedIds[] = {kTransmitterType, kSensorType, kUpperRangeLimit, kUpperRangeLimitPv2,
                                     kUpperRangeLimitPv3};

bool BothValid(CParameter* here, CParameter* there) {
  return here != nullptr && there != nullptr && here->GetStatusRaw() == PARM_VALID &&
         there->GetStatusRaw() == PARM_VALID;
}

// 54 when a kept limit of the type is known on both sides and differs (its id in
// `differing`), else 0. A limit or sensor type missing or unknown on either side refuses
// nothing: only a range that would certainly land elsewhere stops the download.
int CheckKeptLimits(int16_t type, CDevObj& here, CDevObj& there, uint16_t& differing) {
  for (const KeptLimit& kept : kKeptLimits) {
    if (kept.type != type) continue;
    if (kept.sensorBound) {
      CParameter* sensor = here.GetParameter(kSensorType);
      CParameter* otherSensor = there.GetParameter(kSensorType);
      if (!BothValid(sensor, otherSensor) || !CDevObj::IsSameSetting(*sensor, *otherSensor)) continue;
    }
    CParameter* limit = here.GetParameter(kept.id);
    CParameter* otherLimit = there.GetParameter(kept.id);
    if (BothValid(limit, otherLimit) && !CDevObj::IsSameSetting(*limit, *otherLimit)) {
      differing = kept.id;
      return 54;
    }
  }
  return 0;
}

}  // namespace

bool CDevObj::KeepsRangeAgainstTransmitter() {
  CParameter* type = GetParameter(kTransmitterType);
  int16_t choice = 0;
  if (type == nullptr || type->GetChoice(choice, 0) != 0) return false;
  if (IsPressureType(choice)) return true;
  for (const KeptLimit& kept : kKeptLimits) {
    if (kept.type == choice) return true;
  }
  return false;
}

int CDevObj::CheckSameDeviceAsRead(uint16_t& differing) {
  differing = parm_id::kNone;
  m_transmitterRead.reset();
  CObject* made = m_link != nullptr ? GetRuntimeClass()->CreateObject() : nullptr;
  auto* read = dynamic_cast<CDevObj*>(made);
  if (read == nullptr) {
    delete made;
    return 0;
  }
  m_transmitterRead.reset(read);
  read->CopyValuesFrom(*this);
  // The values the check compares decode themselves from the link's image, as those of an
  // object made after an upload do at its first poll; the object stays offline, so it never
  // sends.
  for (uint16_t id : kComparedIds) {
    if (CParameter* parameter = read->GetParameter(id)) parameter->DecodeFromImageOf(m_link);
  }
  return CheckSameDevice(*read, differing);
}

int CDevObj::CheckSameDevice(CDevObj& other) {
  uint16_t differing = parm_id::kNone;
  return CheckSameDevice(other, differing);
}

int CDevObj::CheckSameDevice(CDevObj& other, uint16_t& differing) {
  differing = parm_id::kNone;
  CParameter* type = GetParameter(kTransmitterType);
  CParameter* otherType = other.GetParameter(kTransmitterType);
  if (type == nullptr || otherType == nullptr) return kNoSuchParameter;
  if (!type->IsEqual(*otherType)) return 53;

  int16_t choice = 0;
  if (otherType->GetChoice(choice, 0) != 0) return kNoSuchParameter;
  if (!IsPressureType(choice)) return CheckKeptLimits(choice, *this, other, differing);

  CParameter* limit = GetParameter(kUpperRangeLimit);
  CParameter* otherLimit = other.GetParameter(kUpperRangeLimit);
  if (limit == nullptr || otherLimit == nullptr) return kNoSuchParameter;
  if (!IsSameSetting(*limit, *otherLimit)) {
    differing = kUpperRangeLimit;
    return 54;
  }

  CParameter* sensor = GetParameter(kSensorType);
  CParameter* otherSensor = other.GetParameter(kSensorType);
  if (sensor == nullptr || otherSensor == nullptr) return kNoSuchParameter;
  if (!IsSameSetting(*sensor, *otherSensor)) {
    differing = kSensorType;
    return 55;
  }
  return 0;
}

namespace {

// The cached value text a compare row shows of a known number; false when the text cannot
// be had, is empty or is the unknown marker.
bool ShownNumberText(CParameter& parameter, std::string& text) {
  return parameter.GetValueText(text, 0) == 0 && !text.empty() && text != kUnknownValueText;
}

// Whether two valid parameters of the same id hold the same value for the technician.
// A number is compared as its row shows it, not as it is kept: the range values and
// limits keep fractions of their Upper Range Limit, so after a download to a device with
// another limit equal fractions show different values (URV 160.0 against 150.59) and
// equal values are different fractions (LRL -200.0 against -200.0). Two numbers that show
// the same text are the same, two that show different texts differ. Everything else is
// the same setting as the download's check sees it (CDevObj::IsSameSetting): a number
// without a text of its own to its tolerance, any other value by the text its row shows,
// so that a field its kind does not use (another program's Custom sensor, stored with
// another choice than this program's) lists no row. (A side that shows no value, "?????"
// or nothing, is settled by what it shows: see ShowSame.)
bool ShowSameValue(CParameter& here, CParameter& there) {
  if (here.GetKind() == PARM_NUMERIC && there.GetKind() == PARM_NUMERIC) {
    std::string hereText;
    std::string thereText;
    if (ShownNumberText(here, hereText) && ShownNumberText(there, thereText)) return hereText == thereText;
  }
  return CDevObj::IsSameSetting(here, there);
}

// Whether the row of a parameter present on both sides would show the same on both: a row
// is listed only for what the technician can see differ. A side shows a value when its text
// is neither empty nor "?????". Where neither side does, the two texts decide ("?????"
// against "?????" is no row; a document's empty Reference against a transmitter's "?????",
// whose Reference was never entered on this PC, is one: the two show different texts),
// except against a side that is not available, which holds no value at all (a status the
// document does not keep, empty, against the device's, which has no text: no row), whatever
// the two hold besides. Two valid values are compared as values (ShowSameValue): a side may
// show no text of its own for a value the other shows (a Velmor calibration record a
// document cannot format). Otherwise what the two sides show decides.
bool ShowSame(CParameter& here, CParameter& there, bool bothValid) {
  const std::string hereText = RowText(here);
  const std::string thereText = RowText(there);
  const std::string unknown = Host().LoadString(kUnknownValueString);
  const auto showsValue = [&unknown](const std::string& text) { return !text.empty() && text != unknown; };
  const bool hereShows = showsValue(hereText);
  const bool thereShows = showsValue(thereText);
  if (!hereShows && !thereShows) {
    if (here.GetStatusRaw() == PARM_UNAVAILABLE || there.GetStatusRaw() == PARM_UNAVAILABLE) return true;
    return hereText == thereText;
  }
  if (bothValid) return ShowSameValue(here, there);
  return hereText == thereText;
}

}  // namespace

bool CDevObj::IsSameSetting(CParameter& here, CParameter& there) {
  if (here.GetKind() == PARM_NUMERIC || there.GetKind() == PARM_NUMERIC) return here.IsEqual(there);
  return RowText(here) == RowText(there);
}

bool CDevObj::CompareDevices(CDevObj& other, std::vector<uint16_t>& ids) const {
  ids.clear();
  for (int n = 0; n < parm_id::kTableSize; ++n) {
    const auto id = static_cast<uint16_t>(n);
    CParameter* here = GetParameter(id);
    CParameter* there = other.GetParameter(id);
    if (here != nullptr && there != nullptr) {
      if (!here->IsListed()) continue;
      const bool hereValid = here->GetStatusRaw() == PARM_VALID;
      const bool thereValid = there->GetStatusRaw() == PARM_VALID;
      if (!hereValid && !thereValid) continue;
      if (ShowSame(*here, *there, hereValid && thereValid)) continue;
      if (hereValid && thereValid && id == kTransmitterType && !ArePressurePair(*here, *there)) {
        // Different kinds of transmitter: nothing else is worth listing.
        ids.clear();
        ids.push_back(id);
        return false;
      }
      // A value on one side only that shows other than the other side is a difference like
      // any other: it is listed, and it makes the verdict "different". The verdict is always
      // "nothing listed", so that the compare view never says the two are the same while it
      // shows rows that differ.
      ids.push_back(id);
    } else if (here != nullptr) {
      if (here->GetStatusRaw() != PARM_UNAVAILABLE) ids.push_back(id);
    } else if (there != nullptr) {
      if (there->GetStatusRaw() != PARM_UNAVAILABLE) ids.push_back(id);
    }
  }
  // Every listed id is a difference.
  return ids.empty();
}

bool CDevObj::HasSameValues(CDevObj& other) {
  std::vector<uint16_t> scratch;
  return CompareDevices(other, scratch);
}

int CDevObj::BuildCompareRows(CDevObj& other, std::vector<uint16_t>& ids,
                              std::vector<std::unique_ptr<CCompareRow>>& rows) {
  if (CompareDevices(other, ids)) return 1;
  for (uint16_t id : ids) {
    CParameter* here = GetParameter(id);
    CParameter* there = other.GetParameter(id);
    if (here == nullptr || there == nullptr) return kNoSuchParameter;
    rows.push_back(std::make_unique<CCompareRow>(RowText(*here), RowText(*there),
                                                 here->GetCompareFlag() ? 1 : 0,
                                                 here->IsWizardValue() ? 1 : 0));
  }
  return 0;
}

void CDevObj::CopyValuesFrom(const CDevObj& other) {
  auto source = other.m_parameters.begin();
  for (auto it = m_parameters.begin(); it != m_parameters.end() && source != other.m_parameters.end();
       ++it, ++source) {
    (*it)->CopyValue(**source);
  }
}

std::unique_ptr<CDevObj> CDevObj::CreateOfflineCopy() const {
  CObject* made = GetRuntimeClass()->CreateObject();
  auto* copy = dynamic_cast<CDevObj*>(made);
  if (copy == nullptr) {
    delete made;
    return nullptr;
  }
  std::unique_ptr<CDevObj> result(copy);
  // The values go pair by pair along the lists; a class whose parameters follow what
  // its device reported (a generic device's table) may build other ones.
  if (!std::equal(m_parameters.begin(), m_parameters.end(), copy->m_parameters.begin(), copy->m_parameters.end(),
                  [](CParameter* here, CParameter* there) { return here->GetId() == there->GetId(); })) {
    return nullptr;
  }
  copy->CopyValuesFrom(*this);
  return result;
}

CDevObj& CDevObj::operator=(const CDevObj& other) {
  CopyValuesFrom(other);
  return *this;
}
