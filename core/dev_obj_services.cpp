// The device object's id-based services: starting reads and writes, direct queries,
// periodic reads, synchronous access with a temporary change of units, the message text of
// a failed operation.

#include <algorithm>
#include <exception>
#include <vector>

#include "core/dev_obj.h"
#include "core/exceptions.h"
#include "core/host.h"
#include "core/parameter.h"
#include "core/stopping_value.h"
#include "core/stringx.h"

namespace {

// String resources of the operation messages.
constexpr unsigned kWarningText = 34720;         // code 10
constexpr unsigned kFailedText = 56896;          // code 100, and every code without a text
constexpr unsigned kFailureText = 56929;         // code 51, 172 and codes treated as 51
constexpr unsigned kHeldValueUnreadText = 31129;  // a value kept as the device holds it, unread
constexpr unsigned kLimitUnreadText = 31130;      // a limit the range values are kept against, unread
constexpr unsigned kValueNotHeldText = 31201;     // a value the document holds none for, not written
constexpr unsigned kBaseOfCodes50 = 56878;       // codes 50-99
constexpr unsigned kBaseOfCodes100 = 56796;      // codes 100-224
constexpr unsigned kBaseOfCodes225 = 56691;      // codes 225-249
constexpr unsigned kBaseOfBoxCodes = 10008 - 250;  // interface-box codes 250-255

constexpr const char* kNoErrorMessage = "No error message is available";

// The id of a parameter's units parameter. CParameter keeps it for its own units text and
// offers no accessor; the device object reads it through this derived class's access to
// the protected member.
struct UnitsIdReader : CParameter {
  static uint16_t Of(const CParameter& parameter) {
    return parameter.*(&UnitsIdReader::m_unitsParameterId);
  }
};

// Runs a write whose parameter call may throw: the exception's message is shown and the
// write answers CDevObj::kStartThrew (StartOperation has removed its record already).
template <class Start>
DeviceResult GuardedWrite(Start start) {
  try {
    return start();
  } catch (const CExceptionBase& e) {
    e.ReportError();
  } catch (const std::exception& e) {
    const std::string text = e.what();
    Host().MessageBox(text.empty() ? kNoErrorMessage : text, mb::kOk, 0);
  } catch (...) {
    Host().MessageBox(kNoErrorMessage, mb::kOk, 0);
  }
  return CDevObj::kStartThrew;
}

// The scheme of every synchronous operation. With units 0 the value step runs and is
// waited for. Otherwise the units parameter's choice is read and kept, the requested units
// are written, the value step runs, and the kept choice is written back. Every start that
// does not answer 0 throws at once: it left no operation to wait for, so a wait would only
// run out its passes (or take another operation's notice for its own). When the value step
// fails after the units were switched, they are switched back before the failure passes
// on, so that the device is not left in units nobody asked for.
template <class ValueStep>
void ThroughRelated(CDevObj& device, uint16_t id, uint16_t callerTag, int16_t units,
                    ValueStep valueStep) {
  auto fail = [&device](uint16_t failedId) { throw CParmException(&device, &device, failedId); };
  if (units == 0) {
    if (valueStep() != 0) fail(id);
    device.WaitForParameter(id);
    return;
  }

  uint16_t unitsId = 0;
  if (device.GetUnitsParameterId(id, unitsId) != 0) fail(id);
  int16_t savedUnits = 0;
  if (device.ReadParameterChoice(unitsId, savedUnits, CDevObjOperation::kKeepChanged, callerTag) != 0) {
    fail(unitsId);
  }
  device.WaitForParameter(unitsId);
  if (device.WriteParameterChoice(unitsId, units, 0, callerTag) != 0) fail(unitsId);
  device.WaitForParameter(unitsId);

  try {
    if (valueStep() != 0) fail(id);
    device.WaitForParameter(id);
  } catch (const CParmException&) {
    try {
      if (device.WriteParameterChoice(unitsId, savedUnits, 0, callerTag) == 0) {
        device.WaitForParameter(unitsId);
      }
    } catch (const CParmException&) {
      // The first failure is the one to report.
    }
    throw;
  }

  if (device.WriteParameterChoice(unitsId, savedUnits, 0, callerTag) != 0) fail(unitsId);
  device.WaitForParameter(unitsId);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Starting operations

DeviceResult CDevObj::ReadParameterText(uint16_t id, std::string& destination, uint16_t modeWord,
                                        uint16_t callerTag) {
  return StartOperation(CDevObjOperation::kRead, id, modeWord, callerTag,
                        [&destination](CParameter& p, uint16_t mode) {
                          return p.GetValueText(destination, mode);
                        });
}

DeviceResult CDevObj::ReadParameterNumber(uint16_t id, double& destination, uint16_t modeWord,
                                          uint16_t callerTag) {
  return StartOperation(CDevObjOperation::kRead, id, modeWord, callerTag,
                        [&destination](CParameter& p, uint16_t mode) {
                          return p.GetNumber(destination, mode);
                        });
}

DeviceResult CDevObj::ReadParameterChoice(uint16_t id, int16_t& destination, uint16_t modeWord,
                                          uint16_t callerTag) {
  return StartOperation(CDevObjOperation::kRead, id, modeWord, callerTag,
                        [&destination](CParameter& p, uint16_t mode) {
                          return p.GetChoice(destination, mode);
                        });
}

DeviceResult CDevObj::ReadParameterFlagNames(uint16_t id, std::vector<std::string>& destination,
                                             uint16_t modeWord, uint16_t callerTag) {
  return StartOperation(CDevObjOperation::kRead, id, modeWord, callerTag,
                        [&destination](CParameter& p, uint16_t mode) {
                          return p.GetFlagNames(destination, mode);
                        });
}

DeviceResult CDevObj::WriteParameterText(uint16_t id, const std::string& value, uint16_t modeWord,
                                         uint16_t callerTag) {
  return StartOperation(CDevObjOperation::kWrite, id, modeWord, callerTag,
                        [&value](CParameter& p, uint16_t mode) { return p.SetValueText(value, mode); });
}

DeviceResult CDevObj::WriteParameterChoice(uint16_t id, int16_t value, uint16_t modeWord,
                                           uint16_t callerTag) {
  return GuardedWrite([&] {
    return StartOperation(CDevObjOperation::kWrite, id, modeWord, callerTag,
                          [value](CParameter& p, uint16_t mode) { return p.SetChoice(value, mode); });
  });
}

DeviceResult CDevObj::WriteParameterNumber(uint16_t id, double value, uint16_t modeWord,
                                           uint16_t callerTag) {
  return GuardedWrite([&] {
    return StartOperation(CDevObjOperation::kWrite, id, modeWord, callerTag,
                          [value](CParameter& p, uint16_t mode) { return p.SetNumber(value, mode); });
  });
}

DeviceResult CDevObj::WriteParameterCommand(uint16_t id, int32_t argument, uint16_t modeWord,
                                            uint16_t callerTag) {
  return GuardedWrite([&] {
    return StartOperation(CDevObjOperation::kWrite, id, modeWord, callerTag,
                          [argument](CParameter& p, uint16_t mode) {
                            return p.SetCommand(argument, mode);
                          });
  });
}

void CDevObj::FindParametersByName(const CParameterNameIndex& names, const std::string& name,
                                   std::vector<uint16_t>& ids) const {
  names.Find(name, ids);
  // A file's rows are of exported parameters (the listed ones and those the model exports
  // though they are not listed): where an exported parameter has the name, one that is not
  // exported does not take the value (the Elvix's Low Flow Cutoff Low is the transmitter's,
  // read only, and the flow wizard's, not listed).
  if (std::any_of(ids.begin(), ids.end(), [this](uint16_t candidate) { return IsExported(candidate); })) {
    std::erase_if(ids, [this](uint16_t candidate) { return !IsExported(candidate); });
  }
}

DeviceResult CDevObj::WriteParameterTextByName(const CParameterNameIndex& names, const std::string& name,
                                               const std::string& value, uint16_t modeWord,
                                               uint16_t callerTag, uint16_t& id) {
  // Two parameters of a device may share a display name (the Velmor's sensor class, 21,
  // and its sensor name, 638, are both "Sensor Type"), and a text file names a parameter
  // only by its display name. Taking always the first of the name, as the name lookup
  // does, would hand it the other's value, which it refuses, and leave the other unset:
  // a device's own export would not come back whole. So a refused value goes on to the
  // next parameter of that name; the file format stays as it is.
  std::vector<uint16_t> ids;
  FindParametersByName(names, name, ids);
  // The ids are those named before the first write: a write that renames another
  // parameter does not add it to or take it from this list.
  if (ids.empty()) return kNoSuchParameter;
  id = ids.front();
  DeviceResult first = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    const DeviceResult result = WriteParameterText(ids[i], value, modeWord, callerTag);
    if (result == 0) {
      id = ids[i];
      return result;
    }
    if (i == 0) first = result;
  }
  return first;
}

// ---------------------------------------------------------------------------------------
// Direct queries

int CDevObj::FindParameterId(const std::string& name, uint16_t& id) const {
  for (CParameter* parameter : m_parameters) {
    if (parameter->GetName() == name) {
      id = parameter->GetId();
      return 0;
    }
  }
  return kNoSuchParameter;
}

int CDevObj::FindParameterId(const CParameterNameIndex& names, const std::string& name, uint16_t& id) const {
  std::vector<uint16_t> ids;
  names.Find(name, ids);
  if (ids.empty()) return kNoSuchParameter;
  id = ids.front();
  return 0;
}

CParameterNameIndex::CParameterNameIndex(const CDevObj& device) {
  size_t position = 0;
  for (CParameter* parameter : device.Parameters()) {
    const Entry entry{position++, parameter->GetId()};
    if (parameter->NameFollowsValues()) {
      m_live.emplace_back(entry, parameter);
    } else {
      m_fixed[parameter->GetName()].push_back(entry);
    }
  }
}

void CParameterNameIndex::Find(const std::string& name, std::vector<uint16_t>& ids) const {
  ids.clear();
  static const std::vector<Entry> kNone;
  const auto named = m_fixed.find(name);
  const std::vector<Entry>& fixed = named == m_fixed.end() ? kNone : named->second;
  // The live names of the moment, merged with the indexed ones by place in the list.
  auto next = fixed.begin();
  for (const auto& [entry, parameter] : m_live) {
    if (parameter->GetName() != name) continue;
    for (; next != fixed.end() && next->position < entry.position; ++next) ids.push_back(next->id);
    ids.push_back(entry.id);
  }
  for (; next != fixed.end(); ++next) ids.push_back(next->id);
}

int CDevObj::GetParameterStatus(uint16_t id, uint16_t& status) const {
  CParameter* parameter = GetParameter(id);
  if (parameter == nullptr) return kNoSuchParameter;
  status = parameter->GetStatus(0);
  return 0;
}

int CDevObj::GetParameterChoiceTexts(uint16_t id, std::vector<std::string>& texts) const {
  CParameter* parameter = GetParameter(id);
  if (parameter == nullptr) return kNoSuchParameter;
  texts.clear();
  if (parameter->GetChoiceTexts(texts) <= 0) return kNoSuchParameter;
  return 0;
}

int CDevObj::GetParameterLimits(uint16_t id, std::vector<double>& limits) const {
  CParameter* parameter = GetParameter(id);
  if (parameter == nullptr) return kNoSuchParameter;
  if (parameter->GetLimits(limits) <= 0) return kNoSuchParameter;
  return 0;
}

int CDevObj::GetUnitsParameterId(uint16_t id, uint16_t& unitsId) const {
  CParameter* parameter = GetParameter(id);
  if (parameter == nullptr) return kNoSuchParameter;
  unitsId = UnitsIdReader::Of(*parameter);
  return 0;
}

DeviceResult CDevObj::GetParameterMaxTextLength(uint16_t id, uint16_t& length) const {
  CParameter* parameter = GetParameter(id);
  if (parameter == nullptr) return kNoSuchParameter;
  return parameter->GetMaxTextLength(length);
}

DeviceResult CDevObj::GetParameterUnitsText(uint16_t id, std::string& text) const {
  CParameter* parameter = GetParameter(id);
  if (parameter == nullptr) return kNoSuchParameter;
  return parameter->GetUnitsText(text);
}

DeviceResult CDevObj::SetParameterPeriod(uint16_t id, uint16_t milliseconds) {
  CParameter* parameter = GetParameter(id);
  if (parameter == nullptr) return kNoSuchParameter;
  return parameter->SetPeriod(milliseconds);
}

DeviceResult CDevObj::ClearParameterPeriod(uint16_t id) {
  CParameter* parameter = GetParameter(id);
  if (parameter == nullptr) return kNoSuchParameter;
  return parameter->ClearPeriod();
}

int CDevObj::GetParameterPeriod(uint16_t id, uint16_t& milliseconds) const {
  CParameter* parameter = GetParameter(id);
  if (parameter == nullptr) return kNoSuchParameter;
  milliseconds = parameter->GetPeriod();
  return 0;
}

DeviceResult CDevObj::SetPeriodicRead(uint16_t id, bool on) {
  return on ? SetParameterPeriod(id, kPeriodicReadMs) : ClearParameterPeriod(id);
}

bool CDevObj::IsReadable(uint16_t id) const {
  CParameter* parameter = GetParameter(id);
  return parameter != nullptr && (parameter->GetAccess() & PARM_READABLE) != 0;
}

bool CDevObj::IsWritable(uint16_t id) const {
  CParameter* parameter = GetParameter(id);
  return parameter != nullptr && (parameter->GetAccess() & PARM_WRITABLE) != 0;
}

bool CDevObj::IsListed(uint16_t id) const {
  CParameter* parameter = GetParameter(id);
  return parameter != nullptr && parameter->IsListed();
}

uint16_t CDevObj::GetAccessInUse(uint16_t id) const {
  CParameter* parameter = GetParameter(id);
  return parameter != nullptr ? parameter->GetAccessInUse() : 0;
}

bool CDevObj::IsExported(uint16_t id) const {
  if (IsListed(id)) return true;
  const std::vector<uint16_t> unlisted = GetExportedUnlisted();
  return std::find(unlisted.begin(), unlisted.end(), id) != unlisted.end();
}

bool CDevObj::IsWizardValue(uint16_t id) const {
  CParameter* parameter = GetParameter(id);
  return parameter != nullptr && parameter->IsWizardValue();
}

bool CDevObj::IsValueValid(CParameter* parameter) {
  if (parameter == nullptr) return false;
  return (parameter->GetStatusRaw() & (PARM_UNAVAILABLE | PARM_UNKNOWN | PARM_UNREAD)) == 0;
}

// ---------------------------------------------------------------------------------------
// Synchronous access

void CDevObj::ReadThroughRelated(uint16_t id, std::string& destination, uint16_t callerTag,
                                 int16_t units) {
  ThroughRelated(*this, id, callerTag, units, [&] {
    return ReadParameterText(id, destination, CDevObjOperation::kKeepChanged, callerTag);
  });
}

void CDevObj::ReadNumberThroughRelated(uint16_t id, double& destination, uint16_t callerTag,
                                       int16_t units) {
  std::string text;
  ReadThroughRelated(id, text, callerTag, units);
  CStringX expression(text);
  if (!UsesDotDecimal(Host().LanguageCode())) expression.ReplaceChar(',', '.');
  destination = expression.Evaluate();
}

void CDevObj::ReadChoiceThroughRelated(uint16_t id, int16_t& destination, uint16_t callerTag,
                                       int16_t units) {
  ThroughRelated(*this, id, callerTag, units, [&] {
    return ReadParameterChoice(id, destination, CDevObjOperation::kKeepChanged, callerTag);
  });
}

void CDevObj::WriteTextThroughRelated(uint16_t id, const std::string& value, uint16_t callerTag,
                                      int16_t units) {
  ThroughRelated(*this, id, callerTag, units,
                 [&] { return WriteParameterText(id, value, 0, callerTag); });
}

void CDevObj::WriteNumberThroughRelated(uint16_t id, double value, uint16_t callerTag,
                                        int16_t units) {
  ThroughRelated(*this, id, callerTag, units,
                 [&] { return WriteParameterNumber(id, value, 0, callerTag); });
}

void CDevObj::WriteChoiceThroughRelated(uint16_t id, int16_t value, uint16_t callerTag,
                                        int16_t units) {
  ThroughRelated(*this, id, callerTag, units,
                 [&] { return WriteParameterChoice(id, value, 0, callerTag); });
}

bool CDevObj::ValueTextEquals(uint16_t id, unsigned stringId) {
  std::string text;
  try {
    ReadThroughRelated(id, text, 0, 0);
  } catch (const CParmException&) {
    return false;
  }
  return text == Host().LoadString(stringId);
}

bool CDevObj::UsesDotDecimal(int languageCode) {
  if (languageCode < 0) return false;
  if (languageCode >= 50) return true;
  return CParameter::UsesDotDecimal(static_cast<uint16_t>(languageCode));
}

// ---------------------------------------------------------------------------------------
// A write stopped before its first request

uint16_t CDevObj::ValueNotHeld(uint16_t id) const {
  const auto* stopping = dynamic_cast<const CStoppingValue*>(GetParameter(id));
  if (stopping == nullptr || !stopping->StoppedWithoutValue()) return parm_id::kNone;
  return GetParameter(stopping->StoppingValueId()) != nullptr ? stopping->StoppingValueId() : parm_id::kNone;
}

// ---------------------------------------------------------------------------------------
// Message of a failed operation

int CDevObj::FormatDeviceError(uint16_t id, uint16_t resultCode, std::string& destination) const {
  CParameter* parameter = GetParameter(id);
  if (parameter == nullptr) return kNoSuchParameter;
  const unsigned code = resultCode & 0xFF;
  if (code == 0) return kNoSuchParameter;

  if (code >= 250) {
    destination = Host().LoadString(kBaseOfBoxCodes + code);
    return 0;
  }
  unsigned stringId = kFailureText;
  if (code == 10) {
    stringId = kWarningText;
  } else if (code >= 50 && code <= 99) {
    stringId = kBaseOfCodes50 + code;
  } else if (code >= 100 && code <= 224) {
    stringId = code == 172 ? kFailureText : kBaseOfCodes100 + code;
  } else if (code >= 225) {
    stringId = kBaseOfCodes225 + code;
  }
  // A write that stopped at a value it carries is reported under that value's name: the
  // technician has to mend the value, not the command. One that stopped because the device
  // could not be read for a value it sends as the device holds it says so.
  CParameter* named = parameter;
  if (const auto* stopping = dynamic_cast<const CStoppingValue*>(parameter)) {
    if (CParameter* value = GetParameter(stopping->StoppingValueId())) named = value;
    if (stopping->StoppedReadingHeldValue()) stringId = kHeldValueUnreadText;
    if (stopping->StoppedReadingLimit()) stringId = kLimitUnreadText;
    // Nothing failed on the line: the document lacks a value the write must send.
    if (stopping->StoppedWithoutValue() && named != parameter) {
      destination = FormatText(Host().LoadString(kValueNotHeldText), ValueName(stopping->StoppingValueId()), std::to_string(code));
      return 0;
    }
  }
  std::string text = Host().LoadString(stringId);
  if (text.empty()) text = Host().LoadString(kFailedText);
  destination = FormatText(text, named->GetName(), std::to_string(code));
  return 0;
}
