#pragma once
// Building blocks of the flow-wizard, units, flow-configuration and temperature-model tests: stand-ins
// for the model parameters these classes consult (a choice with its own device bits and
// sensor category, a units parameter with one gain and offset), and an offline device
// object with the program's strings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/catalogue/catalogue_fixture.h"

// A choice parameter of another group, as the model would hold it: readable, with a value,
// the configuration bits it adds to a block write, and a sensor category.
class StubChoice : public CParameter {
 public:
  StubChoice(CDevObj* owner, uint16_t id, int16_t choice, uint16_t status = PARM_VALID) {
    AttachTo(owner, nullptr, 14);
    m_id = id;
    m_kind = PARM_CHOICE;
    m_access = PARM_READABLE | PARM_WRITABLE;
    m_choice = choice;
    m_status = status;
  }
  void Set(int16_t choice) {
    m_choice = choice;
    m_status = PARM_VALID;
  }
  void SetStatus(uint16_t status) { m_status = status; }
  bool Changed() { return (GetStatus(1) & PARM_CHANGED) != 0; }
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override {
    *destination = static_cast<uint8_t>(value * bitsPerValue);
    return parm_result::kDone;
  }
  int ClassifyValue(int16_t) override { return category; }

  int bitsPerValue = 0;
  int category = 0;
};

// A units parameter: display = base x gain + offset while it has a value.
class StubUnits : public StubChoice {
 public:
  StubUnits(CDevObj* owner, uint16_t id, double gain = 1.0, double offset = 0.0,
            const std::string& text = "in")
      : StubChoice(owner, id, 0), gain_(gain), offset_(offset), text_(text) {}
  void SetConversion(double gain, double offset) {
    gain_ = gain;
    offset_ = offset;
  }
  double FromBaseUnits(double x) override { return x * gain_ + offset_; }
  double ToBaseUnits(double x) override { return (x - offset_) / gain_; }
  DeviceResult FormatValueText(std::string& out) override {
    out = text_;
    return parm_result::kDone;
  }

 private:
  double gain_;
  double offset_;
  std::string text_;
};

// A catalogue class as the model derives it: attached, with a status, its own access bits,
// and its members open to the test.
template <class Base>
class Model : public Base {
 public:
  explicit Model(CDevObj* owner, uint16_t status = PARM_UNKNOWN, CCommObj* link = nullptr) {
    this->AttachTo(owner, link, 14);
    this->m_status = status;
  }
  using Base::m_choice;
  using Base::m_number;
  using Base::m_pendingChoice;
  using Base::m_pendingNumber;
  using Base::m_pendingText;
  using Base::m_reply;
  using Base::m_request;
  using Base::m_status;
  using Base::m_valueText;
  using Base::m_writeState;
};

class Group2Test : public FakeLinkFixture {
 protected:
  void SetUp() override {
    host.strings = CatalogueStrings();
    dev = std::make_unique<CatalogueDevObj>();
  }

  template <class P>
  P* Add(P* parameter) {
    return dev->Add(parameter);
  }
  StubChoice* AddChoice(uint16_t id, int16_t choice, uint16_t status = PARM_VALID) {
    return Add(new StubChoice(dev.get(), id, choice, status));
  }
  std::string Text(CParameter* p) {
    std::string text = "unset";
    p->GetValueText(text, 0);
    return text;
  }
  std::vector<std::string> Texts(CParameter* p) {
    std::vector<std::string> texts;
    p->GetChoiceTexts(texts);
    return texts;
  }
  static bool Available(CParameter* p) { return !(p->GetStatus(0) & PARM_UNAVAILABLE); }
  // Request bytes 0..n-1.
  template <class P>
  static Bytes Request(P* p, size_t n) {
    return Bytes(p->m_request.begin(), p->m_request.begin() + static_cast<long>(n));
  }
};
