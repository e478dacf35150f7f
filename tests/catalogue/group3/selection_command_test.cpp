// Temperature selections, High/Low PV, Communication Mode, External Cold Junction
// Temperature and the range-setting and calibration commands.

#include "catalogue/calibration_command_parameters.h"
#include "catalogue/selection_parameters.h"
#include "catalogue/velmor_output_parameters.h"
#include "framework/archive/archive.h"
#include "tests/catalogue/group3/group3_helpers.h"
#include "tests/sim/direct_interface.h"

using namespace parm_result;

namespace {

class SelectionTest : public Group3Fixture {};

// The five selections start PARM_UNREAD, so each status after decoding shows whether its bytes
// were found. Only image bytes 59 and 48 are loaded, and the expectations below fix the choice
// each member takes from them.
TEST_F(SelectionTest, SelectionsDecodeTheirBitsAndUnknownValues) {
  MakeOnline();
  auto* cjc = Add<CParmColdJunctionCompensationSelection>(PARM_UNREAD);
  auto* fault = Add<CParmTcFaultDetect>(PARM_UNREAD);
  auto* output = Add<CParmOutput>(PARM_UNREAD);
  auto* filter = Add<CParmLineFilter>(PARM_UNREAD);
  auto* mode = Add<CParmCommunicationMode>(PARM_UNREAD);
  SetImage(59, {0xA0});
  SetImage(48, {7});
  // Each member decodes on its own through the base pointer. The order does not matter because
  // none of them writes the image.
  for (CParameter* p : std::vector<CParameter*>{cjc, fault, output, filter, mode}) p->DecodeFromUpload();
  EXPECT_EQ(cjc->m_choice, 1);
  EXPECT_EQ(fault->m_choice, 0);
  EXPECT_EQ(output->m_choice, 1);
  EXPECT_EQ(cjc->m_status, PARM_VALID);
  EXPECT_EQ(filter->m_choice, 2);
  EXPECT_EQ(filter->m_status, PARM_UNKNOWN);
  // Byte 32 was never loaded: the unknown choice.
  EXPECT_EQ(mode->m_choice, 2);
  EXPECT_EQ(mode->m_status, PARM_UNKNOWN);
  std::string text;
  EXPECT_EQ(cjc->FormatValueText(text), kDone);
  EXPECT_EQ(text, "External");
  EXPECT_EQ(output->FormatValueText(text), kDone);
  EXPECT_EQ(text, "Unlinearized");
  // The unknown choice 2 has no text, so formatting answers kNotListed instead of kDone.
  EXPECT_EQ(filter->FormatValueText(text), kNotListed);
  EXPECT_EQ(cjc->GetName(), "Cold Junction Compensation Selection");
}

// The four selections share one write block. Writing any one of them builds a frame that carries
// all four values plus the sensor code taken from the Sensor Type partner.
TEST_F(SelectionTest, SelectionWriteSendsTheWholeBlock) {
  MakeOnline();
  auto* cjc = Add<CParmColdJunctionCompensationSelection>();
  auto* fault = Add<CParmTcFaultDetect>();
  auto* output = Add<CParmOutput>();
  auto* filter = Add<CParmLineFilter>();
  cjc->m_choice = 1;
  output->m_choice = 0;
  filter->m_choice = 1;
  // TestPartner::EncodeChoice gives choice times codeStep: 1 × 0x20 = 0x20. That value appears in
  // byte 6 of both expected frames.
  Partner(catalogue_id::kSensorType, 1, 0x20);  // sensor code 0x20
  fault->m_pendingChoice = 1;
  // ASSERT rather than EXPECT, because the frame check reads m_request, which is only meaningful
  // after a successful build.
  ASSERT_EQ(fault->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(fault->m_request, 10),
            (Bytes{0x00, 0x08, 0x02, 0xB1, 0x05, 0x01, 0x80 | 0x40 | 0x20, 0xFF, 0xFF, 0xFF}));
  // The written member gives its pending choice, even where its current choice differs.
  filter->m_pendingChoice = 0;
  ASSERT_EQ(filter->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(filter->m_request, 10),
            (Bytes{0x00, 0x08, 0x02, 0xB1, 0x05, 0x00, 0x80 | 0x20, 0xFF, 0xFF, 0xFF}));
  // A partner without a value stops the write before anything is built.
  output->m_status = PARM_UNKNOWN;
  // The Output member is only a partner in this write, yet its PARM_UNKNOWN status fails the whole
  // build with kIncompleteData.
  EXPECT_EQ(fault->BuildWriteRequest1(), kIncompleteData);
}

// With no Sensor Type parameter at all, the answer is kMissingParameter. A present Sensor Type
// whose value is unknown would give kIncompleteData instead.
TEST_F(SelectionTest, SelectionWriteWithoutSensorTypeIsMissingDependency) {
  MakeOnline();
  auto* fault = Add<CParmTcFaultDetect>();
  Add<CParmColdJunctionCompensationSelection>();
  Add<CParmOutput>();
  Add<CParmLineFilter>();
  EXPECT_EQ(fault->BuildWriteRequest1(), kMissingParameter);
}

// High PV is held as a fraction of the Upper Range Limit (partner 26, value 100). The units
// parameter 51 has gain 2 and offset 0. So 1.05 × 100 = 105 in base units, and 105 × 2 = 210 on
// display.
TEST_F(SelectionTest, HighPvIsShownAsMultipleOfTheUpperRangeLimit) {
  MakeOnline();
  auto* high = Add<CParmHighPv>();
  auto* low = Add<CParmLowPv>();
  Partner(26, 0, 0, 100.0);  // Upper Range Limit 100
  dev->Add(new TestUnits(dev.get(), 51, 2.0));
  high->m_number = 1.05;
  double display = 0.0;
  ASSERT_EQ(high->ToDisplay(1.05, display), kDone);
  EXPECT_DOUBLE_EQ(display, 210.0);  // 105 in base units, doubled by the units parameter
  std::vector<double> limits;
  // GetLimits returns the count it filled. The expected ±200 equals ±100 converted by the gain of
  // 2.
  ASSERT_EQ(high->GetLimits(limits), 2);
  EXPECT_EQ(limits, (std::vector<double>{-200.0, 200.0}));
  // A missing value is refused with kDataInaccessible, and display is set to PARM_NO_VALUE rather
  // than left unchanged.
  EXPECT_EQ(high->ToDisplay(PARM_NO_VALUE, display), kDataInaccessible);
  EXPECT_EQ(display, PARM_NO_VALUE);

  ASSERT_EQ(high->BuildReadRequest1(), kDone);
  EXPECT_EQ(Frame(high->m_request, 5), (Bytes{0x00, 0x03, 0x08, 0xB0, 0x0A}));
  // One reply carries both: High PV 1.0 (41 80 00), Low PV 0.5 (40 80 00).
  high->m_reply.fill(0);
  const Bytes reply{0x00, 0x00, 0x00, 0x41, 0x80, 0x00, 0x40, 0x80, 0x00};
  std::copy(reply.begin(), reply.end(), high->m_reply.begin());
  // A single parse on High PV also stores Low PV and marks it PARM_VALID, so Low PV needs no read
  // of its own.
  EXPECT_EQ(high->ParseReadReply1(), kDone);
  EXPECT_DOUBLE_EQ(high->m_number, 1.0);
  EXPECT_DOUBLE_EQ(low->m_number, 0.5);
  EXPECT_EQ(low->m_status, PARM_VALID);
}

// Recalc keeps the status valid while image byte 78 is absent. Once the byte is present (here
// holding 0), the status becomes PARM_UNAVAILABLE.
TEST_F(SelectionTest, PvExtremesAreUnavailableWhenTheImageHoldsByte78) {
  MakeOnline();
  auto* high = Add<CParmHighPv>(PARM_VALID);
  high->Recalc();
  EXPECT_EQ(high->m_status, PARM_VALID);
  SetImage(78, {0});
  high->Recalc();
  EXPECT_EQ(high->m_status, PARM_UNAVAILABLE);
}

// Changing Communication Mode takes three requests. Partners 23, 50 and 25 each have choice 1, so
// they encode their codeSteps 0x10, 0x01 and 0x08. Byte 5 of the expected frame ORs those with
// 0x04.
TEST_F(SelectionTest, CommunicationModeRequestsAndDirectReply3) {
  MakeOnline();
  auto* mode = Add<CParmCommunicationMode>();
  Partner(23, 1, 0x10);
  Partner(50, 1, 0x01);
  Partner(25, 1, 0x08);
  mode->m_pendingChoice = 1;
  ASSERT_EQ(mode->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(mode->m_request, 10),
            (Bytes{0x00, 0x08, 0x02, 0xB1, 0x04, 0x04 | 0x10 | 0x01 | 0x08, 0xFF, 0xFF, 0xFF, 0xFF}));
  ASSERT_EQ(mode->BuildWriteRequest2(), kDone);
  EXPECT_EQ(Frame(mode->m_request, 4), (Bytes{0x00, 0x02, 0x03, 0x91}));
  ASSERT_EQ(mode->BuildWriteRequest3(), kDone);
  EXPECT_EQ(Frame(mode->m_request, 5), (Bytes{0x00, 0x03, 0x00, 0xB1, 0x0B}));
  // Without the box, reply 3 must carry 1 in bits 1-3 of byte 2.
  link->longPostDownloadWait = true;
  mode->m_reply.fill(0);
  mode->m_reply[2] = 0x02;
  EXPECT_EQ(mode->ParseWriteReply3(), kDone);
  EXPECT_FALSE(link->longPostDownloadWait);
  mode->m_reply[2] = 0x04;
  EXPECT_EQ(mode->ParseWriteReply3(), kInvalidOperation);
}

TEST_F(SelectionTest, CommunicationModeChangeWithoutTheBoxEndsAfterRequest1) {
  // On the direct interface: every request after the probe is recorded and answered good.
  MakeDirectLink();
  std::vector<Bytes> requests;
  // The probe is answered with the probe answer and is not recorded. Every other request is kept
  // and answered with an OK status and one 0x00 byte.
  port->SetOnWrite([&](const Bytes& bytes) {
    if (bytes == DirectInterface::kProbe) {
      port->QueueInput(DirectInterface::kProbeAnswer);
      return;
    }
    requests.push_back(bytes);
    port->QueueInput(DirectInterface::MakeReply(DirectInterface::kStatusOk, {0x00}));
  });
  // The device object is made only after the link exists so that it binds to it. The image is then
  // marked loaded.
  dev = std::make_unique<CatalogueDevObj>(link.get());
  link->Database().loaded = true;
  auto* mode = Add<CParmCommunicationMode>();
  mode->m_choice = 0;
  // Partners 23 and 25 have choice 0 and contribute nothing. Partner 50 gives 0x01, so the mode
  // byte is 0x04 | 0x01 = 0x05.
  Partner(23, 0, 0);
  Partner(50, 1, 0x01);
  Partner(25, 0, 0);
  dev->Attach();
  // Id 101 is Communication Mode, the same id the Set Output test gives its mode partner.
  ASSERT_EQ(dev->WriteParameterChoice(101, 1, 0, 101), 0);
  // At most 40 rounds of 165 clock units each. The loop ends as soon as the write leaves
  // PARM_OP_RUNNING, and the bound keeps a stuck write from hanging the test; the asserts below
  // then fail.
  for (int i = 0; i < 40 && mode->m_writeState == PARM_OP_RUNNING; ++i) {
    clock.Advance(165);
    dev->Poll();
    link->ServiceLink();
  }
  // One request, the mode block with Tessel (0x04) and PV Type 1 (0x01), and no store or
  // final block after it: without the box nothing has to follow the device's mode. The
  // direct interface sends the frame's first byte-1 bytes.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], (Bytes{0x00, 0x08, 0x02, 0xB1, 0x04, 0x05, 0xFF, 0xFF}));
  EXPECT_EQ(mode->m_writeState, PARM_OP_DONE);
  EXPECT_EQ(mode->m_choice, 1);
  EXPECT_EQ(link->GetState(), LINK_FREE);
}

// Limits come from partner 633. When it is absent, both limits are PARM_NO_VALUE and every number
// is rejected. When it is valid with choice 1, the limits are {0, 0}. When it is unknown, the
// limits fall back to PARM_NO_VALUE.
TEST_F(SelectionTest, ExternalColdJunctionLimitsAndFrame) {
  MakeOnline();
  auto* ecj = Add<CParmExternalColdJunctionTemperature>();
  ecj->m_unitsParameterId = 114;
  std::vector<double> limits;
  ecj->GetLimits(limits);
  EXPECT_EQ(limits, (std::vector<double>{PARM_NO_VALUE, PARM_NO_VALUE}));
  double value = 5.0;
  EXPECT_FALSE(ecj->IsValidNumber(value));
  auto* type = Partner(633, 1);
  ecj->GetLimits(limits);
  EXPECT_EQ(limits, (std::vector<double>{0.0, 0.0}));
  type->SetStatus(PARM_UNKNOWN);
  ecj->GetLimits(limits);
  EXPECT_EQ(limits[0], PARM_NO_VALUE);
  ecj->m_pendingNumber = 1.0;
  ASSERT_EQ(ecj->BuildWriteRequest1(), kDone);
  // The pending 1.0 goes out as 41 80 00, the same encoding as High PV 1.0 above.
  EXPECT_EQ(Frame(ecj->m_request, 8), (Bytes{0x00, 0x06, 0x02, 0xB1, 0x00, 0x41, 0x80, 0x00}));
  double display = 0.0;
  EXPECT_EQ(ecj->ToDisplay(1.0, display), kDataInaccessible);  // no units parameter 114
  dev->Add(new TestUnits(dev.get(), 114, 1.8, 32.0));
  // With gain 1.8 and offset 32, 100 × 1.8 + 32 = 212.
  EXPECT_EQ(ecj->ToDisplay(100.0, display), kDone);
  EXPECT_DOUBLE_EQ(display, 212.0);
}

// ---- Calibration commands -------------------------------------------------------------

class CommandTest : public Group3Fixture {};

// Each case pairs a builder with the id and frame prefix it must produce. Only the first
// frame.size() bytes are compared.
struct FrameCase {
  // Builds the command's first request; answers its id and the first `count` frame bytes.
  std::function<Bytes(CDevObj*, uint16_t&, size_t)> build;
  uint16_t id;
  Bytes frame;
};

template <class P>
std::function<Bytes(CDevObj*, uint16_t&, size_t)> Builder() {
  // The command is built on the stack with no link and only exists for this call. The id is
  // returned through the reference, and EXPECT failures inside are reported under the caller's
  // SCOPED_TRACE.
  return [](CDevObj* owner, uint16_t& id, size_t count) {
    Parm<P> command(owner, nullptr);
    id = command.GetId();
    EXPECT_EQ(command.GetKind(), PARM_COMMAND);
    EXPECT_EQ(command.BuildWriteRequest1(), kDone);
    return Bytes(command.m_request.begin(), command.m_request.begin() + static_cast<long>(count));
  };
}

TEST_F(CommandTest, EveryCommandBuildsItsFrame) {
  // An offline device object is enough here because building a command's first request needs no
  // link.
  MakeOffline();
  const std::vector<FrameCase> cases = {
      {Builder<CParmSetLrv>(), 57, {0, 2, 8, 20}},
      {Builder<CParmSetLrvPv3>(), 59, {0, 3, 8, 244, 6}},
      {Builder<CParmSetSpan>(), 61, {0, 2, 8, 36}},
      {Builder<CParmSetSpanPv4>(), 64, {0, 3, 8, 244, 11}},
      {Builder<CParmCorrectLrv>(), 65, {0, 2, 2, 21}},
      {Builder<CParmCorrectLrvPv2>(), 66, {0, 3, 2, 245, 5}},
      {Builder<CParmCorrectSpanPv3>(), 71, {0, 3, 2, 245, 10}},
      {Builder<CParmCorrectInput>(), 73, {0, 2, 2, 117}},
      {Builder<CParmCorrectInputPv4>(), 76, {0, 3, 2, 245, 31}},
      {Builder<CParmResetCorrect>(), 89, {0, 2, 2, 229}},
      {Builder<CParmResetCorrectPv2>(), 90, {0, 3, 2, 245, 57}},
      {Builder<CParmClearOutput>(), 81, {0, 2, 2, 135}},
      {Builder<CParmClearOutputPv4>(), 84, {0, 3, 2, 247, 35}},
      {Builder<CParmIncrement0PctCalibration>(), 85, {0, 2, 2, 194}},
      {Builder<CParmIncrement100PctCalibration>(), 86, {0, 2, 2, 210}},
      {Builder<CParmDecrement0PctCalibration>(), 87, {0, 2, 2, 195}},
      {Builder<CParmDecrement100PctCalibration>(), 88, {0, 2, 2, 211}},
  };
  for (const FrameCase& c : cases) {
    // The trace tags any failure with the id of the case being checked.
    SCOPED_TRACE(c.id);
    uint16_t id = 0;
    EXPECT_EQ(c.build(dev.get(), id, c.frame.size()), c.frame);
    EXPECT_EQ(id, c.id);
  }
}

// The PV 2 variant of Correct Span shows the PV 1 name and is not listed. Any text, even
// non-numeric, is valid and parses with kDone.
TEST_F(CommandTest, VariantsKeepThePv1NameAndAcceptAnyText) {
  MakeOffline();
  Parm<CParmCorrectSpanPv2> variant(dev.get(), nullptr);
  EXPECT_EQ(variant.GetName(), "Correct Span");
  EXPECT_FALSE(variant.IsListed());
  std::string text = "not a number";
  EXPECT_TRUE(variant.IsValidText(text));
  EXPECT_EQ(variant.ParseValueText(text), kDone);
  ASSERT_EQ(variant.BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(variant.m_request, 5), (Bytes{0, 3, 2, 245, 9}));
}

TEST_F(CommandTest, SetLrvReplyStoresLrvAndUpperRangeValueOfItsPv) {
  MakeOnline();
  auto* command = Add<CParmSetLrvPv3>();
  // LRV, span and URV of PV 3 decode the device's 3-byte number.
  class DeviceNumber : public TestPartner {
   public:
    using TestPartner::TestPartner;
    // The three source bytes are packed into bits 8-31, the same order in which the reply below
    // splits EncodeDeviceFloat's result.
    DeviceResult DecodeNumber(const uint8_t* source, double& out) override {
      out = CParameter::DecodeDeviceFloat(source[0] << 8 | source[1] << 16 | source[2] << 24);
      return 0;
    }
  };
  // LRV, span and URV (ids 3, 7, 11) start at 7, 9 and 0, so each stored value can be told apart
  // from its starting value.
  auto* lrv = dev->Add(new DeviceNumber(dev.get(), 3, 0, 0, 7.0));
  auto* span = dev->Add(new DeviceNumber(dev.get(), 7, 0, 0, 9.0));
  auto* urv = dev->Add(new DeviceNumber(dev.get(), 11, 0, 0, 0.0));
  command->m_reply.fill(0);
  // LRV 1 (41 80 00) in bytes 3-5, span 8 in bytes 6-8.
  const uint32_t span8 = CParameter::EncodeDeviceFloat(8.0);
  const Bytes reply{0x00, 0x00, 0x00, 0x41, 0x80, 0x00, static_cast<uint8_t>(span8 >> 8),
                    static_cast<uint8_t>(span8 >> 16), static_cast<uint8_t>(span8 >> 24)};
  std::copy(reply.begin(), reply.end(), command->m_reply.begin());
  // LRV becomes 1 from the reply. URV becomes LRV plus the reply's span: 1 + 8 = 9. The span
  // parameter itself is not written.
  EXPECT_EQ(command->ParseWriteReply1(), kDone);
  double value = 0.0;
  lrv->GetNumberEx(value, 3);
  EXPECT_DOUBLE_EQ(value, 1.0);
  urv->GetNumberEx(value, 3);
  EXPECT_DOUBLE_EQ(value, 9.0);
  span->GetNumberEx(value, 3);
  EXPECT_DOUBLE_EQ(value, 9.0);  // the span parameter keeps its value
  // A Transmitter Type that cannot be read: 101, nothing stored.
  auto* type = Partner(20, 0);
  type->SetStatus(PARM_UNKNOWN);
  urv->SetNumberEx(0.0, 3);
  EXPECT_EQ(command->ParseWriteReply1(), kNotAvailable);
  urv->GetNumberEx(value, 3);
  EXPECT_DOUBLE_EQ(value, 0.0);
}

TEST_F(CommandTest, SetOutputLimitsFollowTheCommunicationMode) {
  MakeOnline();
  auto* output = Add<CParmSetOutput>();
  struct Case {
    int16_t mode;  // -1: no Communication Mode parameter
    double value;
    bool valid;
  };
  double v = 0.0;
  // With no Communication Mode parameter present, no number is valid.
  EXPECT_FALSE(output->IsValidNumber(v));  // no mode parameter
  auto* mode = Partner(101, 0);
  // Mode 0 accepts 105.9 and -106 but not 106.0. Mode 1 accepts ±200 but not 200.1. Mode 2 rejects
  // even 0.
  for (const Case& c : std::vector<Case>{{0, 105.9, true}, {0, 106.0, false}, {0, -106.0, true},
                                         {1, 200.0, true}, {1, -200.0, true}, {1, 200.1, false},
                                         {2, 0.0, false}}) {
    mode->SetChoiceEx(c.mode, 3);
    double value = c.value;
    EXPECT_EQ(output->IsValidNumber(value), c.valid) << c.mode << " " << c.value;
  }
  std::string units;
  EXPECT_EQ(output->GetUnitsText(units), kDone);
  EXPECT_EQ(units, "% of Span");
  EXPECT_EQ(output->ParseValueText("x"), kInvalidFloat);
  mode->SetChoiceEx(0, 3);
  // "50" percent of span goes out as 0.5, encoded 40 80 00. The PV 2 command below takes 0.5
  // directly as its pending number.
  ASSERT_EQ(output->ParseValueText("50"), kDone);
  ASSERT_EQ(output->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(output->m_request, 7), (Bytes{0, 5, 2, 134, 0x40, 0x80, 0x00}));
  Parm<CParmSetOutputPv2> pv2(dev.get(), link.get());
  pv2.m_pendingNumber = 0.5;
  ASSERT_EQ(pv2.BuildWriteRequest1(), kDone);
  EXPECT_EQ(Frame(pv2.m_request, 8), (Bytes{0, 6, 2, 246, 33, 0x40, 0x80, 0x00}));
  double internal = 0.0;
  // A value this large is refused on conversion with kValueRefused.
  EXPECT_EQ(output->ToInternal(1e38, internal), kValueRefused);
}

TEST_F(CommandTest, SetOutputHoldsThePvAndBlocksItsRangeCommands) {
  MakeOnline();
  auto* output = Add<CParmSetOutputPv2>();
  auto* clear = Add<CParmClearOutputPv2>();
  auto* setLrv2 = Add<CParmSetLrvPv2>(PARM_UNAVAILABLE);
  auto* correct2 = Add<CParmCorrectInputPv2>(PARM_UNAVAILABLE);
  auto* setLrv1 = Add<CParmSetLrv>(PARM_UNAVAILABLE);
  auto* step = Add<CParmIncrement0PctCalibration>(PARM_UNAVAILABLE);
  auto* gross = Add<CParmGrossStatus>(PARM_VALID);
  // Decoded before any output is set, the two PV 2 range commands come out valid.
  for (CParameter* p : std::vector<CParameter*>{setLrv2, correct2, setLrv1, step}) p->DecodeFromUpload();
  EXPECT_EQ(setLrv2->m_status, PARM_VALID);
  EXPECT_EQ(correct2->m_status, PARM_VALID);
  output->m_reply.fill(0);
  // A zeroed reply counts as success. It puts the link in output mode 2 and sets the non-critical
  // gross status flag.
  EXPECT_EQ(output->ParseWriteReply1(), kDone);
  EXPECT_TRUE(link->IsOutputMode(2));
  EXPECT_EQ(gross->m_flags[gross_status::kNonCritical], 1);
  // Now the PV 2 range commands decode as unavailable, while Set LRV for PV 1 stays valid.
  for (CParameter* p : std::vector<CParameter*>{setLrv2, correct2, setLrv1, step}) p->DecodeFromUpload();
  EXPECT_EQ(setLrv2->m_status, PARM_UNAVAILABLE);
  EXPECT_EQ(correct2->m_status, PARM_UNAVAILABLE);
  EXPECT_EQ(setLrv1->m_status, PARM_VALID);
  EXPECT_EQ(step->m_status, PARM_UNAVAILABLE);  // no box in analog mode
  link->SetOutputMode(1);
  step->DecodeFromUpload();
  EXPECT_EQ(step->m_status, PARM_UNAVAILABLE);  // still no box
  clear->m_reply.fill(0);
  // Clear Output PV 2 takes the link out of mode 2, and after that the PV 2 Set LRV decodes as
  // valid again.
  EXPECT_EQ(clear->ParseWriteReply1(), kDone);
  EXPECT_FALSE(link->IsOutputMode(2));
  setLrv2->DecodeFromUpload();
  EXPECT_EQ(setLrv2->m_status, PARM_VALID);
}

TEST_F(CommandTest, FailedReplyChangesNoModeFlag) {
  MakeOnline();
  auto* output = Add<CParmSetOutput>();
  output->m_reply.fill(0);
  // A busy status in reply byte 2 fails the parse, and the output mode flag stays unset.
  output->m_reply[2] = 0x50;  // busy
  EXPECT_EQ(output->ParseWriteReply1(), kDeviceBusy);
  EXPECT_FALSE(link->IsOutputMode(1));
}

// A value a document never restores: its record is stored and read back, but it stays
// unavailable until the device is asked again.
template <class P>
void ExpectUnavailableAfterLoad() {
  CatalogueDevObj offline;
  // The value is readable only. Its record is stored, then the number is zeroed and m_changed
  // cleared, so that what the load restores can be seen.
  auto* value = offline.Add(new Parm<P>(&offline, nullptr, PARM_VALID, PARM_READABLE));
  value->m_number = 0.5;
  CArchive storing;
  value->Serialize(storing);
  value->m_number = 0.0;
  value->m_changed = false;
  // The loading archive reads the buffer that storing wrote. The same Serialize call does both
  // jobs, with the archive deciding the direction.
  CArchive loading(storing.Buffer());
  value->Serialize(loading);
  EXPECT_EQ(value->m_status, PARM_UNAVAILABLE) << value->GetId();
  EXPECT_DOUBLE_EQ(value->m_number, 0.5) << value->GetId();
  EXPECT_TRUE(value->m_changed) << value->GetId();
}

// The same load check is repeated for each of the four live values.
TEST_F(CommandTest, LiveValuesAreUnavailableAfterLoading) {
  ExpectUnavailableAfterLoad<CParmSetOutput>();
  ExpectUnavailableAfterLoad<CParmHighPv>();
  ExpectUnavailableAfterLoad<CParmLowPv>();
  ExpectUnavailableAfterLoad<CParmPvOutputCurrent>();
}

}  // namespace
