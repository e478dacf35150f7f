#pragma once
// A device object on the interface-box link to the box simulator, and a parameter that
// speaks transmitter frames through the box. Time is the fake clock; a tick of the test is
// one tick of the main window's timer: the device object is polled, then the link serviced.
//
// The parameter's request frame as the box path wants it:
//   [0][n][r][transmitter bytes][...]  n = transmitter bytes + 1 (the XOR the link adds),
//                                      r = the reply length expected (not sent)
// and its reply as the link hands it back:
//   [box status][m][transmitter status][data...][transmitter XOR][box XOR]

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/devobj/test_dev_obj.h"
#include "tests/core/modem/box_fixture.h"

// The box mode in the names of failed cases (found by argument-dependent lookup).
inline void PrintTo(InterfaceBox::Mode mode, std::ostream* out) {
  *out << (mode == InterfaceBox::Mode::Analog ? "Analog" : "Tessel4");
}

// The transmitter's reply behind the box: status, data, and the XOR of both.
inline Bytes TransmitterReply(uint8_t status, const Bytes& data = {}) {
  Bytes reply = {status};
  reply.insert(reply.end(), data.begin(), data.end());
  reply.push_back(InterfaceBox::Xor(reply));
  return reply;
}

// The box frame that carries a transmitter request: [01][n][bytes][their XOR][XOR].
inline Bytes BoxTransmitterFrame(const Bytes& transmitterBytes) {
  Bytes data = transmitterBytes;
  data.push_back(InterfaceBox::Xor(transmitterBytes));
  return InterfaceBox::MakeRequest(0x01, data);
}

class BoxParameter : public ScriptedParameter {
 public:
  BoxParameter(CDevObj* owner, CCommObj* link, uint16_t id, uint16_t status)
      : ScriptedParameter(owner, link, id, PARM_NUMERIC, status) {
    m_readStepCount = 2;
    m_writeStepCount = 2;
  }

  using CParameter::m_pendingNumber;

  // The read: these transmitter bytes; the reply carries readLength data bytes after the
  // transmitter's status byte, high byte first.
  Bytes readRequest = {0x80};
  uint8_t readLength = 2;
  // The write: these transmitter bytes followed by the value as one byte.
  Bytes writeHead = {0x21};

  // What every parser's reply check answered, and the link's box failure flag just after
  // it, in order.
  std::vector<DeviceResult> checks;
  std::vector<bool> boxFailures;
  // The read state each read ended with (the device object takes it away afterwards).
  std::vector<ParmOpState> readStates;
  // Runs as the read request is built, just before it is sent: a test arms the box's
  // faults here, so they hit the answer to this request and not a periodic box check.
  std::function<void()> onReadBuild;
  std::function<void()> onWriteBuild;

  DeviceResult ReadTick() override {
    const bool running = m_readState == PARM_OP_RUNNING;
    const DeviceResult answer = CParameter::ReadTick();
    if (running && m_readState != PARM_OP_RUNNING) readStates.push_back(m_readState);
    return answer;
  }

  DeviceResult BuildReadRequest1() override {
    if (onReadBuild) onReadBuild();
    Fill(readRequest, static_cast<uint8_t>(readLength + 2));
    return 0;
  }
  DeviceResult ParseReadReply1() override {
    const DeviceResult check = Check();
    if (check != 0) return check;
    double value = 0;
    for (unsigned i = 0; i < readLength; ++i) value = value * 256 + m_reply[3 + i];
    SetDeviceStatusBits(m_reply[2]);
    m_number = value;
    m_status = PARM_VALID;
    return 0;
  }

  DeviceResult BuildWriteRequest1() override {
    writeBuildTimes.push_back(CurrentClock().Tick());
    if (onWriteBuild) onWriteBuild();
    Bytes bytes = writeHead;
    bytes.push_back(static_cast<uint8_t>(m_pendingNumber));
    Fill(bytes, 2);
    return 0;
  }
  DeviceResult ParseWriteReply1() override {
    const DeviceResult check = Check();
    if (check != 0) return check;
    SetDeviceStatusBits(m_reply[2]);
    m_number = m_pendingNumber;
    m_status = PARM_VALID;
    return 0;
  }

 private:
  DeviceResult Check() {
    const DeviceResult check = CheckReplyStatus();
    checks.push_back(check);
    boxFailures.push_back(m_link != nullptr && m_link->BoxFailure());
    return check;
  }
  void Fill(const Bytes& transmitterBytes, uint8_t replyLength) {
    m_request.fill(0);
    m_request[0] = 0;  // a transmitter request: the link sends it as box command 1
    m_request[1] = static_cast<uint8_t>(transmitterBytes.size() + 1);
    m_request[2] = replyLength;
    for (size_t i = 0; i < transmitterBytes.size(); ++i) m_request[3 + i] = transmitterBytes[i];
  }
};

class BoxDevObj : public TestDevObj {
 public:
  BoxDevObj(CStatusSink* sink, CCommObj* link) : TestDevObj(sink, link) {}
  BoxParameter* AddBox(uint16_t id, uint16_t status = PARM_VALID) {
    auto* parameter = new BoxParameter(this, m_link, id, status);
    AddParameter(parameter, true);
    return parameter;
  }
};

class BoxDevObjTest : public BoxLinkTest {
 protected:
  void SetUp() override {
    BoxLinkTest::SetUp();
    // Every sleep of the program is noted with its length; the simulator still catches up.
    clock.SetSleepHook([this](uint32_t ms) {
      sleeps.push_back(ms);
      Settle();
    });
  }
  void TearDown() override {
    dev.reset();
    BoxLinkTest::TearDown();
  }

  // The box link in the given mode and a device object attached to it.
  void MakeDevice(InterfaceBox::Mode mode = InterfaceBox::Mode::Analog) {
    box.SetMode(mode);
    MakeBoxLink();
    dev = std::make_unique<BoxDevObj>(&sink, link.get());
    gross = dev->AddGrossStatus();
    ASSERT_EQ(dev->Attach(), 0);
  }

  // Starts recording afresh: what the simulator received, and the program's sleeps.
  void ClearAll() {
    ClearRecord();
    sleeps.clear();
  }

  void PollTick(uint32_t ms = 165) {
    clock.Advance(ms);
    Settle();
    dev->Poll();
    Settle();
    link->ServiceLink();
  }

  bool TickUntilNotice(size_t count = 1, int maxTicks = 200) {
    for (int i = 0; i < maxTicks && sink.notices.size() < count; ++i) PollTick();
    return sink.notices.size() >= count;
  }

  // The box frames that carried transmitter requests (command 1), with their arrival ticks;
  // the box's own periodic checks are left out.
  std::vector<StampedFrame> TransmitterFrames() const {
    std::vector<StampedFrame> frames;
    for (const StampedFrame& frame : ReceivedFrames()) {
      if (frame.bytes[0] == 0x01) frames.push_back(frame);
    }
    return frames;
  }

  RecordingSink sink;
  std::unique_ptr<BoxDevObj> dev;
  ScriptedParameter* gross = nullptr;
  std::vector<uint32_t> sleeps;
};
