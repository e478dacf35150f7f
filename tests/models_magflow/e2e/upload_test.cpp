// Upload of the three magnetic-flow kinds through the simulated box, on the analog path and
// in a Tessel mode, into the real device class: each parameter of a representative set
// shows what its image bytes say, worked out here from the bytes; a byte the upload did not
// bring leaves its parameter unknown.

#include "tests/models_magflow/e2e/magflow_e2e_fixture.h"

namespace {

using magflow_e2e::Bcd2;
using magflow_e2e::DeviceNumber;
using magflow_e2e::FlowAt1ms;

struct UploadCase {
  int kind;
  InterfaceBox::Mode mode;
  const char* name;
};

class MagflowUploadTest : public MagflowE2eTest, public ::testing::WithParamInterface<UploadCase> {
 protected:
  // The image bytes of the representative set.
  void Configure() { magflow_e2e::ConfigureMeterImage(*device); }

  // A number parameter: the value from its bytes when they came, else unknown.
  void ExpectNumber(uint16_t id, bool present, double expected, double shown = NAN) {
    SCOPED_TRACE("id " + std::to_string(id));
    if (!present) {
      EXPECT_EQ(Status(id), PARM_UNKNOWN);
      return;
    }
    EXPECT_EQ(Status(id), PARM_VALID);
    EXPECT_NEAR(Raw(id), expected, std::fabs(expected) * 1e-6 + 1e-9);
    if (!std::isnan(shown)) {
      EXPECT_NEAR(Shown(id), shown, std::fabs(shown) * 1e-6 + 1e-9);
    }
  }
  void ExpectChoice(uint16_t id, bool present, int16_t expected, const char* text = nullptr) {
    SCOPED_TRACE("id " + std::to_string(id));
    if (!present) {
      EXPECT_EQ(Status(id), PARM_UNKNOWN);
      return;
    }
    EXPECT_EQ(Status(id), PARM_VALID);
    EXPECT_EQ(Choice(id), expected);
    if (text != nullptr) {
      EXPECT_EQ(Text(id), text);
    }
  }
};

TEST_P(MagflowUploadTest, DecodedValuesFollowTheImageBytes) {
  const UploadCase& c = GetParam();
  MakeMeter(c.kind, 31 + c.kind, c.mode);
  Configure();
  ASSERT_NO_FATAL_FAILURE(Upload());
  const bool fenwa = c.kind == 4;
  const bool holvin = c.kind == 6;
  if (c.kind == 4) Build<CDevObjFenwa>();
  if (c.kind == 5) Build<CDevObjFenwaSV>();
  if (c.kind == 6) Build<CDevObjFenwaMV>();

  // Tag.
  if (Present(1, 8)) {
    EXPECT_EQ(Status(0), PARM_VALID);
    EXPECT_EQ(Text(0), "FT-204");
  }

  // Detector: 100 mm; 2 dummies with QCX (Holvin: QEX, no dummies); the range limit
  // follows from them.
  ASSERT_TRUE(Present(59) && Present(60));
  const uint8_t b59 = device->Byte(59);
  const double mm = 100.0;
  ExpectChoice(471, true, device->Byte(60), "100.0");
  EXPECT_DOUBLE_EQ(Shown(471), mm);
  const int dummies = b59 >> 4;
  const int sensorCode = b59 & 0x0F;
  ExpectChoice(21, true, sensorCode == 2 ? 2 : 4, sensorCode == 2 ? "QCX" : "QEX");
  const double url = FlowAt1ms(mm) * (holvin ? 1 : dummies + 1);
  ExpectNumber(26, true, url);
  if (!holvin) ExpectChoice(470, true, static_cast<int16_t>(dummies), "2");

  // Range: the values are held as fractions of the range limit and shown in l/h.
  const bool range = Present(9, 6);
  const double lrv = DeviceNumber(device->Byte(9), device->Byte(10), device->Byte(11));
  const double span = DeviceNumber(device->Byte(12), device->Byte(13), device->Byte(14));
  ExpectNumber(1, range, lrv);
  ExpectNumber(9, range, lrv + span, (lrv + span) * url * 1000.0);
  if (range) {
    EXPECT_NEAR(Shown(5), span * url * 1000.0, 1e-3);
  }

  // Units: byte 188 (Fenwa: mode in the top bits and index below; Garrox, Holvin: the
  // combined index), here volume flow, index 2.
  const bool units = Present(188);
  ExpectChoice(135, units, 0, "Volume Flow");
  ExpectChoice(51, units, 2, "l/h");

  // Damping: code 9 is 2 s on every model.
  ExpectNumber(13, Present(15), 2.0);

  // Excitation current.
  ExpectNumber(493, Present(174, 3), DeviceNumber(device->Byte(174), device->Byte(175), device->Byte(176)));

  // Card and functions from bytes 152-154.
  const bool functions = Present(152, 3);
  ExpectChoice(479, functions, 1, "Display Only");
  ExpectChoice(481, functions, 1, "Open Collector");
  ExpectChoice(483, functions, 1, "A: Normal Add");
  ExpectChoice(482, functions, holvin ? 0 : 2);
  // The contact functions: the Fenwa's own (it has no hardware DIDO Config), the DODO
  // board's on the Garrox and Holvin.
  ExpectChoice(484, functions, device->Byte(154) >> 4);
  ExpectChoice(485, functions, device->Byte(154) & 0x0F);

  // Pulse block 158-163 (the card is open collector, so the pulse settings are available).
  ExpectChoice(486, Present(158), 85);
  ExpectNumber(487, Present(159, 3), DeviceNumber(device->Byte(159), device->Byte(160), device->Byte(161)));
  ExpectChoice(488, Present(162), device->Byte(162));
  ExpectNumber(489, Present(163), Bcd2(device->Byte(163)));

  // Flow display block 179-183: hysteresis BCD, alarm limits signed bytes, cutoff.
  ExpectChoice(480, Present(179), 1, "Flow");
  ExpectNumber(507, Present(180), Bcd2(device->Byte(180)));
  ExpectChoice(510, Present(183), 1);
  ExpectNumber(511, Present(183), Bcd2(device->Byte(183) & 0x7F));
  // The first alarm limits: the Fenwa's own, the DODO board's on the Garrox and Holvin.
  if (!fenwa) {
    ASSERT_TRUE(Present(115));
    ExpectChoice(526, true, 3, "DODO");
  }
  ExpectNumber(508, Present(181), static_cast<int8_t>(device->Byte(181)));
  ExpectNumber(509, Present(182), static_cast<int8_t>(device->Byte(182)));

  // Contact and failsafe byte 184: bits 4-5 clear is "Normally Closed".
  const bool contacts = Present(184);
  ExpectChoice(505, contacts, device->Byte(184) & 0x03);
  // Contact Type 1 exists while the contact output has a function (the Fenwa) or the board
  // has a contact output (the Garrox and Holvin DODO board).
  ExpectChoice(476, contacts, 1, "Normally Closed");
}

INSTANTIATE_TEST_SUITE_P(Kinds, MagflowUploadTest,
                         ::testing::Values(UploadCase{4, InterfaceBox::Mode::Analog, "FenwaAnalog"},
                                           UploadCase{5, InterfaceBox::Mode::Analog, "GarroxAnalog"},
                                           UploadCase{6, InterfaceBox::Mode::Analog, "HolvinAnalog"},
                                           UploadCase{4, InterfaceBox::Mode::Tessel6, "FenwaTessel6"},
                                           UploadCase{5, InterfaceBox::Mode::Tessel6, "GarroxTessel6"},
                                           UploadCase{6, InterfaceBox::Mode::Tessel6, "HolvinTessel6"}),
                         [](const ::testing::TestParamInfo<UploadCase>& info) { return std::string(info.param.name); });

// The Holvin's Tessel stream leaves out the pulse weight's last two bytes, the pulse width
// and the dropout: those parameters stay unknown.
TEST_F(MagflowE2eTest, HolvinTesselStreamLeavesItsMissingBytesUnknown) {
  MakeMeter(6, 77, InterfaceBox::Mode::Tessel6);
  device->SetByte(152, 0x48);
  ASSERT_NO_FATAL_FAILURE(Upload());
  Build<CDevObjFenwaMV>();
  for (int n : {160, 161, 162, 163}) EXPECT_FALSE(link->Database().IsPresent(n)) << n;
  for (uint16_t id : {487, 488, 489}) EXPECT_EQ(Status(id), PARM_UNKNOWN) << "id " << id;
  std::string text;
  EXPECT_EQ(online->ReadParameterText(488, text, 0, 3), 0);
  EXPECT_EQ(text, "?????");
}

}  // namespace

namespace {

// What the Totalizer card relies on: reading Pulse Output (490) from the meter also gives
// Active Range (491) its value and its changed mark, so the card shows the range.
TEST_F(MagflowE2eTest, PulseOutputReadMarksTheActiveRangeChanged) {
  MakeMeter(4, 90, InterfaceBox::Mode::Analog);
  ASSERT_NO_FATAL_FAILURE(Upload());
  Build<CDevObjFenwa>();
  // Block 2D now answers range 1 and 50 %.
  device->SetByte(170, 0x01);
  device->SetByte(171, 0x46);
  device->SetByte(172, 0xC8);
  device->SetByte(173, 0x00);
  online->GetParameter(491)->GetStatus(1);  // forget the mark of the upload
  sink.notices.clear();
  double x = 0;
  const DeviceResult started = online->ReadParameterNumber(490, x, 2, 7);
  ASSERT_TRUE(started == 0 || started == 3) << started;
  for (int i = 0; i < 200 && sink.notices.empty(); ++i) PollTick();
  ASSERT_FALSE(sink.notices.empty());
  EXPECT_EQ(sink.notices.back().id, 490);
  EXPECT_NEAR(Raw(490), magflow_e2e::DeviceNumber(0x46, 0xC8, 0x00), 1e-9);
  EXPECT_EQ(Choice(491), 1);
  EXPECT_NE(online->GetParameter(491)->GetStatus(0) & PARM_CHANGED, 0);
}

}  // namespace
