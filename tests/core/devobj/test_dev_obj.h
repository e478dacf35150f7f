#pragma once
// A device object for the tests and the parameter class it is built from. A
// ScriptedParameter speaks the test transmitter's frames (tests/sim/test_device.h): each
// read request reads a few bytes of the device's memory, a write stores one byte. Knobs let
// a test make a builder wait or fail, and records show what the step machine did.

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/parameter.h"
#include "core/status_sink.h"
#include "platform/clock.h"
#include "tests/sim/test_device.h"
#include "tests/support/accepting_parameter.h"
#include "tests/support/recording_sink.h"

class ScriptedParameter : public AcceptingParameter {
 public:
  ScriptedParameter(CDevObj* owner, CCommObj* link, uint16_t id, uint16_t kind,
                    uint16_t status)
      : AcceptingParameter(owner, link, id, kind, status) {}

  // One read request per entry: (address, count). Sets the read step count to match.
  void SetReads(std::vector<std::pair<uint8_t, uint8_t>> requests) {
    reads = std::move(requests);
    m_readStepCount = static_cast<uint16_t>(2 * reads.size());
  }

  using CParameter::m_changed;
  using CParameter::m_readState;
  using CParameter::m_readStepCount;
  using CParameter::m_reply;
  using CParameter::m_status;
  using CParameter::m_step;
  using CParameter::m_stepPhase;
  using CParameter::m_writeState;
  using CParameter::m_writeStepCount;
  using CParameter::m_flags;
  using CParameter::m_choice;
  using CParameter::m_number;
  using CParameter::m_period;
  using CParameter::m_waitTick;

  DeviceResult Commit() override {
    ++commits;
    m_number = m_pendingNumber;
    m_writeState = PARM_OP_DONE;
    m_status = PARM_VALID;
    NotifyChanged();
    return 0;
  }

  DeviceResult BuildReadRequest1() override { return BuildRead(0); }
  DeviceResult BuildReadRequest2() override { return BuildRead(1); }
  DeviceResult BuildReadRequest3() override { return BuildRead(2); }
  DeviceResult ParseReadReply1() override { return ParseRead(0); }
  DeviceResult ParseReadReply2() override { return ParseRead(1); }
  DeviceResult ParseReadReply3() override { return ParseRead(2); }

  DeviceResult BuildWriteRequest1() override {
    writeBuildTimes.push_back(CurrentClock().Tick());
    if (DeviceResult r = NextBuildAnswer()) return r;
    const double value = m_kind == PARM_COMMAND ? m_commandArgument : m_pendingNumber;
    // A value that is not a byte (no value yet: PARM_NO_VALUE) goes out as 0.
    const uint8_t byte = value >= 0 && value <= 255 ? static_cast<uint8_t>(value) : 0;
    Fill(TestDevice::WriteRequest(writeAddress, {byte}));
    return 0;
  }
  DeviceResult ParseWriteReply1() override {
    if (DeviceResult r = CheckReplyStatus()) return r;
    // The test transmitter's own status byte: 0x50 busy.
    if ((m_reply[2] & 0x70) == 0x50) return parm_result::kDeviceBusy;
    m_number = m_pendingNumber;
    m_status = PARM_VALID;
    return 0;
  }

  std::vector<std::pair<uint8_t, uint8_t>> reads;
  uint8_t writeAddress = 0x80;
  // Builders answer these first, one per call, before building (2200 waits, other codes fail).
  std::vector<DeviceResult> buildAnswers;

  std::vector<uint8_t> readBytes;
  std::vector<short> linkStateAtBuild;
  std::vector<short> linkStateAtParse;
  std::vector<uint32_t> writeBuildTimes;
  int commits = 0;

 private:
  DeviceResult NextBuildAnswer() {
    if (buildAnswers.empty()) return 0;
    const DeviceResult r = buildAnswers.front();
    buildAnswers.erase(buildAnswers.begin());
    return r;
  }
  void Fill(const std::vector<uint8_t>& frame) {
    m_request.fill(0);
    for (size_t i = 0; i < frame.size(); ++i) m_request[i] = frame[i];
  }
  DeviceResult BuildRead(size_t k) {
    if (m_link != nullptr) linkStateAtBuild.push_back(m_link->GetState());
    if (DeviceResult r = NextBuildAnswer()) return r;
    if (k >= reads.size()) return parm_result::kNotSupported;
    Fill(TestDevice::ReadRequest(reads[k].first, reads[k].second));
    return 0;
  }
  DeviceResult ParseRead(size_t k) {
    if (m_link != nullptr) linkStateAtParse.push_back(m_link->GetState());
    if (DeviceResult r = CheckReplyStatus()) return r;
    if (k == 0) readBytes.clear();
    for (unsigned i = 0; i < reads[k].second; ++i) readBytes.push_back(m_reply[2 + i]);
    if (k + 1 == reads.size()) {
      double value = 0;
      for (uint8_t b : readBytes) value = value * 256 + b;
      m_number = value;
      m_status = PARM_VALID;
    }
    return 0;
  }
};

class TestDevObj : public CDevObj {
 public:
  TestDevObj(CStatusSink* sink, CCommObj* link) : CDevObj(sink, link) {}

  ScriptedParameter* Add(uint16_t id, uint16_t kind = PARM_NUMERIC, uint16_t status = PARM_VALID) {
    auto* parameter = new ScriptedParameter(this, m_link, id, kind, status);
    AddParameter(parameter, true);
    return parameter;
  }
  // Gross Status, valid with no flag set.
  ScriptedParameter* AddGrossStatus() { return Add(parm_id::kGrossStatus, PARM_STATUS, PARM_VALID); }
  short Attach(bool keep = false) { return AttachLink(keep); }

  DeviceResult Read(uint16_t id, uint16_t modeWord = 2, uint16_t tag = 0) {
    return StartOperation(CDevObjOperation::kRead, id, modeWord, tag,
                          [this](CParameter& p, uint16_t mode) { return p.GetNumber(readTarget, mode); });
  }
  DeviceResult Write(uint16_t id, double value, uint16_t modeWord = 0, uint16_t tag = 0) {
    return StartOperation(CDevObjOperation::kWrite, id, modeWord, tag,
                          [value](CParameter& p, uint16_t mode) { return p.SetNumber(value, mode); });
  }
  DeviceResult Command(uint16_t id, int32_t argument, uint16_t tag = 0) {
    return StartOperation(CDevObjOperation::kWrite, id, 0, tag,
                          [argument](CParameter& p, uint16_t mode) { return p.SetCommand(argument, mode); });
  }

  double readTarget = 0;
};
