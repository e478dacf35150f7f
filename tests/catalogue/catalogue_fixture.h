#pragma once
// Shared pieces of the catalogue tests: the program's string table, model-style subclasses
// of the catalogue classes (attached and with a chosen status, as a device class builds
// them), and links on an in-memory port (direct interface, or no interface at all) whose
// database image a test fills by hand.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/identity_parameters.h"
#include "catalogue/status_parameters.h"
#include "core/comm_obj.h"
#include "core/dev_obj.h"
#include "core/host_stub.h"
#include "platform/clock.h"
#include "platform/fake_port.h"

using Bytes = std::vector<uint8_t>;

// The program's string table (language/strings.tsv): exact texts for the tests.
inline std::map<unsigned, std::string> CatalogueStrings() {
  std::map<unsigned, std::string> table;
  std::ifstream in(std::string(KIV_FIXTURES_DIR) + "/../../language/strings.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    table[static_cast<unsigned>(std::stoul(line.substr(0, tab)))] = line.substr(tab + 1);
  }
  return table;
}

// A catalogue class as a model device class would derive it: attached to its owner and
// link, with the status and access the test picks, and its members open to the test.
template <class Base>
class ModelParm : public Base {
 public:
  ModelParm(CDevObj* owner, CCommObj* link, uint16_t status,
            uint16_t access = PARM_READABLE | PARM_WRITABLE) {
    this->AttachTo(owner, link, 14);
    this->m_status = status;
    this->m_access = access;
  }
  using Base::m_access;
  using Base::m_auxText;
  using Base::m_changed;
  using Base::m_choice;
  using Base::m_choiceTextBase;
  using Base::m_flags;
  using Base::m_pendingChoice;
  using Base::m_pendingText;
  using Base::m_readStepCount;
  using Base::m_reply;
  using Base::m_request;
  using Base::m_status;
  using Base::m_step;
  using Base::m_targetKind;
  using Base::m_valueText;
  using Base::m_writeState;
  using Base::m_writeStepCount;
};

// Sensor Type with the three choices and the text base a pressure model gives it.
class TestSensorType : public ModelParm<CParmSensorType> {
 public:
  TestSensorType(CDevObj* owner, CCommObj* link, uint16_t status)
      : ModelParm<CParmSensorType>(owner, link, status, PARM_READABLE | PARM_WRITABLE) {
    m_choiceValues = {0, 1, 2};
    m_choiceTextBase = 33000;
  }
};

// A device object the tests fill with catalogue parameters.
class CatalogueDevObj : public CDevObj {
 public:
  explicit CatalogueDevObj(CCommObj* link = nullptr, CStatusSink* sink = nullptr)
      : CDevObj(sink, link) {}
  template <class P>
  P* Add(P* parameter) {
    AddParameter(parameter, true);
    return parameter;
  }
  short Attach(bool keep = false) { return AttachLink(keep); }
};

// A link on an in-memory port with the fake clock. MakeDirectLink: a direct interface
// answers the probe and is usable; MakeNoInterfaceLink: nothing answers at all.
class FakeLinkFixture : public ::testing::Test {
 protected:
  void MakeLink(bool direct) {
    auto owned = std::make_unique<FakePort>();
    port = owned.get();
    port->SetOnWrite([this, direct](const Bytes& bytes) {
      if (direct && bytes == Bytes{0x18, 0x06, 0x06, 0x55, 0xAA, 0x23}) {
        port->QueueInput({0x05, 0x2A, 0x55});
      }
    });
    link = std::make_unique<CCommObj>(std::move(owned));
    if (direct) {
      for (int i = 0; i < 3; ++i) {
        clock.Advance(165);
        link->ServiceLink();
      }
      ASSERT_TRUE(link->IsDirectConnected());
    } else {
      ASSERT_FALSE(link->IsDirectConnected());
      ASSERT_FALSE(link->IsModemConnected());
    }
  }
  void MakeDirectLink() { MakeLink(true); }
  void MakeNoInterfaceLink() { MakeLink(false); }

  // Stores image bytes from position first on and marks the image loaded.
  void SetImage(unsigned first, const Bytes& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      link->Database().SetByte(first + static_cast<unsigned>(i), bytes[i]);
    }
    link->Database().loaded = true;
  }

  void TearDown() override {
    dev.reset();
    link.reset();
  }

  HostStub host;
  ScopedHost scopedHost{host};
  FakeClock clock{100000};
  ScopedClock scopedClock{&clock};
  FakePort* port = nullptr;  // owned by the link
  std::unique_ptr<CCommObj> link;
  std::unique_ptr<CatalogueDevObj> dev;
};
