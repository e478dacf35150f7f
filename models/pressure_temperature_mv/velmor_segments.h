#pragma once
// Velmor parameter file, custom-sensor characterisation: the seven segment limits, the a-d
// coefficients of six segments and the reverse polynomial (ids 645-679). The device keeps
// them but does not report them, so each value lives in the link's value cache under the
// device's tag between device objects.

#include <cstdint>

#include "catalogue/velmor_value_parameters.h"
#include "models/pressure_temperature_mv/velmor_frames.h"

enum class VelmorTableFrame : uint8_t { kLimit, kSegment, kPolynomial };

struct VelmorTableSpec {
  uint16_t id;
  VelmorTableFrame frame;
  uint8_t address;
  uint16_t firstOfFrame;  // the id at data position 0 of the frame (segment, polynomial)
};

// The description of a member id (645-679).
const VelmorTableSpec& VelmorTableMember(uint16_t id);

class CVelmorTableNumber : public CVelmorParm<CParmVelmorFloat> {
 public:
  // Leaves the value in the link's value cache.
  ~CVelmorTableNumber() override;
  DeviceResult PushToLink() override;
  DeviceResult BuildWriteRequest1() override;
  // For the device of the cached tag the cached value, else 0.0 (valid).
  DeviceResult DecodeFromUpload() override;

 protected:
  CVelmorTableNumber(CDevObj* owner, CCommObj* link, uint16_t languageCode, double initial, uint16_t id);
  const VelmorTableSpec& m_spec;
};

#define KIV_VELMOR_TABLE_MEMBERS(X)                                                            \
  X(CVelmorParmSegmentLimit1, 645) X(CVelmorParmSegmentLimit2, 646)                            \
  X(CVelmorParmSegmentLimit3, 647) X(CVelmorParmSegmentLimit4, 648)                            \
  X(CVelmorParmSegmentLimit5, 649) X(CVelmorParmSegmentLimit6, 650)                            \
  X(CVelmorParmSegmentLimit7, 651) X(CVelmorParmSegment1A, 652) X(CVelmorParmSegment1B, 653)   \
  X(CVelmorParmSegment1C, 654) X(CVelmorParmSegment1D, 655) X(CVelmorParmSegment2A, 656)       \
  X(CVelmorParmSegment2B, 657) X(CVelmorParmSegment2C, 658) X(CVelmorParmSegment2D, 659)       \
  X(CVelmorParmSegment3A, 660) X(CVelmorParmSegment3B, 661) X(CVelmorParmSegment3C, 662)       \
  X(CVelmorParmSegment3D, 663) X(CVelmorParmSegment4A, 664) X(CVelmorParmSegment4B, 665)       \
  X(CVelmorParmSegment4C, 666) X(CVelmorParmSegment4D, 667) X(CVelmorParmSegment5A, 668)       \
  X(CVelmorParmSegment5B, 669) X(CVelmorParmSegment5C, 670) X(CVelmorParmSegment5D, 671)       \
  X(CVelmorParmSegment6A, 672) X(CVelmorParmSegment6B, 673) X(CVelmorParmSegment6C, 674)       \
  X(CVelmorParmSegment6D, 675) X(CVelmorParmReversePolynomialA, 676)                           \
  X(CVelmorParmReversePolynomialB, 677) X(CVelmorParmReversePolynomialC, 678)                  \
  X(CVelmorParmReversePolynomialD, 679)

#define KIV_DECLARE_VELMOR_TABLE_MEMBER(Name, id) KIV_CONSTRUCTOR_ONLY_PARM(Name, CVelmorTableNumber, double)
KIV_VELMOR_TABLE_MEMBERS(KIV_DECLARE_VELMOR_TABLE_MEMBER)
#undef KIV_DECLARE_VELMOR_TABLE_MEMBER
