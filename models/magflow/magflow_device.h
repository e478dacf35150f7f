#pragma once
// The device objects of the magnetic flow meters: CDevObjFenwa (device type 32008, 86
// parameters from the Fenwa file), CDevObjFenwaSV (32009, 100 parameters from the Garrox
// file) and CDevObjFenwaMV (165 parameters from the Holvin file, built only when a document
// holding one is loaded). Each constructor creates its parameters in its fixed order, each
// at the head of the list (so the list, and with it a document's parameter records, runs
// in the reverse order), then attaches to the link when one is given.
//
// A download sets the meter's detector tube (sensor type, number of dummies and diameter)
// and its communication mode, message length and PV type with the rest of the
// configuration, so the download dialog asks before it changes them (GetHardwareValues).
//
// The meters keep their flow units out of the list (Engineering Units PV1 always, Units
// Mode on the Garrox and Holvin files): prints and compares leave them out. A text export
// carries them all the same (GetExportedUnlisted), since its flows mean nothing without
// them and an import would otherwise take them in whatever units the document has.

#include <cstdint>
#include <vector>

#include "core/dev_obj.h"

class CCommObj;
class CStatusSink;

#define KIV_MAGFLOW_DEVICE_CLASS(Name, count, pvCount, flaggedCount)                              \
  class Name : public CDevObj {                                                                   \
    KIV_DECLARE_SERIAL(Name)                                                                      \
                                                                                                  \
   public:                                                                                        \
    static constexpr int kParameterCount = count;                                                 \
    explicit Name(CStatusSink* sink = nullptr, CCommObj* link = nullptr, bool keep = false);      \
    /* Every parameter takes the application's language code, whatever is passed here. */       \
    Name(CStatusSink* sink, uint16_t languageCode, CCommObj* link, bool keep);                    \
    short GetPvCount() override { return pvCount; }                                               \
    short GetFlaggedPvCount() override { return flaggedCount; }                                   \
    void GetPvKinds(uint16_t kinds[4]) override;                                                  \
    void GetPvFlags(uint32_t flags[4]) override;                                                  \
    std::vector<HardwareValue> GetHardwareValues() const override;                                \
    std::vector<uint16_t> GetExportedUnlisted() const override;                                   \
  };

KIV_MAGFLOW_DEVICE_CLASS(CDevObjFenwa, 86, 1, 1)
KIV_MAGFLOW_DEVICE_CLASS(CDevObjFenwaSV, 100, 1, 1)
KIV_MAGFLOW_DEVICE_CLASS(CDevObjFenwaMV, 165, 4, 2)

#undef KIV_MAGFLOW_DEVICE_CLASS

// Enters the three device classes in the device-class registry (for programs that link
// the models statically) and the factories of device types 32008 and 32009.
bool RegisterMagflowDeviceClasses();
