// Velmor request frames, image decoders and the download, byte for byte.

#include <gtest/gtest.h>

#include "tests/models_ptmv/velmor/velmor_fixture.h"

namespace {

class VelmorFramesTest : public VelmorFixture {
 protected:
  void SetUp() override {
    VelmorFixture::SetUp();
    // Every frames test works offline: frames are built in memory and never sent.
    MakeOffline();
  }
};

TEST_F(VelmorFramesTest, ConstantFramesCarryTheByteSum) {
  struct Case {
    uint16_t id;
    bool read;
    Bytes frame;
  };
  const Case cases[] = {
      {0, true, {0x0B, 0x05, 0x06, 0x08, 0x1E}},
      {81, false, {0x18, 0x04, 0x04, 0x20}},
      {680, false, {0x18, 0x04, 0x0E, 0x2A}},
      {35, true, {0x0C, 0x05, 0x08, 0x04, 0x1D}},
      {39, true, {0x0C, 0x05, 0x00, 0x04, 0x15}},
      {43, true, {0x0C, 0x05, 0x04, 0x04, 0x19}},
      {45, true, {0x18, 0x04, 0x05, 0x21}},
  };
  // Each case is built as either a read or a write request and compared as a whole, length byte
  // and checksum included; for example, slot 680 gives 18+04+0E = 2A.
  for (const Case& c : cases) {
    CParameter* p = P(c.id);
    ASSERT_EQ(c.read ? p->BuildReadRequest1() : p->BuildWriteRequest1(), 0) << c.id;
    EXPECT_EQ(FrameBytes(p), c.frame) << c.id;
  }
}

TEST_F(VelmorFramesTest, OptionByteFrameOfSensorBreakDetection) {
  // The option-byte frame reads the valid values of 13 and 24 together with 96's pending choice;
  // 96's own current choice differs, so the pending value is the one sent.
  SetNumber(13, 4.0);
  SetChoice(24, 1);
  Peek::Choice(P(96)) = 0;
  Peek::Status(P(96)) = PARM_VALID;
  Peek::PendingChoice(P(96)) = 1;
  ASSERT_EQ(P(96)->BuildWriteRequest1(), 0);
  EXPECT_EQ(FrameBytes(P(96)), (Bytes{0x11, 0x06, 0x18, 0x04, 0x03, 0x36}));
}

TEST_F(VelmorFramesTest, DampingIsWholeSecondsInEitherDecimalSeparator) {
  SetChoice(24, 0);
  SetChoice(96, 0);
  Peek::Pending(P(13)) = 12.7;
  ASSERT_EQ(P(13)->BuildWriteRequest1(), 0);
  // The pending 12.7 goes on the wire as the single byte 0x0C, which is 12 whole seconds.
  EXPECT_EQ(FrameBytes(P(13)), Sealed({0x11, 0x06, 0x18, 0x0C, 0x00}));
  EXPECT_EQ(P(13)->ParseValueText("12.7"), 0);
  // Parsing also truncates to whole seconds, and text that is not a number is refused with 104.
  EXPECT_EQ(Peek::Pending(P(13)), 12.0);
  EXPECT_EQ(P(13)->ParseValueText("twelve"), 104);
  SetNumber(13, 12.0);
  std::string text;
  P(13)->FormatValueText(text);
  EXPECT_EQ(text, "12");
}

TEST_F(VelmorFramesTest, SensorByteFrameOfLineFilter) {
  SetChoice(21, 0);
  // The line-filter frame combines the sensor class (21), the sensor name (638) and 644 with 98's
  // pending choice.
  SetText(638, "ThermocoupleJ");
  SetChoice(644, 1);
  SetChoice(98, 1);
  Peek::PendingChoice(P(98)) = 0;
  ASSERT_EQ(P(98)->BuildWriteRequest1(), 0);
  EXPECT_EQ(FrameBytes(P(98)), (Bytes{0x11, 0x06, 0x1A, 0x86, 0x00, 0xB7}));
}

TEST_F(VelmorFramesTest, MissingOrUnreadablePartnerSendsNothing) {
  SetChoice(21, 0);
  SetChoice(644, 1);
  Peek::Status(P(638)) = PARM_UNKNOWN;
  // With 638 unknown, 98 refuses with 111, while 89, which does not read 638, still builds its
  // frame.
  EXPECT_EQ(P(98)->BuildWriteRequest1(), 111);
  EXPECT_EQ(P(89)->BuildWriteRequest1(), 0);
  // The frame is 12 bytes: a 3-byte head, two floats and the checksum.
  EXPECT_EQ(FrameBytes(P(89)), Sealed(Concat({{0x15, 0x0C, 0x0C}, Single(1.0f), Single(0.0f)})));
}

TEST_F(VelmorFramesTest, SegmentTableFrames) {
  Peek::Pending(P(647)) = 250.0;
  ASSERT_EQ(P(647)->BuildWriteRequest1(), 0);
  // A lone segment is an 8-byte frame; the checksum is 12+08+68+43+7A = 13F, which keeps 3F.
  EXPECT_EQ(FrameBytes(P(647)), (Bytes{0x12, 0x08, 0x68, 0x43, 0x7A, 0x00, 0x00, 0x3F}));
  SetNumber(656, 1.0);
  SetNumber(657, 2.0);
  SetNumber(659, 4.0);
  Peek::Pending(P(658)) = 3.0;
  ASSERT_EQ(P(658)->BuildWriteRequest1(), 0);
  // Writing 658 sends the whole group 656 to 659 with 658's pending value in its place, giving 3 +
  // 16 + 1 = 20 bytes (0x14).
  EXPECT_EQ(FrameBytes(P(658)),
            Sealed(Concat({{0x12, 0x14, 0x10}, Single(1), Single(2), Single(3), Single(4)})));
  // An unknown partner: 111.
  Peek::Status(P(657)) = PARM_UNKNOWN;
  // One unknown member of the group stops the whole frame.
  EXPECT_EQ(P(658)->BuildWriteRequest1(), 111);
}

TEST_F(VelmorFramesTest, RangeLimitsFollowTheSensorName) {
  struct Case {
    const char* name;
    double url;
    double lrl;
  };
  for (const Case& c : {Case{"ThermocoupleK", 1370, -200}, Case{"3WireOhms", 2000, 0},
                        Case{"rtdpt100j", 640, -200}}) {
    SetText(638, c.name);
    auto* url = static_cast<CVelmorParmUpperRangeLimit*>(P(26));
    auto* lrl = static_cast<CVelmorParmLowerRangeLimit*>(P(30));
    double upper = 0.0;
    double lower = 0.0;
    ASSERT_EQ(url->ComputeSensorUpperLimit(upper), 0) << c.name;
    ASSERT_EQ(lrl->ComputeSensorLowerLimit(lower), 0) << c.name;
    EXPECT_EQ(upper, c.url) << c.name;
    EXPECT_EQ(lower, c.lrl) << c.name;
  }
  // The unknown text makes the limit unknown; "Custom" leaves it as it was.
  SetNumber(26, 1370);
  SetText(638, "Custom");
  double limit = 0.0;
  // With "Custom", the function returns 1 and leaves the stored limit untouched; with an empty
  // name it returns 1 and clears both value and status.
  EXPECT_EQ(static_cast<CVelmorParmUpperRangeLimit*>(P(26))->ComputeSensorUpperLimit(limit), 1);
  EXPECT_EQ(Peek::Number(P(26)), 1370);
  SetText(638, "");
  EXPECT_EQ(static_cast<CVelmorParmUpperRangeLimit*>(P(26))->ComputeSensorUpperLimit(limit), 1);
  EXPECT_EQ(Peek::Number(P(26)), PARM_NO_VALUE);
  EXPECT_EQ(P(26)->GetStatusRaw(), PARM_UNKNOWN);
}

// The range values may go from the sensor's lower to its upper limit, each computed from the
// sensor afresh and shown in the display units with five significant digits; the span from
// 1 % of the limits' distance up to all of it.
TEST_F(VelmorFramesTest, RangeValueAndSpanLimitsFollowTheSensorInDisplayUnits) {
  struct Case {
    int16_t unit;
    double lrl;  // display units, five digits
    double url;
    double spanLow;
    double spanHigh;
  };
  // ThermocoupleK: -200 to 1370 degrees Celsius. Kelvin has the offset 273.14844.
  const Case cases[] = {{13, -200.0, 1370.0, 15.7, 1570.0},
                        {14, -328.0, 2498.0, 28.26, 2826.0},
                        {15, 73.148, 1643.1, 15.7, 1570.0}};
  SetText(638, "ThermocoupleK");
  SetChoice(21, 0);  // thermocouple
  // Stale limits: the range values compute theirs afresh, the span takes these.
  SetNumber(26, 1370.0);
  SetNumber(30, -200.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    SetChoice(51, c.unit);
    // Parameters 1 and 9 share the same allowed interval, computed from the sensor.
    for (uint16_t id : {1, 9}) {
      std::vector<double> limits;
      ASSERT_EQ(P(id)->GetLimits(limits), 2) << id;
      EXPECT_DOUBLE_EQ(limits[0], c.lrl) << id;
      EXPECT_DOUBLE_EQ(limits[1], c.url) << id;
    }
    std::vector<double> span;
    ASSERT_EQ(P(5)->GetLimits(span), 2);
    EXPECT_NEAR(span[0], c.spanLow, 1e-9);
    EXPECT_NEAR(span[1], c.spanHigh, 1e-9);
  }
  // A sensor without limits, and a missing Lower Range Limit value: no limits.
  SetText(638, "");
  std::vector<double> limits;
  P(9)->GetLimits(limits);
  ASSERT_EQ(limits.size(), 2u);
  // A bound of at least 1e38 means that side is unlimited.
  EXPECT_GE(limits[1], 1e38);
  Peek::Status(P(30)) = PARM_UNKNOWN;
  std::vector<double> span;
  P(5)->GetLimits(span);
  ASSERT_EQ(span.size(), 2u);
  EXPECT_GE(span[1], 1e38);
}

TEST_F(VelmorFramesTest, UnitsFollowTheSensorClass) {
  struct Case {
    int16_t sensorClass;
    int16_t before;
    int16_t after;
  };
  // Changing the sensor class forces an incompatible unit to the class's default (for example,
  // class 2 turns 14 into 19), while a compatible one, such as 18 under class 3, is kept.
  const Case cases[] = {{0, 14, 14}, {2, 14, 19}, {3, 14, 17}, {3, 18, 18}, {1, 17, 13}};
  for (const Case& c : cases) {
    SetChoice(21, c.sensorClass);
    SetChoice(51, c.before);
    P(51)->Recalc();
    EXPECT_EQ(Peek::Choice(P(51)), c.after) << c.sensorClass << " " << c.before;
  }
  SetChoice(21, 3);
  std::vector<int16_t> values;
  // Under class 3 only two unit choices are offered, 18 among them and 14 not.
  EXPECT_EQ(P(51)->GetChoiceValues(values), 2);
  EXPECT_TRUE(P(51)->IsValidChoice(18));
  EXPECT_FALSE(P(51)->IsValidChoice(14));
}

// ---- Image decoding (online, image filled by hand) ---------------------------------------------

class VelmorImageTest : public VelmorFixture {
 protected:
  void SetUp() override {
    VelmorFixture::SetUp();
    MakeOnline();
  }
  // Step decodes one parameter from whatever image bytes the test has filled in.
  void Step(uint16_t id) { P(id)->DecodeFromUpload(); }
};

TEST_F(VelmorImageTest, SerialNumberFailsafeDirectionDateAndType) {
  SetImage(17, {0x15, 0x00, 0x00, 0x00, 0x01});
  SetImage(309, {0xFD});
  SetImage(365, {0x0F, 0x53});
  Step(19);
  Step(24);
  Step(704);
  Step(681);
  EXPECT_EQ(Peek::Text(P(19)), "500000001");
  EXPECT_EQ(Peek::Choice(P(24)), 0);
  EXPECT_EQ(Peek::Text(P(704)), "15/03/05");
  EXPECT_EQ(Peek::Choice(P(681)), 1);
}

TEST_F(VelmorImageTest, AbsentBytesLeaveUnknownValues) {
  // The image counts as loaded but holds no bytes, so each decoder falls back to its own default:
  // unknown, PARM_NO_VALUE, 1e38 or a fixed choice.
  link->Database().loaded = true;
  for (uint16_t id : {1u, 9u, 21u, 24u, 26u, 684u}) Step(static_cast<uint16_t>(id));
  EXPECT_EQ(P(1)->GetStatusRaw(), PARM_UNKNOWN);
  EXPECT_EQ(Peek::Number(P(1)), PARM_NO_VALUE);
  EXPECT_EQ(Peek::Choice(P(21)), 4);
  EXPECT_EQ(Peek::Choice(P(24)), 2);
  EXPECT_EQ(Peek::Number(P(26)), 1e38);
  EXPECT_EQ(P(684)->GetStatusRaw(), PARM_UNKNOWN);
}

TEST_F(VelmorImageTest, RangeValuesAndSensorClassFromTheImage) {
  // The 8 bytes at 288 hold two floats: the first decodes into 9 and the second into 1.
  SetImage(288, Concat({Single(100.0f), Single(-20.0f)}));
  SetImage(59, {0x60});
  Step(9);
  Step(1);
  Step(21);
  EXPECT_EQ(Peek::Number(P(9)), 100.0);
  EXPECT_EQ(Peek::Number(P(1)), -20.0);
  EXPECT_EQ(Peek::Choice(P(21)), 3);
}

TEST_F(VelmorImageTest, SegmentValuesComeBackForTheSameTag) {
  // The segment cache is keyed by the tag, so values written under "TT-1" survive the device being
  // destroyed and rebuilt.
  SetText(0, "TT-1");
  SetNumber(647, 250.0);
  velmor.reset();  // leaves tag and values in the cache
  velmor = std::make_unique<CDevObjVelmor>(&sink, 14, link.get(), true);
  SetText(0, "TT-1");
  Step(647);
  Step(648);
  EXPECT_EQ(Peek::Number(P(647)), 250.0);
  // A segment that was never set still comes back from the cache as a valid 0.0.
  EXPECT_EQ(Peek::Number(P(648)), 0.0);
  EXPECT_EQ(P(648)->GetStatusRaw(), PARM_VALID);
  velmor.reset();
  velmor = std::make_unique<CDevObjVelmor>(&sink, 14, link.get(), true);
  SetText(0, "OTHER");
  Step(647);
  // Under a different tag the cached 250 is not returned.
  EXPECT_EQ(Peek::Number(P(647)), 0.0);
}

TEST_F(VelmorImageTest, RecordsComputeTheirErrorsAndTexts) {
  SetNumber(684, 10.25);
  SetNumber(683, 10.0);
  double error = 0.0;
  // 685 is computed as 684 − 683 = 10.25 − 10 = 0.25.
  EXPECT_EQ(P(685)->ToDisplay(0.0, error), 0);
  EXPECT_DOUBLE_EQ(error, 0.25);
  SetNumber(701, 200.0);
  SetNumber(703, 1.5);
  double measured = 0.0;
  EXPECT_EQ(P(702)->ToDisplay(0.0, measured), 0);
  // 702 is computed as 701 − 703 = 200 − 1.5 = 198.5.
  EXPECT_DOUBLE_EQ(measured, 198.5);
  Peek::Status(P(684)) = PARM_UNKNOWN;
  // An unknown operand makes the computation fail with 112 and leaves the record unknown.
  EXPECT_EQ(P(685)->ToDisplay(0.0, error), 112);
  EXPECT_EQ(P(685)->GetStatusRaw(), PARM_UNKNOWN);
  std::string text;
  P(687)->FormatNumber(1234567.0, text);
  // Numbers are formatted with four decimals and no exponent.
  EXPECT_EQ(text, "1234567.0000");
}

// ---- Download on the wire ----------------------------------------------------------------------

class VelmorDownloadTest : public VelmorFixture {
 protected:
  void SetUp() override {
    VelmorFixture::SetUp();
    MakeOnline();
    SetText(0, "TT-1");
    // Every value the download reads is made valid; segments 645 through 679 get id − 640, that is
    // 5 through 39, so each one can be told apart on the wire.
    for (uint16_t id : {634, 635, 636, 637, 1, 9, 13, 26, 30}) SetNumber(id, 1.0);
    for (uint16_t id = 645; id <= 679; ++id) SetNumber(id, id - 640.0);
    SetChoice(24, 1);
    SetChoice(96, 1);
    SetChoice(21, 0);
    SetText(638, "ThermocoupleK");
    SetChoice(98, 1);
    SetChoice(644, 1);
  }
};

TEST_F(VelmorDownloadTest, SendsTwentyOneFramesInOrderAndEndsWithSuccess) {
  // Command 93 starts the download under tag 7; the call returns at once, and the outcome comes
  // only through the sink.
  ASSERT_EQ(velmor->WriteParameterCommand(93, 0, 0, 7), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(sink.notices[0].id, 93);
  EXPECT_EQ(sink.notices[0].status & 0xFF, 0);
  ASSERT_EQ(frames.size(), 21u);
  const Bytes heads[] = {{0x13, 12, 6},  {0x11, 12, 8},  {0x11, 12, 16}, {0x11, 6, 24},
                         {0x11, 12, 0},  {0x11, 6, 26},  {0x17, 20, 0},  {0x12, 8, 96},
                         {0x12, 8, 100}, {0x12, 8, 104}, {0x12, 8, 108}, {0x12, 8, 112},
                         {0x12, 8, 116}, {0x12, 8, 120}, {0x12, 20, 0},  {0x12, 20, 16},
                         {0x12, 20, 32}, {0x12, 20, 48}, {0x12, 20, 64}, {0x13, 12, 14},
                         {0x12, 20, 80}};
  for (size_t k = 0; k < frames.size(); ++k) {
    // Each frame's first three bytes must match the expected head, and its last byte must be the
    // sum of the others.
    EXPECT_EQ(Bytes(frames[k].begin(), frames[k].begin() + 3), heads[k]) << "request " << k + 1;
    EXPECT_EQ(frames[k], Sealed(Bytes(frames[k].begin(), frames[k].end() - 1)));
  }
  // The tag is padded with spaces to 8 bytes, giving a 12-byte frame.
  EXPECT_EQ(frames[0], Sealed({0x13, 12, 6, 'T', 'T', '-', '1', ' ', ' ', ' ', ' '}));
  EXPECT_EQ(frames[3], Sealed({0x11, 6, 24, 0x01, 0x03}));
  EXPECT_EQ(frames[5], Sealed({0x11, 6, 26, 0x07 | 0x00, 0x00}));
  // The values of 1.0 set in SetUp go out here as 0.01.
  EXPECT_EQ(frames[1], Sealed(Concat({{0x11, 12, 8}, Single(0.01f), Single(0.01f)})));
}

TEST_F(VelmorDownloadTest, UnknownPolynomialSkipsItsRequestOnly) {
  // With 676 unknown, only the 0x17 frame is dropped, so index 6 becomes the next segment frame
  // and the download still succeeds.
  Peek::Status(P(676)) = PARM_UNKNOWN;
  ASSERT_EQ(velmor->WriteParameterCommand(93, 0, 0, 7), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(sink.notices[0].status & 0xFF, 0);
  ASSERT_EQ(frames.size(), 20u);
  EXPECT_EQ(frames[6][0], 0x12);
}

TEST_F(VelmorDownloadTest, LastRequestSkippedStillEndsWithSuccess) {
  // Skipping the final request still finishes with status 0 after 20 frames.
  Peek::Status(P(675)) = PARM_UNKNOWN;
  ASSERT_EQ(velmor->WriteParameterCommand(93, 0, 0, 7), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(sink.notices[0].status & 0xFF, 0);
  EXPECT_EQ(frames.size(), 20u);
}

TEST_F(VelmorDownloadTest, RefusedReplyStopsTheDownload) {
  // The first reply is refused, so the notice carries 105 and no second frame is sent.
  replyLead = 0x20;  // the interface reports no response
  ASSERT_EQ(velmor->WriteParameterCommand(93, 0, 0, 7), 0);
  ASSERT_TRUE(TickUntilNotice());
  EXPECT_EQ(sink.notices[0].status & 0xFF, 105);
  EXPECT_EQ(frames.size(), 1u);
}

// ---- Clear Output ----------------------------------------------------------------------------

class VelmorClearOutputTest : public VelmorFixture {
 protected:
  void SetUp() override {
    VelmorFixture::SetUp();
    MakeOnline();
  }
};

// Clear Output's good reply takes the link out of output mode; a failed one leaves it there.
TEST_F(VelmorClearOutputTest, GoodReplyLeavesOutputModeAndAFailedOneDoesNot) {
  struct Case {
    uint8_t replyLead;
    int result;
    bool stillHeld;
  };
  // Frames and notices are cleared on each pass, so each case sees exactly its own single frame.
  for (const Case& c : {Case{0x20, 105, true}, Case{0x10, 0, false}}) {
    SCOPED_TRACE(c.result);
    link->SetOutputMode(1);
    frames.clear();
    sink.notices.clear();
    replyLead = c.replyLead;
    // Clear Output is written on 81 under tag 81; the frame is the constant 18 04 04 20 in both
    // cases.
    ASSERT_EQ(velmor->WriteParameterCommand(81, 0, 0, 81), 0);
    ASSERT_TRUE(TickUntilNotice());
    EXPECT_EQ(sink.notices[0].status & 0xFF, c.result);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (Bytes{0x18, 0x04, 0x04, 0x20}));
    // Only the good reply releases the link's output mode.
    EXPECT_EQ(link->IsOutputMode(1), c.stillHeld);
  }
}

}  // namespace
