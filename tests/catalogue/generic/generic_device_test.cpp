// The generic device: its table of rows, the row read and write frames against a simulated
// transmitter behind the interface box, clearing a row, type changes that do not fit the
// row's value, the table upload between Starting and Ending parameter and the table
// download. Time is the fake clock.

#include <gtest/gtest.h>

#include "catalogue/generic_device.h"
#include "catalogue/generic_entries.h"
#include "catalogue/range_parameters.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/core/devobj/test_dev_obj.h"
#include "tests/sim/arvo_device.h"
#include "tests/support/model_wire_fixture.h"

namespace {

class GenericOfflineTest : public ::testing::Test {
 protected:
  void SetUp() override { host.strings = CatalogueStrings(); }
  static std::string Text(CDevObj& dev, uint16_t id) {
    std::string text;
    EXPECT_EQ(dev.GetParameter(id)->GetValueText(text, 0), 0) << id;
    return text;
  }
  // An offline write through the device object, stepped until it ends; its write state.
  static int Write(CDevObj& dev, uint16_t id, const std::string& text) {
    CParameter* p = dev.GetParameter(id);
    const DeviceResult started = p->SetValueText(text, 0);
    if (started != 3) return started;
    for (int i = 0; i < 8 && p->GetWriteState(0) == PARM_OP_RUNNING; ++i) dev.StepParameters();
    return p->GetWriteState(1);
  }
  HostStub host;
  ScopedHost scopedHost{host};
};

TEST_F(GenericOfflineTest, BuildsOneHundredRowsThenBoundsAndCommandsInOrder) {
  CGenDevObj dev;
  ASSERT_EQ(dev.Parameters().size(), 305u);
  std::vector<uint16_t> ids;
  for (CParameter* p : dev.Parameters()) ids.push_back(p->GetId());
  EXPECT_EQ(std::vector<uint16_t>(ids.begin(), ids.begin() + 4), (std::vector<uint16_t>{141, 142, 143, 144}));
  EXPECT_EQ(std::vector<uint16_t>(ids.end() - 6, ids.end()),
            (std::vector<uint16_t>{440, 441, 442, 94, 93, 47}));
  EXPECT_EQ(dev.GetParameter(141)->GetName(), "Generic Index 0");
  EXPECT_EQ(dev.GetParameter(142)->GetName(), "Generic Type 0");
  EXPECT_EQ(dev.GetParameter(440)->GetName(), "Generic Value 99");
  EXPECT_EQ(dev.GetParameter(441)->GetName(), "Starting parameter");
  EXPECT_EQ(dev.GetParameter(141)->GetStatusRaw(), PARM_UNKNOWN);
  // Offline the commands are not available.
  for (uint16_t id : {94, 93, 47}) EXPECT_EQ(dev.GetParameter(id)->SetCommand(0, 0), 101) << id;
  std::vector<std::string> types;
  dev.GetParameter(142)->GetChoiceTexts(types);
  EXPECT_EQ(types, (std::vector<std::string>{"CV Float", "Int16", "Int32", "String", "Float", "1 Byte",
                                             "2 Bytes", "3 Bytes", "4 Bytes", "Int8", "UInt8", "UInt16",
                                             "UInt32"}));
}

TEST_F(GenericOfflineTest, TypeChangeThatDoesNotFitTheValueIsRefused) {
  CGenDevObj dev;
  ASSERT_EQ(Write(dev, 141, "300"), 0);
  ASSERT_EQ(Write(dev, 142, "UInt16"), 0);
  ASSERT_EQ(Write(dev, 143, "300"), 0);
  EXPECT_EQ(Write(dev, 142, "UInt8"), 103);
  EXPECT_EQ(Text(dev, 142), "UInt16");
  EXPECT_EQ(Write(dev, 142, "Int16"), 0);
}

// The reply to a row write whose row lacks an entry answers 231, and the entries that went
// with it end as it does: nothing is taken as written.
TEST_F(GenericOfflineTest, RowReplyWithAnEntryMissingAnswers231) {
  CatalogueDevObj dev;
  CParameter* index = dev.Add(new CParmGenericEntryA(&dev, nullptr, 14, 141));
  CParameter* type = dev.Add(new CParmGenericEntryB(&dev, nullptr, 14, 142));
  ASSERT_EQ(type->SetValueText("UInt16", 0), 3);
  EXPECT_EQ(index->ParseWriteReply1(), 231);  // a good reply, but row 0 has no value entry
  EXPECT_EQ(type->GetWriteState(0), 231);
  EXPECT_EQ(index->GetStatusRaw(), PARM_UNKNOWN);
}

struct ValueCase {
  std::string type;
  std::string text;
  bool accepted;
  std::string stored;
};

class GenericValueTest : public GenericOfflineTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(GenericValueTest, ValueTextsByType) {
  const ValueCase& c = GetParam();
  CGenDevObj dev;
  ASSERT_EQ(Write(dev, 142, c.type), 0);
  const int result = Write(dev, 143, c.text);
  if (!c.accepted) {
    EXPECT_EQ(result, 103);
    return;
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Text(dev, 143), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Types, GenericValueTest,
    ::testing::Values(ValueCase{"String", "AB", true, "AB"}, ValueCase{"String", "ABCDE", false, ""},
                      ValueCase{"2 Bytes", "fff", true, "0FFF"}, ValueCase{"1 Byte", "100", false, ""},
                      ValueCase{"Int16", "-32769", false, ""}, ValueCase{"Int16", "-2", true, "-2"},
                      ValueCase{"Int8", "128", false, ""}, ValueCase{"UInt8", "255", true, "255"},
                      ValueCase{"UInt16", "65536", false, ""}, ValueCase{"CV Float", "1e19", false, ""},
                      ValueCase{"CV Float", "2.5", true, "2.5"}, ValueCase{"4 Bytes", "123456789", false, ""}));

// ---- Against the simulated transmitter ----------------------------------------------------

class GenericSimTest : public ModelWireTest {
 protected:
  void SetUp() override {
    ModelWireTest::SetUp();
    UseDevice(1, 5);
    arvo = std::make_unique<ArvoDevice>(*device);
    PutBehindBox(*arvo, InterfaceBox::Mode::Tessel4);
    GoOnlineAs<CGenDevObj>();
  }
  // Polls until count notices have come (bounded).
  bool UntilNotices(size_t count) {
    for (int i = 0; i < 3000 && sink.notices.size() < count; ++i) PollTick();
    return sink.notices.size() >= count;
  }
  int LastResult() const { return sink.notices.back().status & op_status::kResultMask; }
  std::string Text(uint16_t id) {
    std::string text;
    EXPECT_EQ(online->GetParameter(id)->GetValueText(text, 0), 0);
    return text;
  }
  // Reads row 0 from device parameter number.
  int ReadRow(int16_t number) {
    CParameter* index = online->GetParameter(141);
    EXPECT_EQ(index->SetChoiceEx(number, 1), 0);
    int16_t choice = 0;
    const size_t before = sink.notices.size();
    EXPECT_EQ(online->ReadParameterChoice(141, choice, 2, 3), 0);
    if (!UntilNotices(before + 1)) return -1;
    return LastResult();
  }

  std::unique_ptr<ArvoDevice> arvo;
};

TEST_F(GenericSimTest, RowReadFillsTypeAndValue) {
  arvo->SetGeneric(300, 1, {0xFF, 0xFE});
  arvo->ClearRequests();
  ASSERT_EQ(ReadRow(300), 0);
  EXPECT_EQ(arvo->Requests(), (std::vector<Bytes>{{0xA0, 0x01, 0x2C}}));
  EXPECT_EQ(Text(141), "300");
  EXPECT_EQ(Text(142), "Int16");
  EXPECT_EQ(Text(143), "-2");
  arvo->SetGeneric(7, 6, {0x00, 0x0F});
  ASSERT_EQ(ReadRow(7), 0);
  EXPECT_EQ(Text(142), "2 Bytes");
  EXPECT_EQ(Text(143), "000F");
  // A parameter the device does not have: "not valid", the index unknown.
  EXPECT_EQ(ReadRow(9), 107);
  EXPECT_EQ(online->GetParameter(141)->GetStatusRaw(), PARM_UNKNOWN);
}

TEST_F(GenericSimTest, EditingAWholeRowSendsOneRequest) {
  arvo->ClearRequests();
  EXPECT_EQ(online->WriteParameterText(141, "300", 0, 3), 0);
  EXPECT_EQ(online->WriteParameterText(142, "Int16", 0, 3), 0);
  EXPECT_EQ(online->WriteParameterText(143, "-2", 0, 3), 0);
  ASSERT_TRUE(UntilNotices(3));
  for (const Notice& n : sink.notices) EXPECT_EQ(n.status & op_status::kResultMask, 0) << n;
  EXPECT_EQ(arvo->Requests(), (std::vector<Bytes>{{0xA1, 0x11, 0x2C, 0xFF, 0xFE}}));
  EXPECT_EQ(Text(143), "-2");
  // As UInt8 the value 254 is one byte.
  EXPECT_EQ(online->WriteParameterText(142, "UInt8", 0, 3), 0);
  EXPECT_EQ(online->WriteParameterText(143, "254", 0, 3), 0);
  ASSERT_TRUE(UntilNotices(5));
  EXPECT_EQ(arvo->Requests().back(), (Bytes{0xA1, 0xA1, 0x2C, 0xFE}));
  EXPECT_EQ(arvo->Requests().size(), 2u);
  // A value that no longer fits the type is not sent cut.
  EXPECT_EQ(online->WriteParameterText(142, "Int8", 0, 3), 0);
  ASSERT_TRUE(UntilNotices(6));
  EXPECT_EQ(LastResult(), 103);
  EXPECT_EQ(arvo->Requests().size(), 2u);
}

TEST_F(GenericSimTest, StringValueIsPaddedWithBlanks) {
  EXPECT_EQ(online->WriteParameterText(141, "12", 0, 3), 0);
  EXPECT_EQ(online->WriteParameterText(142, "String", 0, 3), 0);
  EXPECT_EQ(online->WriteParameterText(143, "AB", 0, 3), 0);
  ASSERT_TRUE(UntilNotices(3));
  EXPECT_EQ(arvo->Requests().back(), (Bytes{0xA1, 0x30, 0x0C, 0x41, 0x42, 0x20, 0x20}));
  ASSERT_TRUE(arvo->Generic(12).has_value());
}

TEST_F(GenericSimTest, ClearingAnIndexSendsNothing) {
  arvo->SetGeneric(300, 1, {0xFF, 0xFE});
  ASSERT_EQ(ReadRow(300), 0);
  arvo->ClearRequests();
  for (const std::string& text : {std::string("?"), std::string("")}) {
    const size_t before = sink.notices.size();
    EXPECT_EQ(online->WriteParameterText(141, text, 0, 3), 0);
    ASSERT_TRUE(UntilNotices(before + 1));
    EXPECT_EQ(LastResult(), 0);
    EXPECT_EQ(online->GetParameter(141)->GetStatusRaw(), PARM_UNKNOWN);
  }
  EXPECT_EQ(online->GetParameter(142)->GetStatusRaw(), PARM_UNKNOWN);
  EXPECT_TRUE(arvo->Requests().empty());
}

TEST_F(GenericSimTest, UploadRangeChecks) {
  struct Range {
    int16_t first, last;
    bool valid;
  };
  for (const Range& r : {Range{10, 109, true}, Range{10, 110, false}, Range{11, 10, false},
                         Range{2000, 2047, true}}) {
    online->GetParameter(441)->SetChoiceEx(r.first, 1);
    online->GetParameter(442)->SetChoiceEx(r.last, 1);
    EXPECT_EQ(online->GetParameter(94)->IsValidCommand(0), r.valid) << r.first << ".." << r.last;
  }
  online->GetParameter(442)->SetChoiceEx(1999, 1);
  EXPECT_EQ(online->WriteParameterCommand(94, 0, 0, 3), 103 | op_status::kChanged);
}

TEST_F(GenericSimTest, UploadFillsRowsFromStartingToEnding) {
  // Rows 3.. hold something from before; the upload leaves them unknown.
  online->GetParameter(150)->SetChoiceEx(1, 1);
  uint8_t one[3] = {};
  EncodeThreeByteNumber(1.0, one);
  arvo->SetGeneric(500, 0, Bytes(one, one + 3));
  arvo->SetGeneric(501, 10, {0x07});
  online->GetParameter(441)->SetChoiceEx(500, 1);
  online->GetParameter(442)->SetChoiceEx(502, 1);
  arvo->ClearRequests();
  ASSERT_EQ(online->WriteParameterCommand(94, 0, 0, 3), 0);
  ASSERT_TRUE(UntilNotices(1));
  EXPECT_EQ(sink.notices.back().id, 94);
  EXPECT_EQ(LastResult(), 0);
  EXPECT_EQ(arvo->Requests(), (std::vector<Bytes>{{0xA0, 0x01, 0xF4}, {0xA0, 0x01, 0xF5}, {0xA0, 0x01, 0xF6}}));
  EXPECT_EQ(Text(141), "500");
  EXPECT_EQ(Text(142), "CV Float");
  EXPECT_EQ(Text(143), "1.0");
  EXPECT_EQ(Text(144), "501");
  EXPECT_EQ(Text(146), "7");
  EXPECT_EQ(Text(147), "502");  // not in the device: the number stays
  EXPECT_EQ(online->GetParameter(147)->GetStatusRaw(), PARM_VALID);
  EXPECT_EQ(online->GetParameter(150)->GetStatusRaw(), PARM_UNKNOWN);
}

TEST_F(GenericSimTest, DownloadWritesEveryValidRowAndNothingElse) {
  arvo->ClearRequests();
  ASSERT_EQ(online->WriteParameterCommand(93, 0, 0, 3), 0);
  ASSERT_TRUE(UntilNotices(1));
  EXPECT_EQ(LastResult(), 0);
  EXPECT_TRUE(arvo->Requests().empty());

  // Rows 0 and 2 filled from the device, then downloaded back.
  arvo->SetGeneric(300, 1, {0xFF, 0xFE});
  arvo->SetGeneric(302, 11, {0x12, 0x34});
  online->GetParameter(441)->SetChoiceEx(300, 1);
  online->GetParameter(442)->SetChoiceEx(302, 1);
  ASSERT_EQ(online->WriteParameterCommand(94, 0, 0, 3), 0);
  ASSERT_TRUE(UntilNotices(2));
  ASSERT_EQ(LastResult(), 0);
  arvo->ClearRequests();
  ASSERT_EQ(online->WriteParameterCommand(93, 0, 0, 3), 0);
  ASSERT_TRUE(UntilNotices(3));
  // Row 1 (301, not in the device) has a number but no type: the download fails as row 1
  // (126) before row 0 went out, and the table is left to be read again.
  EXPECT_EQ(LastResult(), 126);
  EXPECT_TRUE(arvo->Requests().empty());
  EXPECT_EQ(online->GetParameter(141)->GetStatusRaw(), PARM_UNKNOWN);
}

// A row that cannot be sent stops the download before any row is written: the device keeps
// all it held, rather than the rows before the bad one. Rows 0 and 2 can be sent; row 1 is
// set as the case says (raw values, as a document may hold them).
TEST_F(GenericSimTest, ARowThatCannotBeSentStopsTheDownloadBeforeTheFirstWrite) {
  struct Row {
    int16_t number;
    int16_t type;  // -1: unknown
    const char* value;  // nullptr: unknown
  };
  struct Case {
    const char* what;
    Row row1;
    int result;
    std::vector<Bytes> sent;
  };
  const Bytes row0{0xA1, 0x11, 0x2C, 0xFF, 0xFE};  // 300, Int16, -2
  const Bytes row2{0xA1, 0xB1, 0x2E, 0x12, 0x34};  // 302, UInt16, 4660
  const Case cases[] = {
      {"every row can be sent", {301, generic_type::kUInt8, "7"}, 0, {row0, {0xA1, 0xA1, 0x2D, 0x07}, row2}},
      {"type and value unknown", {301, -1, nullptr}, 126, {}},
      {"value unknown", {301, generic_type::kUInt8, nullptr}, 126, {}},
      {"a type of no length", {301, 13, "7"}, 126, {}},
      {"a value that does not fit the type", {301, generic_type::kUInt8, "300"}, 126, {}},
      {"a number past 11 bits", {2048, generic_type::kUInt8, "7"}, 126, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Row rows[] = {{300, generic_type::kInt16, "-2"}, c.row1, {302, generic_type::kUInt16, "4660"}};
    for (int n = 0; n < 3; ++n) {
      const Row& row = rows[n];
      CParameter* type = online->GetParameter(generic_table::EntryId(n, generic_table::kType));
      CParameter* value = online->GetParameter(generic_table::EntryId(n, generic_table::kValue));
      ASSERT_EQ(online->GetParameter(generic_table::EntryId(n, generic_table::kIndex))->SetChoiceEx(row.number, 3), 0);
      type->ResetValue();
      value->ResetValue();
      if (row.type >= 0) {
        ASSERT_EQ(type->SetChoiceEx(row.type, 3), 0);
      }
      if (row.value != nullptr) {
        ASSERT_EQ(value->SetValueTextEx(row.value, 3), 0);
      }
    }
    arvo->ClearRequests();
    const size_t before = sink.notices.size();
    ASSERT_EQ(online->WriteParameterCommand(93, 0, 0, 3), 0);
    ASSERT_TRUE(UntilNotices(before + 1));
    EXPECT_EQ(sink.notices.back().id, 93);
    EXPECT_EQ(LastResult(), c.result);
    EXPECT_EQ(arvo->Requests(), c.sent);
  }
}

}  // namespace
