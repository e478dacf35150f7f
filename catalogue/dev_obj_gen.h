#pragma once
// CDevObjGen: the identification device. The application builds one over the link to find
// out what is connected, to upload a device's database image and as the source of a
// download. It holds only Tag ID, Transmitter Type, Upload and Gross Status.

#include <string>

#include "catalogue/command_parameters.h"
#include "catalogue/identity_parameters.h"
#include "catalogue/status_parameters.h"
#include "core/dev_obj.h"

class CCommObj;
class CStatusSink;

// Tag ID of the identification device. Online it starts unknown (it is read from the
// device, not taken from an image); it never leaves its tag in the link's value cache.
class CGenParmTagId : public CParmTagId {
 public:
  CGenParmTagId(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                const std::string& initialText);
  ~CGenParmTagId() override;
};

// Transmitter Type of the identification device: unread online, so that an upload fills it.
class CGenParmTransmitterType : public CParmTransmitterType {
 public:
  CGenParmTransmitterType(CDevObj* owner, CCommObj* link, uint16_t languageCode,
                          int16_t initialChoice);
};

// Upload of the identification device: writable only, and available only online.
class CGenParmUpload : public CParmUpload {
 public:
  CGenParmUpload(CDevObj* owner, CCommObj* link, uint16_t languageCode);
};

// Gross Status of the identification device: readable and unread online, unavailable offline.
class CGenParmGrossStatus : public CParmGrossStatus {
 public:
  CGenParmGrossStatus(CDevObj* owner, CCommObj* link, uint16_t languageCode);
};

class CDevObjGen : public CDevObj {
  KIV_DECLARE_SERIAL(CDevObjGen)

 public:
  // Creates Tag ID ("?????"), Transmitter Type ("NULL"), Upload and Gross Status, each at
  // the head of the parameter list, then attaches to the link (when one is given) with the
  // keep flag. The language code is the host's.
  explicit CDevObjGen(CStatusSink* sink = nullptr, CCommObj* link = nullptr, bool keep = false);
  ~CDevObjGen() override;

  // Copies the other device object's values pair by pair; answers this object.
  CDevObjGen* CopyFrom(const CDevObj& other) override;
};

// Enters the catalogue's device classes in the device-class registry. A program that links
// the catalogue statically calls it at start-up, so that loading a document can build them
// even when nothing else names them. True when every class was accepted.
bool RegisterCatalogueDeviceClasses();
