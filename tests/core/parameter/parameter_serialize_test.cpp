// The parameter's document record: exact bytes, reload, the kinds that load unavailable,
// and damaged records.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "framework/archive/archive.h"
#include "test_parameter.h"

namespace {

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

std::string Flags(std::initializer_list<std::pair<int, int>> set) {
  std::string flags(kFlagBytes, '\0');
  for (const auto& [index, value] : set) flags[static_cast<std::size_t>(index)] = static_cast<char>(value);
  return flags;
}

std::string Store(CParameter& p) {
  CArchive archive;
  p.Serialize(archive);
  return archive.Buffer();
}

// A record as written on disk: the text with its one-byte prefix, then the other fields.
std::string Record(const std::string& text, std::initializer_list<int> number, int choice,
                   const std::string& flags, int status) {
  return Bytes({static_cast<int>(text.size())}) + text + Bytes(number) +
         Bytes({choice & 0xFF, (choice >> 8) & 0xFF}) + flags + Bytes({status & 0xFF, status >> 8});
}

TEST(ParameterRecord, ExactBytes) {
  TestParameter p(PARM_NUMERIC, PARM_VALID);
  p.m_valueText = "12.5";
  p.m_number = 12.5;
  p.m_choice = 3;
  p.m_flags[0] = 1;
  p.m_flags[72] = 1;
  p.m_pendingText = "not stored";
  const std::string expected = Record("12.5", {0x00, 0x00, 0x48, 0x41}, 3, Flags({{0, 1}, {72, 1}}), 4);
  EXPECT_EQ(Store(p), expected);
  EXPECT_EQ(expected.size(), 1u + 4 + 4 + 2 + 73 + 2);
}

TEST(ParameterRecord, NoNumberAndNegativeChoice) {
  TestParameter p(PARM_CHOICE, PARM_UNKNOWN);
  p.m_valueText = "?????";
  p.m_number = PARM_NO_VALUE;
  p.m_choice = -2;
  // The record holds the single-precision form of the no-value marker.
  const float single = static_cast<float>(PARM_NO_VALUE);
  uint32_t bits = 0;
  std::memcpy(&bits, &single, sizeof bits);
  const std::string expected =
      Record("?????", {int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF), int(bits >> 24)},
             0xFFFE, Flags({}), 2);
  EXPECT_EQ(Store(p), expected);
}

TEST(ParameterRecord, LoadsBackEqual) {
  TestParameter p(PARM_NUMERIC, PARM_VALID);
  p.m_valueText = "-273.15";
  p.m_number = -273.15;
  p.m_choice = 12;
  p.m_flags[5] = 1;
  const std::string bytes = Store(p);

  TestParameter q(PARM_NUMERIC, PARM_UNKNOWN);
  q.m_changed = false;
  CArchive loading(bytes);
  q.Serialize(loading);
  EXPECT_TRUE(loading.AtEnd());
  EXPECT_TRUE(q.IsEqual(p));
  EXPECT_EQ(q.m_valueText, "-273.15");
  EXPECT_EQ(q.m_number, static_cast<double>(static_cast<float>(-273.15)));
  EXPECT_EQ(q.m_choice, 12);
  EXPECT_EQ(q.m_flags, p.m_flags);
  EXPECT_EQ(q.m_status, PARM_VALID);
  EXPECT_TRUE(q.m_changed);
}

TEST(ParameterRecord, NoNumberSurvivesSinglePrecision) {
  TestParameter p(PARM_NUMERIC, PARM_UNKNOWN);
  p.m_number = PARM_NO_VALUE;
  TestParameter q(PARM_NUMERIC, PARM_VALID);
  q.m_number = 1.0;
  CArchive loading(Store(p));
  q.Serialize(loading);
  EXPECT_TRUE(IsNoNumber(q.m_number));
  EXPECT_EQ(q.m_status, PARM_UNKNOWN);
}

TEST(ParameterRecord, NumbersBeyondSinglePrecision) {
  struct Case {
    double stored;
    bool noNumber;
  };
  const Case cases[] = {{std::nan(""), true}, {1e300, true}, {-1e300, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TestParameter p(PARM_NUMERIC, PARM_VALID);
    p.m_number = c.stored;
    TestParameter q(PARM_NUMERIC, PARM_VALID);
    CArchive loading(Store(p));
    q.Serialize(loading);
    EXPECT_FALSE(std::isnan(q.m_number));
    EXPECT_FALSE(std::isinf(q.m_number));
    EXPECT_EQ(IsNoNumber(q.m_number), c.noNumber);
    if (!c.noNumber) {
      EXPECT_LT(q.m_number, -3e38);
    }
  }
}

TEST(ParameterRecord, KindsThatLoadUnavailable) {
  struct Case {
    uint16_t kind;
    uint16_t stored;
    uint16_t loaded;
  };
  const Case cases[] = {
      {PARM_COMMAND, PARM_VALID, PARM_UNAVAILABLE}, {PARM_STATUS, PARM_VALID, PARM_UNAVAILABLE},
      // A value not read yet is saved as unknown (a file holding it unread still loads so).
      {PARM_COUNT, PARM_UNKNOWN, PARM_UNAVAILABLE}, {PARM_NUMERIC, PARM_UNREAD, PARM_UNKNOWN},
      {PARM_TEXT, PARM_UNAVAILABLE, PARM_UNAVAILABLE}, {PARM_CHOICE, PARM_VALID, PARM_VALID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TestParameter writer(c.kind, c.stored);
    const std::string bytes = Store(writer);
    TestParameter reader(c.kind, PARM_VALID);
    reader.m_changed = false;
    CArchive loading(bytes);
    reader.Serialize(loading);
    EXPECT_EQ(reader.m_status, c.loaded);
    EXPECT_TRUE(reader.m_changed);
  }
}

TEST(ParameterRecord, LongTextsUseTheLongPrefix) {
  struct Case {
    std::size_t length;
    std::string prefix;
  };
  const Case cases[] = {
      {254, Bytes({0xFE})},
      {255, Bytes({0xFF, 0xFF, 0x00})},
      {300, Bytes({0xFF, 0x2C, 0x01})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    TestParameter p(PARM_TEXT, PARM_VALID);
    p.m_valueText = std::string(c.length, 'x');
    const std::string bytes = Store(p);
    EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix);
    EXPECT_EQ(bytes.size(), c.prefix.size() + c.length + 4 + 2 + 73 + 2);
    TestParameter q(PARM_TEXT, PARM_UNKNOWN);
    CArchive loading(bytes);
    q.Serialize(loading);
    EXPECT_EQ(q.m_valueText, p.m_valueText);
  }
}

TEST(ParameterRecord, RecordsFollowOneAnotherWithoutIds) {
  TestParameter a(PARM_TEXT, PARM_VALID);
  a.m_valueText = "first";
  TestParameter b(PARM_CHOICE, PARM_VALID);
  b.m_choice = 9;
  CArchive storing;
  a.Serialize(storing);
  b.Serialize(storing);

  TestParameter a2(PARM_TEXT, PARM_UNKNOWN);
  TestParameter b2(PARM_CHOICE, PARM_UNKNOWN);
  CArchive loading(storing.Buffer());
  a2.Serialize(loading);
  b2.Serialize(loading);
  EXPECT_TRUE(loading.AtEnd());
  EXPECT_EQ(a2.m_valueText, "first");
  EXPECT_EQ(b2.m_choice, 9);
}

// Damaged records never reach the live parameter: every field is read before any is taken.
// Whatever status word a record holds, the record loads: the changed bit goes, a single
// state stands, anything else reads as unknown. A value waiting for its first read reads as
// unknown, as the save writes it, so a document opened, saved and opened again is the same.
TEST(ParameterRecord, EveryStoredStatusLoads) {
  const std::pair<int, uint16_t> cases[] = {
      {PARM_VALID, PARM_VALID},          {PARM_VALID | PARM_CHANGED, PARM_VALID},
      {PARM_UNAVAILABLE | PARM_CHANGED, PARM_UNAVAILABLE}, {PARM_UNREAD | PARM_CHANGED, PARM_UNKNOWN},
      {PARM_UNREAD, PARM_UNKNOWN},
      {PARM_CHANGED, PARM_UNKNOWN},      {0, PARM_UNKNOWN},
      {PARM_VALID | PARM_UNKNOWN, PARM_UNKNOWN}, {0x24, PARM_UNKNOWN},
      {0xFFFF, PARM_UNKNOWN},
  };
  for (const auto& [stored, loaded] : cases) {
    SCOPED_TRACE(stored);
    const std::string bytes = Record("5.0", {0x00, 0x00, 0xA0, 0x40}, 1, Flags({}), stored);
    TestParameter reader(PARM_NUMERIC, PARM_UNREAD);
    reader.m_changed = false;
    CArchive loading(bytes);
    reader.Serialize(loading);
    EXPECT_TRUE(loading.AtEnd());
    EXPECT_EQ(reader.m_status, loaded);
    EXPECT_EQ(reader.m_valueText, "5.0");
    EXPECT_EQ(reader.m_number, 5.0);
    EXPECT_TRUE(reader.m_changed);
  }
}

// A class may keep its number as an 8-byte double: ten digits survive.
TEST(ParameterRecord, DoubleRecordKeepsEveryDigit) {
  TestParameter writer(PARM_NUMERIC, PARM_VALID);
  writer.m_doubleRecord = true;
  writer.m_valueText = "1234567890";
  writer.m_number = 1234567890.0;
  const std::string bytes = Store(writer);
  double expected = 1234567890.0;
  std::string number(sizeof expected, '\0');
  std::memcpy(number.data(), &expected, sizeof expected);
  EXPECT_EQ(bytes, Bytes({10}) + "1234567890" + number + Bytes({0, 0}) + Flags({}) + Bytes({PARM_VALID, 0}));
  TestParameter reader(PARM_NUMERIC, PARM_UNREAD);
  reader.m_doubleRecord = true;
  CArchive loading(bytes);
  reader.Serialize(loading);
  EXPECT_TRUE(loading.AtEnd());
  EXPECT_EQ(reader.m_number, 1234567890.0);
  EXPECT_EQ(reader.m_status, PARM_VALID);
}

TEST(ParameterRecord, DamagedRecordsLeaveTheParameterAlone) {
  TestParameter source(PARM_NUMERIC, PARM_VALID);
  source.m_valueText = "5.0";
  source.m_number = 5.0;
  source.m_choice = 1;
  source.m_flags[2] = 1;
  const std::string good = Store(source);

  std::string textTooLong = good;
  textTooLong[0] = 0x7F;  // the text claims more bytes than the record has

  const std::pair<const char*, std::string> damaged[] = {
      {"empty", ""},
      {"text only", good.substr(0, 4)},
      {"cut in the number", good.substr(0, 6)},
      {"cut in the flags", good.substr(0, 40)},
      {"cut in the status", good.substr(0, good.size() - 1)},
      {"text longer than the record", textTooLong},
  };
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    TestParameter target(PARM_NUMERIC, PARM_UNREAD);
    target.m_valueText = "live";
    target.m_number = 42.0;
    target.m_choice = 7;
    target.m_changed = false;
    CArchive loading(bytes);
    EXPECT_THROW(target.Serialize(loading), CArchiveException);
    EXPECT_EQ(target.m_valueText, "live");
    EXPECT_EQ(target.m_number, 42.0);
    EXPECT_EQ(target.m_choice, 7);
    EXPECT_EQ(target.m_flags, ParmFlags{});
    EXPECT_EQ(target.m_status, PARM_UNREAD);
    EXPECT_FALSE(target.m_changed);
  }
}

TEST(ParameterRecord, ObjectRecordNamesTheRootClass) {
  TestParameter p(PARM_TEXT, PARM_VALID);
  p.m_valueText = "A";
  p.m_number = 2.0;
  CArchive storing;
  storing.WriteObject(&p);
  const std::string header = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00}) + "CParameter";
  EXPECT_EQ(storing.Buffer(), header + Record("A", {0x00, 0x00, 0x00, 0x40}, 0, Flags({}), 4));

  CArchive loading(storing.Buffer());
  std::unique_ptr<CParameter> loaded = loading.ReadOwned<CParameter>();
  ASSERT_NE(loaded, nullptr);
  std::string text;
  EXPECT_EQ(loaded->GetValueTextEx(text, 3), parm_result::kAccessDenied);  // a bare root has no access
  EXPECT_EQ(loaded->GetStatusRaw(), PARM_VALID);
  EXPECT_TRUE(loaded->IsEqual(p));
}

// Another serializable class, to stand where a parameter record is expected.
class NotAParameter : public CObject {
  KIV_DECLARE_SERIAL(NotAParameter)
 public:
  void Serialize(CArchive&) override {}
};
KIV_IMPLEMENT_SERIAL(NotAParameter, CObject, 1)

TEST(ParameterRecord, RecordOfAnotherClassIsRefused) {
  NotAParameter other;
  CArchive storing;
  storing.WriteObject(&other);
  CArchive loading(storing.Buffer());
  try {
    loading.ReadOwned<CParameter>();
    FAIL() << "no exception";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.cause(), CArchiveException::kBadClass);
  }
}

}  // namespace
