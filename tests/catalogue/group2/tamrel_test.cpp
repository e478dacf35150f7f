// The temperature model's latching, NAMUR, write-protect and password parameters: image
// decoders, the write frames of both hardware variants, the password that travels only with
// the request that lifts the protection, and availability by the Tamrel Type.

#include "catalogue/tamrel_parameters.h"
#include "tests/catalogue/group2/group2_fixture.h"

using namespace parm_result;
using namespace tamrel_parm_id;

namespace {

class TamrelTest : public Group2Test {};

TEST_F(TamrelTest, ChoicesFromTheirImageBytes) {
  MakeNoInterfaceLink();
  struct Case {
    unsigned byte;
    uint8_t value;
    std::string text;  // "" for unknown
  };
  const Case cases[] = {
      {64, 'f', "Latching"}, {64, 'g', "Non-Latching"}, {64, 0, ""},
      {78, 1, "Enabled"},    {78, 0, "Disabled"},       {78, 2, ""},
      {74, 255, "Enabled"},  {74, 0, "Disabled"},       {74, 128, ""},
      {79, 0, "Sorvane"},    {79, 2, "Sorvane"},        {79, 255, "Sorvane"},
      {79, 1, "Pellix"},     {79, 3, ""},               {79, 254, ""},
  };
  for (const Case& c : cases) {
    link->Database().Clear();
    SetImage(c.byte, {c.value});
    std::unique_ptr<CParameter> p;
    switch (c.byte) {
      case 64: p = std::make_unique<Model<CParmCriticalStatusLatching>>(dev.get(), PARM_UNREAD, link.get()); break;
      case 78: p = std::make_unique<Model<CParmNamurConfiguration>>(dev.get(), PARM_UNREAD, link.get()); break;
      case 74: p = std::make_unique<Model<CParmPellixWriteProtect>>(dev.get(), PARM_UNREAD, link.get()); break;
      default: p = std::make_unique<Model<CParmTamrelType>>(dev.get(), PARM_UNREAD, link.get()); break;
    }
    EXPECT_EQ(p->DecodeFromUpload(), kDone);
    if (c.text.empty()) {
      EXPECT_EQ(p->GetStatusRaw(), PARM_UNKNOWN) << c.byte << " " << int(c.value);
    } else {
      EXPECT_EQ(p->GetStatusRaw(), PARM_VALID) << c.byte << " " << int(c.value);
      EXPECT_EQ(Text(p.get()), c.text) << c.byte << " " << int(c.value);
    }
  }
  link->Database().Clear();
  link->Database().loaded = true;
  Model<CParmTamrelType> missing(dev.get(), PARM_UNREAD, link.get());
  missing.DecodeFromUpload();
  EXPECT_EQ(missing.m_choice, tamrel_type::kUnknown);
  EXPECT_EQ(missing.m_status, PARM_UNKNOWN);
}

TEST_F(TamrelTest, WriteFrames) {
  StubChoice* type = AddChoice(kTamrelType, tamrel_type::kPellix);
  auto* latching = Add(new Model<CParmCriticalStatusLatching>(dev.get(), PARM_VALID));
  auto* namur = Add(new Model<CParmNamurConfiguration>(dev.get(), PARM_VALID));
  auto* protect = Add(new Model<CParmPellixWriteProtect>(dev.get(), PARM_VALID));
  auto* password = Add(new Model<CParmPassword>(dev.get(), PARM_VALID));
  auto* changed = Add(new Model<CParmChangedPassword>(dev.get(), PARM_VALID));

  EXPECT_EQ(latching->m_pendingChoice, 1);
  latching->BuildWriteRequest1();
  EXPECT_EQ(Request(latching, 8), (Bytes{0, 5, 2, 161, 160, 0, 'f', 0}));
  type->Set(tamrel_type::kSorvane);
  latching->m_pendingChoice = 0;
  latching->BuildWriteRequest1();
  EXPECT_EQ(Request(latching, 5), (Bytes{0, 2, 2, 'g', 0}));

  namur->m_pendingChoice = 1;  // "Disabled"
  namur->BuildWriteRequest1();
  EXPECT_EQ(Request(namur, 8), (Bytes{0, 5, 2, 161, 160, 8, 0, 0}));

  protect->m_pendingChoice = 0;  // "Enabled": no password needed
  password->m_valueText = "abcd";
  protect->BuildWriteRequest1();
  EXPECT_EQ(Request(protect, 8), (Bytes{0, 5, 2, 161, 160, 12, 255, 0}));
  protect->m_pendingChoice = 1;
  password->m_valueText = "ab";
  ASSERT_EQ(protect->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Request(protect, 11), (Bytes{0, 8, 2, 161, 48, 13, 'a', 'b', ' ', ' ', 0}));
  password->m_status = PARM_UNKNOWN;
  EXPECT_EQ(protect->BuildWriteRequest1(), kIncompleteData);

  changed->m_pendingText = "new";
  changed->BuildWriteRequest1();
  EXPECT_EQ(Request(changed, 11), (Bytes{0, 8, 2, 161, 48, 14, 'n', 'e', 'w', ' ', 0}));
  changed->m_pendingText = "?????";
  changed->BuildWriteRequest1();
  EXPECT_EQ(Request(changed, 10), (Bytes{0, 8, 2, 161, 48, 14, ' ', ' ', ' ', ' '}));
}

TEST_F(TamrelTest, DisablingProtectionNeedsAPasswordParameter) {
  AddChoice(kTamrelType, tamrel_type::kPellix);
  auto* protect = Add(new Model<CParmPellixWriteProtect>(dev.get(), PARM_VALID));
  protect->m_pendingChoice = 1;
  EXPECT_EQ(protect->BuildWriteRequest1(), kMissingParameter);
}

TEST_F(TamrelTest, PasswordEncodings) {
  Model<CParmPassword> password(dev.get(), PARM_VALID);
  Model<CParmChangedPassword> changed(dev.get(), PARM_VALID);
  struct Case {
    std::string text;
    std::string password;
    std::string changed;
  };
  const Case cases[] = {{"", "    ", "    "},
                        {"?????", "????", "    "},
                        {"ab", "ab  ", "ab  "},
                        {std::string("a\0c", 3), "a   ", "a   "},
                        {"abcdef", "abcd", "abcd"}};
  for (const Case& c : cases) {
    uint8_t out[4];
    password.EncodeText(c.text, out);
    EXPECT_EQ(std::string(out, out + 4), c.password) << c.text;
    changed.EncodeText(c.text, out);
    EXPECT_EQ(std::string(out, out + 4), c.changed) << c.text;
  }
}

TEST_F(TamrelTest, PasswordsHoldFourCharacters) {
  AddChoice(kTamrelType, tamrel_type::kPellix);
  auto* password = Add(new Model<CParmPassword>(dev.get(), PARM_VALID));
  EXPECT_EQ(password->SetValueText("abcd", 1), kDone);
  EXPECT_EQ(password->SetValueText("abcde", 1), kValueRefused);
  EXPECT_EQ(password->SetValueText("ab  ", 1), kDone);
  EXPECT_EQ(Text(password), "ab");
  // Written by the program alone: the write ends at the next write step.
  EXPECT_EQ(password->SetValueText("wxyz", 0), kStarted);
  for (int i = 0; i < 4; ++i) password->Step();
  EXPECT_EQ(password->GetWriteState(0), PARM_OP_DONE);
  EXPECT_EQ(Text(password), "wxyz");
  Model<CParmChangedPassword> changed(dev.get(), PARM_VALID);
  std::string text;
  EXPECT_EQ(changed.GetValueText(text, 0), kAccessDenied);
}

TEST_F(TamrelTest, AvailabilityByTamrelType) {
  StubChoice* type = AddChoice(kTamrelType, tamrel_type::kSorvane);
  auto* latching = Add(new Model<CParmCriticalStatusLatching>(dev.get(), PARM_VALID));
  const std::vector<CParameter*> pellixOnly = {
      Add(new Model<CParmNamurConfiguration>(dev.get(), PARM_VALID)),
      Add(new Model<CParmPellixWriteProtect>(dev.get(), PARM_VALID)),
      Add(new Model<CParmPassword>(dev.get(), PARM_VALID)),
      Add(new Model<CParmChangedPassword>(dev.get(), PARM_VALID))};
  auto recalc = [&] {
    latching->Recalc();
    for (CParameter* p : pellixOnly) p->Recalc();
  };
  recalc();
  EXPECT_TRUE(Available(latching));
  for (CParameter* p : pellixOnly) EXPECT_FALSE(Available(p)) << p->GetId();
  type->Set(tamrel_type::kPellix);
  recalc();
  EXPECT_TRUE(Available(latching));
  for (CParameter* p : pellixOnly) EXPECT_TRUE(Available(p)) << p->GetId();
  type->Set(tamrel_type::kUnknown);
  type->SetStatus(PARM_UNKNOWN);
  recalc();
  EXPECT_FALSE(Available(latching));
  for (CParameter* p : pellixOnly) EXPECT_FALSE(Available(p)) << p->GetId();
}

TEST_F(TamrelTest, WriteReplyCommitsTheChoice) {
  AddChoice(kTamrelType, tamrel_type::kPellix);
  auto* namur = Add(new Model<CParmNamurConfiguration>(dev.get(), PARM_VALID));
  namur->m_choice = 0;
  namur->m_pendingChoice = 1;
  namur->m_reply.fill(0);
  namur->m_reply[2] = 0x60;
  EXPECT_EQ(namur->ParseWriteReply1(), kWriteProtected);
  EXPECT_EQ(namur->m_choice, 0);
  namur->m_reply[2] = 0;
  EXPECT_EQ(namur->ParseWriteReply1(), kDone);
  EXPECT_EQ(Text(namur), "Disabled");
}

}  // namespace
