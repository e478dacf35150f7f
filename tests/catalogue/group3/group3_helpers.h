#pragma once
// Pieces the temperature, selection, command, flow and design tests share: a model-style
// subclass with the value members open, a units parameter with a linear conversion, a
// plain choice parameter that stands for a partner the model would supply, and a fixture
// with the program's strings and a link whose image the test fills.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/catalogue/catalogue_fixture.h"

template <class Base>
class Parm : public ModelParm<Base> {
 public:
  Parm(CDevObj* owner, CCommObj* link, uint16_t status = PARM_VALID,
       uint16_t access = PARM_READABLE | PARM_WRITABLE)
      : ModelParm<Base>(owner, link, status, access) {}
  using Base::m_id;
  using Base::m_name;
  using Base::m_number;
  using Base::m_pendingNumber;
  using Base::m_unitsParameterId;
  using Base::m_listedFlag;
};

// A units parameter: valid choice, display = x * gain + offset.
class TestUnits : public CParameter {
 public:
  TestUnits(CDevObj* owner, uint16_t id, double gain = 1.0, double offset = 0.0)
      : gain_(gain), offset_(offset) {
    AttachTo(owner, nullptr, 14);
    m_id = id;
    m_kind = PARM_CHOICE;
    m_access = PARM_READABLE | PARM_WRITABLE;
    m_status = PARM_VALID;
    m_choice = 13;
  }
  double FromBaseUnits(double x) override { return x * gain_ + offset_; }
  double ToBaseUnits(double x) override { return (x - offset_) / gain_; }
  void SetStatus(uint16_t status) { m_status = status; }

 private:
  double gain_;
  double offset_;
};

// A choice (and number) parameter that answers its raw value and encodes a choice as
// choice x codeStep, standing for a model parameter the catalogue class reads.
class TestPartner : public CParameter {
 public:
  TestPartner(CDevObj* owner, uint16_t id, int16_t choice, uint8_t codeStep = 0, double number = 0.0)
      : codeStep_(codeStep) {
    AttachTo(owner, nullptr, 14);
    m_id = id;
    m_kind = PARM_CHOICE;
    m_access = PARM_READABLE | PARM_WRITABLE;
    m_status = PARM_VALID;
    m_choice = choice;
    m_number = number;
  }
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override {
    *destination = static_cast<uint8_t>(value * codeStep_);
    return 0;
  }
  DeviceResult EncodeNumber(double value, uint8_t* destination) override {
    // Marks where the number went: its integer part in the first byte.
    destination[0] = static_cast<uint8_t>(value);
    destination[1] = destination[2] = destination[3] = 0xEE;
    return 0;
  }
  bool IsValidChoice(int16_t) override { return true; }
  bool IsValidNumber(double&) override { return true; }
  DeviceResult ToInternal(double display, double& internal) override {
    internal = display;
    return 0;
  }
  DeviceResult ToDisplay(double internal, double& display) override {
    display = internal;
    return 0;
  }
  void SetStatus(uint16_t status) { m_status = status; }
  void StartWriting(int16_t pending) {
    m_pendingChoice = pending;
    m_writeState = PARM_OP_RUNNING;
  }
  ParmOpState WriteState() const { return m_writeState; }

 private:
  uint8_t codeStep_;
};

class Group3Fixture : public FakeLinkFixture {
 protected:
  void SetUp() override {
    auto strings = std::make_shared<std::map<unsigned, std::string>>(CatalogueStrings());
    host.stringSource = [strings](unsigned id) {
      auto it = strings->find(id);
      return it == strings->end() ? std::string() : it->second;
    };
  }
  // A device object on a link with no interface, its image loaded and empty.
  void MakeOnline() {
    MakeNoInterfaceLink();
    dev = std::make_unique<CatalogueDevObj>(link.get());
    link->Database().loaded = true;
  }
  void MakeOffline() { dev = std::make_unique<CatalogueDevObj>(); }
  CCommObj* Link() { return link.get(); }

  template <class P>
  Parm<P>* Add(uint16_t status = PARM_VALID, uint16_t access = PARM_READABLE | PARM_WRITABLE) {
    return dev->Add(new Parm<P>(dev.get(), link.get(), status, access));
  }
  TestPartner* Partner(uint16_t id, int16_t choice, uint8_t codeStep = 0, double number = 0.0) {
    return dev->Add(new TestPartner(dev.get(), id, choice, codeStep, number));
  }

  static Bytes Frame(const ParmFrame& frame, size_t count) {
    return Bytes(frame.begin(), frame.begin() + static_cast<long>(count));
  }
};
