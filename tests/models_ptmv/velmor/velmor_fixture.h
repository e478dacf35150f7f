/*
 * Builds Velmor devices for the tests, either offline (no sink, no link) or online on a fake
 * direct link whose port records each written frame and answers it with a checksummed reply. SetUp
 * installs a string source from the catalogue, and TearDown destroys the device before the link
 * fixture's own teardown. Peek opens a parameter's protected frames and values so tests can set
 * them directly and inspect built frames. Single, Sealed and Concat build expected byte frames,
 * and TickUntilNotice drives the fake clock, the device poll and the link until the sink receives
 * a notice.
 */
#pragma once
// A Velmor device object on a link whose direct interface answers every Velmor frame with a
// good write reply, with the program's strings and the fake clock.

#include <gtest/gtest.h>

#include <cstring>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/comm_obj.h"
#include "core/status_sink.h"
#include "core/parameter.h"
#include "models/pressure_temperature_mv/velmor_device.h"
#include "models/pressure_temperature_mv/velmor_sensor.h"
#include "tests/catalogue/catalogue_fixture.h"

// Open access to a parameter's frames and values for the tests (through member pointers,
// so no object is ever cast to a type it does not have).
class Peek : public CParameter {
 public:
  // &Peek::m_request names a member inherited from CParameter, so its type is a pointer to a
  // CParameter member and can be applied to any CParameter; naming it through Peek is what grants
  // access to the protected member.
  static ParmFrame& Request(CParameter* p) { return p->*(&Peek::m_request); }
  static ParmFrame& Reply(CParameter* p) { return p->*(&Peek::m_reply); }
  static double& Number(CParameter* p) { return p->*(&Peek::m_number); }
  static double& Pending(CParameter* p) { return p->*(&Peek::m_pendingNumber); }
  static int16_t& Choice(CParameter* p) { return p->*(&Peek::m_choice); }
  static int16_t& PendingChoice(CParameter* p) { return p->*(&Peek::m_pendingChoice); }
  static std::string& Text(CParameter* p) { return p->*(&Peek::m_valueText); }
  static uint16_t& Status(CParameter* p) { return p->*(&Peek::m_status); }
  static uint16_t& Step(CParameter* p) { return p->*(&Peek::m_step); }
  static ParmOpState& WriteState(CParameter* p) { return p->*(&Peek::m_writeState); }
};

// Gives the float's bit pattern, most significant byte first; for example, Single(250.0f) yields
// 43 7A 00 00. The memcpy copies the bits without reading the float through an integer pointer.
inline Bytes Single(float x) {
  uint32_t bits = 0;
  std::memcpy(&bits, &x, 4);
  return {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
          static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
}

// Appends the byte sum modulo 256; for example, {18 04 04} gets 0x20, giving {18 04 04 20}.
inline Bytes Sealed(Bytes frame) {
  uint8_t sum = 0;
  for (uint8_t b : frame) sum = static_cast<uint8_t>(sum + b);
  frame.push_back(sum);
  return frame;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The request's second byte is taken as the total frame length, checksum included; for example,
// {18 04 04 20} has length 4, so only the built bytes are compared and not the rest of the buffer.
inline Bytes FrameBytes(CParameter* p) {
  const ParmFrame& frame = Peek::Request(p);
  return Bytes(frame.begin(), frame.begin() + frame[1]);
}

struct SinkNotice {
  uint16_t id;
  uint16_t status;
  uint16_t tag;
};

class VelmorSink : public CStatusSink {
 public:
  // Each notice is appended in arrival order; tests check notices[0], so the first completion is
  // the one that counts.
  void Notify(uint16_t id, uint16_t status, uint16_t tag) override { notices.push_back({id, status, tag}); }
  std::vector<SinkNotice> notices;
};

class VelmorFixture : public FakeLinkFixture {
 protected:
  void SetUp() override {
    // The map is held by shared_ptr so that every copy of the lambda keeps it alive; an id missing
    // from the catalogue yields an empty string.
    auto strings = std::make_shared<std::map<unsigned, std::string>>(CatalogueStrings());
    host.stringSource = [strings](unsigned id) {
      auto it = strings->find(id);
      return it == strings->end() ? std::string() : it->second;
    };
  }
  void TearDown() override {
    // The device is destroyed first, while the link it was built on still exists.
    velmor.reset();
    FakeLinkFixture::TearDown();
  }
  // Online on a direct interface that answers every frame with [10 04 00 sum].
  void MakeOnline() {
    MakeDirectLink();
    port->SetOnWrite([this](const Bytes& bytes) {
      // Writes shorter than four bytes, and one fixed six-byte frame, are neither recorded nor
      // answered; every other write is logged and gets a reply.
      if (bytes.size() >= 4 && bytes != Bytes{0x18, 0x06, 0x06, 0x55, 0xAA, 0x23}) {
        frames.push_back(bytes);
        // replyLead is read when each write happens, so a test can change it before issuing a
        // command.
        port->QueueInput(Sealed({replyLead, 0x04, 0x00}));
      }
    });
    velmor = std::make_unique<CDevObjVelmor>(&sink, 14, link.get(), true);
  }
  // Without a sink or a link, nothing can be sent and no notice can arrive.
  void MakeOffline() { velmor = std::make_unique<CDevObjVelmor>(nullptr, 14, nullptr, false); }
  CParameter* P(uint16_t id) { return velmor->GetParameter(id); }
  // Each tick advances the fake clock by 165, polls the device and then services the link; the
  // loop stops at the first notice, so at most 400 × 165 = 66,000 clock units pass.
  bool TickUntilNotice(int maxTicks = 400) {
    for (int i = 0; i < maxTicks && sink.notices.empty(); ++i) {
      clock.Advance(165);
      velmor->Poll();
      link->ServiceLink();
    }
    return !sink.notices.empty();
  }
  // Valid values for a parameter (offline-style set without the device).
  void SetNumber(uint16_t id, double x) {
    // These setters set value and status directly, without building a frame, to give a builder or
    // decoder the partner values it reads.
    Peek::Number(P(id)) = x;
    Peek::Status(P(id)) = PARM_VALID;
  }
  void SetChoice(uint16_t id, int16_t c) {
    Peek::Choice(P(id)) = c;
    Peek::Status(P(id)) = PARM_VALID;
  }
  void SetText(uint16_t id, const std::string& t) {
    Peek::Text(P(id)) = t;
    Peek::Status(P(id)) = PARM_VALID;
  }

  VelmorSink sink;
  std::unique_ptr<CDevObjVelmor> velmor;
  // The frames are the accepted writes in the order they were sent.
  std::vector<Bytes> frames;
  uint8_t replyLead = 0x10;
};
