#pragma once
// A Tamrel device object offline, or online on an in-memory direct link whose database
// image a test fills by hand, with the program's strings and the fake clock.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/parameter.h"
#include "core/status_sink.h"
#include "models/pressure_temperature_mv/tamrel_device.h"
#include "models/pressure_temperature_mv/tamrel_members.h"
#include "tests/catalogue/catalogue_fixture.h"

// Open access to a parameter's frames and values for the tests (through member pointers,
// so no object is ever cast to a type it does not have).
class TamrelPeek : public CParameter {
 public:
  static ParmFrame& Request(CParameter* p) { return p->*(&TamrelPeek::m_request); }
  static double& Number(CParameter* p) { return p->*(&TamrelPeek::m_number); }
  static double& Pending(CParameter* p) { return p->*(&TamrelPeek::m_pendingNumber); }
  static int16_t& Choice(CParameter* p) { return p->*(&TamrelPeek::m_choice); }
  static int16_t& PendingChoice(CParameter* p) { return p->*(&TamrelPeek::m_pendingChoice); }
  static std::string& Text(CParameter* p) { return p->*(&TamrelPeek::m_valueText); }
  static uint16_t& Status(CParameter* p) { return p->*(&TamrelPeek::m_status); }
  static uint16_t& Access(CParameter* p) { return p->*(&TamrelPeek::m_access); }
};

// The request frame's bytes: 00, the count, then count bytes.
inline Bytes TamrelFrame(CParameter* p) {
  const ParmFrame& frame = TamrelPeek::Request(p);
  return Bytes(frame.begin(), frame.begin() + 2 + frame[1]);
}

class TamrelFixture : public FakeLinkFixture {
 protected:
  void SetUp() override { host.strings = CatalogueStrings(); }
  void TearDown() override {
    tamrel.reset();
    FakeLinkFixture::TearDown();
  }
  void MakeOffline() { tamrel = std::make_unique<CDevObjTamrel>(nullptr, 14, nullptr, false); }
  // Online on a direct link with an empty image (nothing answers the parameters' frames).
  void MakeOnline() {
    MakeDirectLink();
    tamrel = std::make_unique<CDevObjTamrel>(nullptr, 14, link.get(), true);
  }
  CParameter* P(uint16_t id) { return tamrel->GetParameter(id); }
  void SetChoice(uint16_t id, int16_t c) {
    TamrelPeek::Choice(P(id)) = c;
    TamrelPeek::Status(P(id)) = PARM_VALID;
  }
  void SetNumber(uint16_t id, double x) {
    TamrelPeek::Number(P(id)) = x;
    TamrelPeek::Status(P(id)) = PARM_VALID;
  }
  void SetText(uint16_t id, const std::string& t) {
    TamrelPeek::Text(P(id)) = t;
    TamrelPeek::Status(P(id)) = PARM_VALID;
  }
  // The parameter's upload step while the image is loaded; its status afterwards.
  uint16_t Decode(uint16_t id) {
    P(id)->DecodeFromUpload();
    return P(id)->GetStatusRaw();
  }

  std::unique_ptr<CDevObjTamrel> tamrel;
};
