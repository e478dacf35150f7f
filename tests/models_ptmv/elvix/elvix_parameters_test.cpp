// Elvix parameter classes: construction rules, image decoders and request frames.

#include <gtest/gtest.h>

#include "models/pressure_temperature_mv/elvix_basic_parameters.h"
#include "models/pressure_temperature_mv/elvix_config_parameters.h"
#include "models/pressure_temperature_mv/elvix_status_parameters.h"
#include "models/pressure_temperature_mv/elvix_units_parameters.h"
#include "tests/catalogue/catalogue_fixture.h"

namespace {

template <class P>
class Open : public P {
 public:
  using P::P;
  using P::m_pendingChoice;
  using P::m_pendingNumber;
  using P::m_reply;
  using P::m_request;
  using P::m_flags;
  using P::m_pendingFlags;
};

Bytes Frame(const ParmFrame& frame, size_t count) {
  return Bytes(frame.begin(), frame.begin() + static_cast<long>(count));
}

class ElvixTest : public FakeLinkFixture {
 protected:
  void SetUp() override {
    auto strings = std::make_shared<std::map<unsigned, std::string>>(CatalogueStrings());
    host.stringSource = [strings](unsigned id) {
      auto it = strings->find(id);
      return it == strings->end() ? std::string() : it->second;
    };
  }
  void Online() {
    MakeNoInterfaceLink();
    dev = std::make_unique<CatalogueDevObj>(link.get());
  }
  void Offline() { dev = std::make_unique<CatalogueDevObj>(); }
};

TEST_F(ElvixTest, NumberRuleCountsOnlyAbove1e38AsUnknown) {
  Offline();
  auto* exact = dev->Add(new CElvixParmLowerRangeValue(dev.get(), nullptr, 14, 1e38));
  auto* above = dev->Add(new CElvixParmUpperRangeValue(dev.get(), nullptr, 14, 1.1e38));
  EXPECT_EQ(exact->GetStatus(0) & ~PARM_CHANGED, PARM_VALID);
  EXPECT_EQ(above->GetStatus(0) & ~PARM_CHANGED, PARM_UNKNOWN);
  EXPECT_EQ(exact->GetName(), "Lower Range Value PV1 (DP)");
}

TEST_F(ElvixTest, SensorTypeImageByteDecodes) {
  struct Case { uint8_t byte; int16_t choice; uint16_t status; };
  const Case cases[] = {{0x31, 10, PARM_VALID}, {0x03, 21, PARM_UNKNOWN}, {0x05, 5, PARM_VALID},
                        {0xE1, 1, PARM_VALID}};
  for (const Case& c : cases) {
    Online();
    SetImage(59, {c.byte});
    auto* sensor = dev->Add(new CElvixParmSensorType(dev.get(), link.get(), 14, 21));
    sensor->DecodeFromUpload();
    int16_t choice = 21;
    if (c.status == PARM_VALID) {
      EXPECT_EQ(sensor->GetChoiceEx(choice, 3), 0);
    }
    EXPECT_EQ(choice, c.choice) << int(c.byte);
    EXPECT_EQ(sensor->GetStatus(0) & ~PARM_CHANGED, c.status) << int(c.byte);
    dev.reset();
    link.reset();
  }
}

TEST_F(ElvixTest, SensorTypeWriteSendsTheInputBlock) {
  Offline();
  auto* sensor = dev->Add(new Open<CElvixParmSensorType>(dev.get(), nullptr, 14, 0));
  EXPECT_EQ(sensor->BuildWriteRequest1(), parm_result::kMissingParameter);
  dev->Add(new CElvixParmLineFilter(dev.get(), nullptr, 14, 1));
  dev->Add(new CElvixParmColdJunctionCompensationSelection(dev.get(), nullptr, 14, 0));
  dev->Add(new CElvixParmTcFaultDetect(dev.get(), nullptr, 14, 0));
  dev->Add(new CElvixParmOutput(dev.get(), nullptr, 14, 0));
  sensor->m_pendingChoice = 5;
  ASSERT_EQ(sensor->BuildWriteRequest1(), 0);
  EXPECT_EQ(Frame(sensor->m_request, 10),
            (Bytes{0x00, 0x08, 0x02, 0xB1, 0x05, 0x01, 0x05, 0xFF, 0xFF, 0xFF}));
}

TEST_F(ElvixTest, PvTypeTakesByte33OnlyWithBothModeBits) {
  Online();
  SetImage(32, {0x01, 0xE8});
  auto* type = dev->Add(new CElvixParmPvType(dev.get(), link.get(), 14, 16));
  type->DecodeFromUpload();
  EXPECT_EQ(type->GetStatus(0) & ~PARM_CHANGED, PARM_UNREAD);
  SetImage(32, {0x03, 0xE8});
  type->DecodeFromUpload();
  std::string text;
  EXPECT_EQ(type->GetValueText(text, 0), 0);
  EXPECT_EQ(text, "PV1 - PV3 w/SV1");
}

TEST_F(ElvixTest, EngineeringUnitsPv1CodesAndWrite) {
  Online();
  SetImage(49, {0xD6});
  auto* units = dev->Add(new Open<CElvixParmEngUnits>(dev.get(), link.get(), 14, 114));
  units->DecodeFromUpload();
  std::string text;
  units->GetValueText(text, 0);
  EXPECT_EQ(text, "ATM");
  uint8_t code = 0;
  units->EncodeChoice(3, &code);
  EXPECT_EQ(code, 0x36);
  SetImage(49, {0xF6});
  units->MarkUnread();
  units->DecodeFromUpload();
  EXPECT_EQ(units->GetStatus(0) & ~PARM_CHANGED, PARM_UNKNOWN);
}

TEST_F(ElvixTest, DetailStatusRepliesSetFlagsAndLinkModes) {
  Online();
  auto* status = dev->Add(new Open<CElvixParmDetailStatus>(dev.get(), link.get(), 14));
  auto reply = [status](uint8_t a, uint8_t b, uint8_t c) {
    status->m_reply.fill(0);
    status->m_reply[3] = a;
    status->m_reply[4] = b;
    status->m_reply[5] = c;
  };
  reply(0x01, 0x00, 0x00);
  ASSERT_EQ(status->ParseReadReply1(), 0);
  reply(0x00, 0x10, 0xF0);
  ASSERT_EQ(status->ParseReadReply2(), 0);
  reply(0x00, 0x00, 0x80);
  ASSERT_EQ(status->ParseReadReply3(), 0);
  for (int flag = 0; flag < 72; ++flag) {
    const bool set = flag == 0 || flag == 36 || (flag >= 44 && flag <= 47) || flag == 71;
    EXPECT_EQ(status->m_flags[static_cast<size_t>(flag)], set ? 1 : 0) << flag;
  }
  EXPECT_TRUE(link->IsInputMode(1));
  for (int pv = 1; pv <= 4; ++pv) EXPECT_TRUE(link->IsOutputMode(pv));
}

TEST_F(ElvixTest, TemperatureConversions) {
  Offline();
  auto* sv = dev->Add(new CElvixParmSvUnits(dev.get(), nullptr, 14, 15));
  EXPECT_DOUBLE_EQ(sv->FromBaseUnits(25.0), 298.14844);
  auto* design = dev->Add(new CElvixParmDesignDefaultTemperatureUnits(dev.get(), nullptr, 14, 13));
  EXPECT_NEAR(design->FromBaseUnits(300.0), 26.85156, 1e-9);
  auto* diameter = dev->Add(new CElvixParmDiameterUnits(dev.get(), nullptr, 14, 60));
  EXPECT_NEAR(diameter->FromBaseUnits(0.1), 3.937, 1e-12);
}

}  // namespace
