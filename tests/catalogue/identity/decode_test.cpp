// The identity parameters and Gross Status taking their values from the database image,
// their text conversions and the bytes they encode for the device.

#include <gtest/gtest.h>

#include "tests/catalogue/catalogue_fixture.h"

namespace {

using TT = ModelParm<CParmTransmitterType>;

class ImageDecodeTest : public FakeLinkFixture {
 protected:
  void SetUp() override { host.strings = CatalogueStrings(); }

  // Runs one decode of a fresh unread parameter.
  template <class P>
  P& Decode(std::unique_ptr<P>& holder) {
    holder = std::make_unique<P>(nullptr, link.get(), PARM_UNREAD);
    holder->m_changed = false;
    EXPECT_EQ(holder->DecodeFromUpload(), 0);
    EXPECT_TRUE(holder->m_changed);
    return *holder;
  }
};

// ---- Firmware Version and Serial Number ---------------------------------------------------

TEST_F(ImageDecodeTest, FirmwareRevisionIsHighNibbleDotLowNibble) {
  MakeNoInterfaceLink();
  const struct {
    uint8_t byte;
    const char* text;
  } cases[] = {{0x2A, "2.A"}, {0x00, "0.0"}, {0xF1, "F.1"}, {0x9B, "9.B"}};
  for (const auto& c : cases) {
    SetImage(16, {c.byte});
    std::unique_ptr<ModelParm<CParmFirmwareVersion>> p;
    Decode(p);
    EXPECT_EQ(p->m_valueText, c.text);
    EXPECT_EQ(p->m_status, PARM_VALID);
  }
}

TEST_F(ImageDecodeTest, SerialNumberIsFourBytesInHexThenTwoDigitsOfByte21) {
  MakeNoInterfaceLink();
  SetImage(17, {0x12, 0x34, 0x56, 0x78, 0xC5});
  std::unique_ptr<ModelParm<CParmSerialNumber>> p;
  Decode(p);
  EXPECT_EQ(p->m_valueText, "1234567835");
  EXPECT_EQ(p->m_status, PARM_VALID);
  std::string text;
  EXPECT_EQ(p->GetValueText(text, 0), 0);
  EXPECT_EQ(text, "1234567835");
}

TEST_F(ImageDecodeTest, MissingImageBytesLeaveTheValueUnknown) {
  MakeNoInterfaceLink();
  // Bytes 17-20 present, 21 absent: the serial number needs all five.
  SetImage(17, {0x12, 0x34, 0x56, 0x78});
  std::unique_ptr<ModelParm<CParmSerialNumber>> serial;
  Decode(serial);
  EXPECT_EQ(serial->m_valueText, "?????");
  EXPECT_EQ(serial->m_status, PARM_UNKNOWN);
  std::unique_ptr<ModelParm<CParmFirmwareVersion>> firmware;
  Decode(firmware);
  EXPECT_EQ(firmware->m_status, PARM_UNKNOWN);
  std::unique_ptr<ModelParm<CParmTagId>> tag;
  Decode(tag);
  EXPECT_EQ(tag->m_valueText, "?????");
  EXPECT_EQ(tag->m_status, PARM_UNKNOWN);
}

TEST_F(ImageDecodeTest, NothingIsDecodedUnlessUnreadAndTheImageIsLoaded) {
  MakeNoInterfaceLink();
  SetImage(1, {'N', 'E', 'W', ' ', ' ', ' ', ' ', ' '});
  ModelParm<CParmTagId> valid(nullptr, link.get(), PARM_VALID);
  valid.m_valueText = "OLD";
  valid.DecodeFromUpload();
  EXPECT_EQ(valid.m_valueText, "OLD");

  link->Database().loaded = false;
  ModelParm<CParmTagId> unread(nullptr, link.get(), PARM_UNREAD);
  unread.DecodeFromUpload();
  EXPECT_EQ(unread.m_status, PARM_UNREAD);

  ModelParm<CParmTagId> offline(nullptr, nullptr, PARM_UNREAD);
  offline.DecodeFromUpload();
  EXPECT_EQ(offline.m_status, PARM_UNREAD);
}

// ---- Tag ID and Scratch Pad texts ----------------------------------------------------------

TEST_F(ImageDecodeTest, TagComesFromBytes1To8WithoutTrailingBlanks) {
  MakeNoInterfaceLink();
  SetImage(1, {'P', 'T', ' ', '1', '0', '1', ' ', ' '});
  std::unique_ptr<ModelParm<CParmTagId>> p;
  Decode(p);
  EXPECT_EQ(p->m_valueText, "PT 101");
  EXPECT_EQ(p->m_status, PARM_VALID);
}

TEST_F(ImageDecodeTest, ScratchPadControlCharactersBecomeBlanksAndOnlyTheEndIsTrimmed) {
  MakeNoInterfaceLink();
  Bytes pad = {'L', 'I', 'N', 'E', 0x01, 'A', ' ', ' ',    //
               0x00, 'B', 0x7F, 0x1B, ' ', ' ', ' ', ' ',  //
               'C', 0xB0, ' ', ' ', ' ', ' ', ' ', ' ',    //
               ' ', ' ', 0x00, 0x09, ' ', ' ', 0x0D, 0x0A};
  SetImage(80, pad);
  std::unique_ptr<ModelParm<CParmScratchPad>> p;
  Decode(p);
  EXPECT_EQ(p->m_valueText, "LINE A   B      C");
  EXPECT_EQ(p->m_status, PARM_VALID);
}

TEST(IdentityTexts, TagIsEncodedAsEightCharactersPaddedWithBlanks) {
  HostStub host;
  ScopedHost scoped(host);
  ModelParm<CParmTagId> tag(nullptr, nullptr, PARM_VALID);
  const struct {
    std::string text;
    std::string bytes;
  } cases[] = {{"AB", "AB      "},
               {"", "        "},
               {"?????", "        "},
               {"TAG-0001", "TAG-0001"},
               {"TOO-LONG-TAG", "TOO-LONG"}};
  for (const auto& c : cases) {
    uint8_t out[8] = {};
    EXPECT_EQ(tag.EncodeText(c.text, out), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 8), c.bytes) << c.text;
  }
}

TEST(IdentityTexts, ScratchPadPartsAreEightCharactersOfTheText) {
  HostStub host;
  ScopedHost scoped(host);
  ModelParm<CParmScratchPad> pad(nullptr, nullptr, PARM_VALID);
  const std::string text = "CALIBRATED 2024 BY J.";
  const char* expected[] = {"CALIBRAT", "ED 2024 ", "BY J.   ", "        "};
  for (int part = 0; part < 4; ++part) {
    uint8_t out[8] = {};
    EXPECT_EQ(pad.EncodeTextPart(part, text, out), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 8), expected[part]) << part;
    EXPECT_EQ(pad.EncodeTextPart(part, "?????", out), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 8), "        ");
  }
}

TEST(IdentityTexts, TextLengthChecksAndParsing) {
  HostStub host;
  ScopedHost scoped(host);
  ModelParm<CParmTagId> tag(nullptr, nullptr, PARM_VALID);
  ModelParm<CParmScratchPad> pad(nullptr, nullptr, PARM_VALID);
  const struct {
    std::string text;
    bool tagValid;
    bool padValid;
  } cases[] = {{"", true, true},
               {"12345678", true, true},
               {"123456789", false, true},
               {std::string(32, 'x'), false, true},
               {std::string(33, 'x'), false, false}};
  for (auto c : cases) {
    EXPECT_EQ(tag.IsValidText(c.text), c.tagValid) << c.text;
    EXPECT_EQ(pad.IsValidText(c.text), c.padValid) << c.text;
  }
  EXPECT_EQ(tag.ParseValueText("FT 12 \t "), 0);
  EXPECT_EQ(tag.m_pendingText, "FT 12");
  EXPECT_EQ(pad.ParseValueText("  NOTE  "), 0);
  EXPECT_EQ(pad.m_pendingText, "  NOTE");
  // An offline set commits at once.
  EXPECT_EQ(tag.SetValueText("LT-9  ", 1), 0);
  EXPECT_EQ(tag.m_valueText, "LT-9");
  EXPECT_EQ(tag.m_status, PARM_VALID);
  EXPECT_EQ(tag.SetValueText("TOOLONGTAG", 1), parm_result::kValueRefused);
  EXPECT_EQ(tag.m_valueText, "LT-9");

  uint16_t length = 0;
  EXPECT_EQ(tag.GetMaxTextLength(length), 0);
  EXPECT_EQ(length, 8);
  std::vector<double> limits;
  EXPECT_EQ(tag.GetLimits(limits), 2);
  EXPECT_EQ(limits, (std::vector<double>{0.0, 8.0}));
  EXPECT_EQ(pad.GetLimits(limits), 2);
  EXPECT_EQ(limits, (std::vector<double>{0.0, 32.0}));
}

TEST(IdentityTexts, AuxiliaryTextIsKeptByTagIdOnly) {
  HostStub host;
  ScopedHost scoped(host);
  ModelParm<CParmTagId> tag(nullptr, nullptr, PARM_VALID);
  EXPECT_EQ(tag.SetAuxText("SENT-01"), 1);
  std::string out;
  EXPECT_EQ(tag.GetAuxText(out), 1);
  EXPECT_EQ(out, "SENT-01");
  ModelParm<CParmScratchPad> pad(nullptr, nullptr, PARM_VALID);
  EXPECT_EQ(pad.SetAuxText("x"), 0);
}

// ---- Sensor Type -----------------------------------------------------------------------------

TEST_F(ImageDecodeTest, SensorTypeFromTheTopBitsOfByte21) {
  MakeNoInterfaceLink();
  const struct {
    uint8_t byte;
    int16_t choice;
    uint16_t status;
  } cases[] = {{0x00, 0, PARM_VALID},
               {0x3F, 0, PARM_VALID},
               {0x45, 1, PARM_VALID},
               {0x80, 2, PARM_VALID},
               {0xC0, 21, PARM_UNKNOWN},
               {0xFF, 21, PARM_UNKNOWN}};
  for (const auto& c : cases) {
    SetImage(21, {c.byte});
    TestSensorType p(nullptr, link.get(), PARM_UNREAD);
    p.DecodeFromUpload();
    EXPECT_EQ(p.m_choice, c.choice) << int(c.byte);
    EXPECT_EQ(p.m_status, c.status) << int(c.byte);
  }
}

TEST_F(ImageDecodeTest, SensorTypeWithoutItsByteIsUnknownAndHasNoText) {
  MakeNoInterfaceLink();
  SetImage(20, {0x00});
  TestSensorType p(nullptr, link.get(), PARM_UNREAD);
  p.DecodeFromUpload();
  EXPECT_EQ(p.m_choice, 21);
  EXPECT_EQ(p.m_status, PARM_UNKNOWN);
  std::string text = "kept";
  EXPECT_EQ(p.FormatValueText(text), parm_result::kNotListed);
  EXPECT_EQ(text, "kept");
}

TEST(SensorTypeChoices, OfflineSetCommitsAndChoicesRunFromFirstToThird) {
  HostStub host;
  ScopedHost scoped(host);
  host.strings = {{33000, "Differential"}, {33001, "Gauge"}, {33002, "Absolute"}};
  TestSensorType p(nullptr, nullptr, PARM_VALID);
  EXPECT_TRUE(p.IsValidChoice(2));
  EXPECT_FALSE(p.IsValidChoice(3));
  std::string text = "Absolute";
  EXPECT_TRUE(p.IsValidText(text));
  text = "Sealed";
  EXPECT_FALSE(p.IsValidText(text));
  EXPECT_EQ(p.SetValueText("Gauge", 1), 0);
  EXPECT_EQ(p.m_choice, 1);
  EXPECT_EQ(p.GetValueText(text, 0), 0);
  EXPECT_EQ(text, "Gauge");
  EXPECT_EQ(p.SetChoice(2, 1), 0);
  EXPECT_EQ(p.m_choice, 2);
}

// ---- Transmitter Type ----------------------------------------------------------------------

struct TypeCase {
  const char* name;
  uint8_t byte18;
  uint8_t byte21;
  int byte49;  // -1: absent
  uint8_t extendedType;
  int16_t choice;
  uint16_t status;
  const char* text;  // nullptr: no text (227)
};

class BoxTypeTest : public ImageDecodeTest, public ::testing::WithParamInterface<TypeCase> {};

// The interface box (or no interface at all): byte 21's top bits, byte 49's sub-code and
// byte 18's variant mark.
TEST_P(BoxTypeTest, DecodesTheTypeBytes) {
  const TypeCase& c = GetParam();
  MakeNoInterfaceLink();
  link->extendedDeviceType = c.extendedType;
  SetImage(18, {c.byte18});
  SetImage(21, {c.byte21});
  if (c.byte49 >= 0) SetImage(49, {static_cast<uint8_t>(c.byte49)});
  TT p(nullptr, link.get(), PARM_UNREAD, PARM_READABLE);
  p.m_changed = false;
  p.DecodeFromUpload();
  EXPECT_TRUE(p.m_changed);
  EXPECT_EQ(p.m_choice, c.choice);
  EXPECT_EQ(p.m_status, c.status);
  std::string text;
  if (c.text != nullptr) {
    EXPECT_EQ(p.FormatValueText(text), 0);
    EXPECT_EQ(text, c.text);
  } else {
    EXPECT_EQ(p.FormatValueText(text), parm_result::kNotListed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Identification, BoxTypeTest,
    ::testing::Values(
        TypeCase{"Arvo", 0, 0x00, -1, 0, 0, PARM_VALID, "Arvo"},
        TypeCase{"ArvoCodedLimit", 0, 0x2F, -1, 0, 0, PARM_VALID, "Arvo"},
        TypeCase{"ArvoOneTopBit", 0, 0x80, 0x06, 0, 0, PARM_VALID, "Arvo"},
        TypeCase{"Brevalt", 0, 0x00, -1, 16, 7, PARM_VALID, "Brevalt Pressure Transmitter"},
        TypeCase{"Tamrel", 0, 0xC0, 0x00, 0, 1, PARM_VALID, "Tamrel"},
        TypeCase{"Elvix", 0, 0xC0, 0x06, 0, 2, PARM_VALID, "Elvix"},
        TypeCase{"ElvixHighNibbleIgnored", 0, 0xC3, 0xF6, 0, 2, PARM_VALID, "Elvix"},
        TypeCase{"Fenwa3000", 0x76, 0xC0, 0x01, 0, 4, PARM_VALID, "FENWA 3000"},
        TypeCase{"FenwaPlus", 119, 0xC0, 0x01, 0, 5, PARM_VALID, "FENWA Plus"},
        TypeCase{"SubCode3", 0, 0xC0, 0x03, 0, 8, PARM_UNKNOWN, nullptr},
        TypeCase{"SubCode13", 0, 0xC0, 0x0D, 0, 8, PARM_UNKNOWN, nullptr},
        TypeCase{"SubCodeAbsent", 0, 0xC0, -1, 0, 8, PARM_UNKNOWN, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

class DirectTypeTest : public ImageDecodeTest, public ::testing::WithParamInterface<TypeCase> {};

// The direct interface: the high nibble of byte 17.
TEST_P(DirectTypeTest, DecodesTheTypeByte) {
  const TypeCase& c = GetParam();
  MakeDirectLink();
  SetImage(17, {c.byte21});
  TT p(nullptr, link.get(), PARM_UNREAD, PARM_READABLE);
  p.DecodeFromUpload();
  EXPECT_EQ(p.m_choice, c.choice);
  EXPECT_EQ(p.m_status, c.status);
  std::string text;
  if (c.text != nullptr) {
    EXPECT_EQ(p.FormatValueText(text), 0);
    EXPECT_EQ(text, c.text);
  } else {
    EXPECT_EQ(p.FormatValueText(text), parm_result::kNotListed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Identification, DirectTypeTest,
    ::testing::Values(TypeCase{"Velmor", 0, 0x25, -1, 0, 6, PARM_VALID, "Velmor"},
                      TypeCase{"VelmorNibble0", 0, 0x0F, -1, 0, 6, PARM_VALID, "Velmor"},
                      TypeCase{"VelmorNibble1", 0, 0x10, -1, 0, 6, PARM_VALID, "Velmor"},
                      // Another device behind the direct interface is still a valid answer.
                      TypeCase{"Other", 0, 0x30, -1, 0, 8, PARM_VALID, nullptr},
                      TypeCase{"OtherHigh", 0, 0xC6, -1, 0, 8, PARM_VALID, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageDecodeTest, TypeByteAbsentGivesNullUnknown) {
  MakeDirectLink();
  SetImage(21, {0x00});
  TT p(nullptr, link.get(), PARM_UNREAD, PARM_READABLE);
  p.DecodeFromUpload();
  EXPECT_EQ(p.m_choice, 8);
  EXPECT_EQ(p.m_status, PARM_UNKNOWN);
}

TEST(TransmitterTypeChoices, SevenOfferedValuesAndTheirChecks) {
  HostStub host;
  ScopedHost scoped(host);
  host.strings = CatalogueStrings();
  TT p(nullptr, nullptr, PARM_VALID, PARM_READABLE);
  std::vector<int16_t> values;
  EXPECT_EQ(p.GetChoiceValues(values), 7);
  EXPECT_EQ(values, (std::vector<int16_t>{0, 1, 2, 4, 5, 6, 7}));
  std::vector<double> limits;
  EXPECT_EQ(p.GetLimits(limits), 7);
  EXPECT_EQ(limits, (std::vector<double>{0, 1, 2, 4, 5, 6, 7}));
  // The range test runs from the first value to the last, so 3 passes it.
  EXPECT_TRUE(p.IsValidChoice(3));
  EXPECT_FALSE(p.IsValidChoice(8));
  EXPECT_FALSE(p.IsValidChoice(-1));
  std::string text = "Elvix";
  EXPECT_TRUE(p.IsValidText(text));
  text = "GENERIC";  // not offered
  EXPECT_FALSE(p.IsValidText(text));
  text = "NULL";
  EXPECT_FALSE(p.IsValidText(text));
  EXPECT_EQ(p.ParseValueText("Velmor"), 0);
  EXPECT_EQ(p.m_pendingChoice, 6);
  EXPECT_EQ(p.ParseValueText("Nothing"), parm_result::kNotListed);
  EXPECT_EQ(p.GetAccess(), PARM_READABLE);
}

// ---- Gross Status ----------------------------------------------------------------------------

TEST_F(ImageDecodeTest, GrossStatusFlagsFromImageByte254) {
  MakeNoInterfaceLink();
  const struct {
    uint8_t byte;
    std::array<uint8_t, 4> flags;
  } cases[] = {{0x00, {0, 0, 0, 0}},
               {0x01, {1, 0, 0, 0}},
               {0x06, {0, 1, 1, 0}},
               {0xFF, {1, 1, 1, 0}}};
  for (const auto& c : cases) {
    SetImage(254, {c.byte});
    ModelParm<CParmGrossStatus> p(nullptr, link.get(), PARM_UNREAD, PARM_READABLE);
    p.m_flags[10] = 1;
    p.m_flags[kFlagUnknownMarker] = 1;
    p.DecodeFromUpload();
    EXPECT_EQ(p.m_status, PARM_VALID);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.m_flags[i], c.flags[i]) << int(c.byte) << " " << i;
    EXPECT_EQ(p.m_flags[10], 0);
    EXPECT_EQ(p.m_flags[kFlagUnknownMarker], 0);
  }
}

TEST_F(ImageDecodeTest, GrossStatusWithoutItsByteIsUnknownWithNoFlags) {
  MakeNoInterfaceLink();
  SetImage(253, {0x07});
  ModelParm<CParmGrossStatus> p(nullptr, link.get(), PARM_UNREAD, PARM_READABLE);
  p.m_flags[1] = 1;
  p.m_flags[kFlagUnknownMarker] = 1;
  p.DecodeFromUpload();
  EXPECT_EQ(p.m_status, PARM_UNKNOWN);
  EXPECT_EQ(p.m_flags, ParmFlags{});
}

TEST(GrossStatusNames, FourFlagsNamedFromString32048) {
  HostStub host;
  ScopedHost scoped(host);
  host.strings = CatalogueStrings();
  ModelParm<CParmGrossStatus> p(nullptr, nullptr, PARM_VALID, PARM_READABLE);
  ParmFlags flags{};
  flags[1] = 1;
  flags[3] = 1;
  std::vector<std::string> names;
  EXPECT_EQ(p.FlagsToNames(names, flags), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"Critical Status", "No Response from Device"}));
  EXPECT_EQ(p.GetName(), "Gross Status");
  EXPECT_EQ(p.GetKind(), PARM_STATUS);
  EXPECT_TRUE(p.IsListed());
}

// ---- Names, ids, kinds -------------------------------------------------------------------------

TEST(IdentityClasses, IdsKindsNamesAndAccess) {
  HostStub host;
  ScopedHost scoped(host);
  host.strings = CatalogueStrings();
  CParmTagId tag;
  CParmFirmwareVersion firmware;
  CParmSerialNumber serial;
  CParmTransmitterType type;
  CParmSensorType sensor;
  CParmScratchPad pad;
  const struct {
    CParameter* p;
    uint16_t id;
    uint16_t kind;
    const char* name;
  } cases[] = {{&tag, 0, PARM_TEXT, "Tag ID"},
               {&firmware, 18, PARM_TEXT, "Firmware Version"},
               {&serial, 19, PARM_TEXT, "Serial Number"},
               {&type, 20, PARM_CHOICE, "Transmitter Type"},
               {&sensor, 21, PARM_CHOICE, "Sensor Type"},
               {&pad, 34, PARM_TEXT, "Scratch Pad"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.p->GetId(), c.id);
    EXPECT_EQ(c.p->GetKind(), c.kind);
    EXPECT_EQ(c.p->GetName(), c.name);
  }
}

TEST(IdentityClasses, ReadsAndWritesTheDeviceDoesNotOfferEndWith229) {
  HostStub host;
  ScopedHost scoped(host);
  ModelParm<CParmFirmwareVersion> firmware(nullptr, nullptr, PARM_VALID);
  ModelParm<CParmSerialNumber> serial(nullptr, nullptr, PARM_VALID);
  TT type(nullptr, nullptr, PARM_VALID);
  ModelParm<CParmScratchPad> pad(nullptr, nullptr, PARM_VALID);
  for (CParameter* p : std::initializer_list<CParameter*>{&firmware, &serial, &type, &pad}) {
    EXPECT_EQ(p->BuildReadRequest1(), parm_result::kNotSupported) << p->GetId();
  }
  for (CParameter* p : std::initializer_list<CParameter*>{&firmware, &serial, &type}) {
    EXPECT_EQ(p->BuildWriteRequest1(), parm_result::kNotSupported) << p->GetId();
  }
}

}  // namespace
