#pragma once
// Pieces of the magnetic-flow parameter tests: the catalogue test fixture with the
// program's strings, a device object the tests fill, and stand-ins for the parameters of
// other groups (a number with the device's three-byte encoding).

#include <gtest/gtest.h>

#include "models/magflow/magflow_support.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/catalogue/group1/group1_fixture.h"

// A number parameter of another group, encoded as a three-byte device number.
class TestNumber : public CParameter {
 public:
  TestNumber(CDevObj* owner, uint16_t id, double value, uint16_t status = PARM_VALID) {
    AttachTo(owner, nullptr, 14);
    m_id = id;
    m_kind = PARM_NUMERIC;
    m_access = PARM_READABLE | PARM_WRITABLE;
    m_status = status;
    m_number = value;
  }
  DeviceResult EncodeNumber(double value, uint8_t* destination) override {
    PutMagflowNumber(value, destination);
    return 0;
  }
  DeviceResult ToDisplay(double internal, double& display) override {
    display = internal;
    return 0;
  }
};

// Opens the protected members of a model class for the tests.
template <class Model>
class Open : public Model {
 public:
  using Model::Model;
  using Model::m_choice;
  using Model::m_flags;
  using Model::m_number;
  using Model::m_pendingChoice;
  using Model::m_pendingNumber;
  using Model::m_pendingText;
  using Model::m_reply;
  using Model::m_request;
  using Model::m_status;
  using Model::m_writeState;
  using Model::m_access;
};

class MagflowTest : public FakeLinkFixture {
 protected:
  void SetUp() override {
    host.strings = CatalogueStrings();
    dev = std::make_unique<CatalogueDevObj>();
  }
  // A device on a direct link whose image the test fills.
  void UseLink() {
    dev.reset();
    MakeDirectLink();
    dev = std::make_unique<CatalogueDevObj>(link.get());
  }
  template <class P>
  P* Add(P* parameter) {
    return dev->Add(parameter);
  }
};
