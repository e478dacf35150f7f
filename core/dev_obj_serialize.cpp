// The device object's record in a device document: the parameters' own records in list
// order, with the rules by which files of older program versions are read.

#include <map>

#include "core/dev_obj.h"
#include "core/device_classes.h"
#include "core/parameter.h"
#include "framework/archive/archive.h"

namespace {

// Older pressure and temperature files end their parameter records with this id.
constexpr uint16_t kLastIdOfOldFiles = 13;

// Older multivariable files (versions 0 and 1).
constexpr uint16_t kResumeReading = 110;   // reading resumes here
constexpr uint16_t kDesignTemperature = 111;  // not stored; takes the value of 112
constexpr uint16_t kDesignDensity = 112;
constexpr uint16_t kStandardDensity = 605;  // not stored; reading stops here
constexpr uint16_t kLowFlowCutoffLow = 126;  // 126 and 127 were stored the other way round
constexpr uint16_t kLowFlowCutoffHigh = 127;

// Parameters whose record the older multivariable files repeat, with the count of
// extra records (the last one read is the one kept).
const std::map<uint16_t, int> kExtraRecords = {{93, 1}, {117, 2}, {129, 3}, {135, 2}, {616, 8}};

bool ReadsUpToId13(const device_document::Format& format) {
  using namespace device_document;
  switch (format.deviceType) {
    case kTypeArvo:
    case kTypeZorvik:
      return format.version == 0;
    case kTypeTamrel:
      return format.version >= 0 && format.version <= 2;
    default:
      return false;
  }
}

bool IsOldMultivariable(const device_document::Format& format) {
  return format.deviceType == device_document::kTypeElvix && (format.version == 0 || format.version == 1);
}

}  // namespace

void CDevObj::Serialize(CArchive& archive) {
  try {
    if (archive.IsStoring()) {
      for (CParameter* parameter : m_parameters) parameter->Serialize(archive);
      return;
    }

    const device_document::Format format = device_document::LoadingFormat();
    // A parameter an older file holds no record of keeps a new device's value, but is
    // announced at its place in the list as if it had been read: what other parameters
    // derive from it (their availability, above all) then follows the whole configuration,
    // as after reading a complete file, and the document saves and reopens unchanged.
    if (ReadsUpToId13(format)) {
      bool reading = true;
      for (CParameter* parameter : m_parameters) {
        if (!reading) {
          parameter->NotifyChanged();
          continue;
        }
        parameter->Serialize(archive);
        if (parameter->GetId() == kLastIdOfOldFiles) reading = false;
      }
      return;
    }

    if (IsOldMultivariable(format)) {
      bool reading = true;
      for (CParameter* parameter : m_parameters) {
        const uint16_t id = parameter->GetId();
        if (id == kResumeReading) {
          reading = true;
        } else if (id == kDesignTemperature) {
          reading = false;
          if (CParameter* source = GetParameter(kDesignDensity)) parameter->CopyValue(*source);
          parameter->NotifyChanged();
          continue;
        } else if (id == kStandardDensity) {
          reading = false;
        }
        if (!reading) {
          parameter->NotifyChanged();
          continue;
        }

        CParameter* target = parameter;
        if (id == kLowFlowCutoffLow || id == kLowFlowCutoffHigh) {
          const uint16_t swapped = id == kLowFlowCutoffLow ? kLowFlowCutoffHigh : kLowFlowCutoffLow;
          if (CParameter* partner = GetParameter(swapped)) target = partner;
        }
        const auto extra = kExtraRecords.find(id);
        const int records = 1 + (extra != kExtraRecords.end() ? extra->second : 0);
        for (int i = 0; i < records; ++i) target->Serialize(archive);
      }
      return;
    }

    for (CParameter* parameter : m_parameters) parameter->Serialize(archive);
  } catch (...) {
    // A half-read object must not pass for a loaded one.
    FreeAll();
    throw;
  }
}
