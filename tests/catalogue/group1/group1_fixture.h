#pragma once
// Pieces shared by the range, damping, process-value and download tests: model-style
// parameters with their value members open, stand-ins for the units and mode parameters of
// other groups, and the three-byte device number of a value.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "catalogue/range_parameters.h"
#include "tests/catalogue/catalogue_fixture.h"

// A catalogue class attached like a model class, with the number members open too.
template <class Base>
class Parm : public ModelParm<Base> {
 public:
  using ModelParm<Base>::ModelParm;
  using Base::m_number;
  using Base::m_pendingNumber;
  using Base::m_period;
  using Base::m_readState;
  using Base::m_uploadPhase;
};

// A units parameter: display = base x gain + offset; its value text is the unit name.
class TestUnits : public CParameter {
 public:
  TestUnits(CDevObj* owner, uint16_t id, std::string name, double gain = 1.0, double offset = 0.0)
      : m_gain(gain), m_offset(offset) {
    AttachTo(owner, nullptr, 14);
    m_id = id;
    m_kind = PARM_CHOICE;
    m_access = PARM_READABLE;
    m_status = PARM_VALID;
    m_valueText = std::move(name);
  }
  double FromBaseUnits(double x) override { return x * m_gain + m_offset; }
  double ToBaseUnits(double x) override { return (x - m_offset) / m_gain; }
  DeviceResult FormatValueText(std::string& out) override {
    out = m_valueText;
    return 0;
  }
  using CParameter::m_status;
  double m_gain;
  double m_offset;
};

// A choice parameter of another group: its choice, and the bits it puts into a shared byte.
class TestChoice : public CParameter {
 public:
  TestChoice(CDevObj* owner, uint16_t id, int16_t choice, std::map<int16_t, uint8_t> bits = {},
             uint16_t status = PARM_VALID, std::string text = "")
      : m_bits(std::move(bits)) {
    AttachTo(owner, nullptr, 14);
    m_id = id;
    m_kind = PARM_CHOICE;
    m_access = PARM_READABLE | PARM_WRITABLE;
    m_status = status;
    m_choice = choice;
    m_valueText = std::move(text);
  }
  DeviceResult EncodeChoice(int16_t value, uint8_t* destination) override {
    auto it = m_bits.find(value);
    *destination = it != m_bits.end() ? it->second : 0;
    return 0;
  }
  DeviceResult FormatValueText(std::string& out) override {
    out = m_valueText;
    return 0;
  }
  std::map<int16_t, uint8_t> m_bits;
};

// The three bytes the device keeps for a number.
inline Bytes DeviceNumber(double x) {
  uint8_t bytes[3] = {};
  EncodeThreeByteNumber(x, bytes);
  return Bytes(bytes, bytes + 3);
}

// The first n bytes of a request frame.
inline Bytes Frame(const ParmFrame& frame, size_t n) { return Bytes(frame.begin(), frame.begin() + n); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
