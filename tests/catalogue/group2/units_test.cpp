// PV Type, the engineering-units family and the host-side texts: image decoders, request
// frames, reply parsing, unit lists and conversions, the sensor-driven PV3 units, the flow
// unit codes, and the values that survive a new upload through the link's value cache.

#include "catalogue/units_parameters.h"
#include "tests/catalogue/group2/group2_fixture.h"

using namespace parm_result;
using namespace units_parm_id;

namespace {

// A units class with the unit list and tables a model loads.
template <class Base>
class Loaded : public Model<Base> {
 public:
  explicit Loaded(CDevObj* owner, uint16_t status = PARM_VALID, CCommObj* link = nullptr)
      : Model<Base>(owner, status, link) {
    const std::vector<int16_t> pressure = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 22, 23};
    const std::vector<int16_t> temperature = {13, 14, 15, 16, 17, 18, 19};
    std::vector<int16_t> list;
    if constexpr (std::is_base_of_v<CFlowUnitsBase, Base>) {
      for (int16_t i = 24; i <= 38; ++i) list.push_back(i);
      for (int16_t i = 104; i <= 113; ++i) list.push_back(i);
      for (int16_t i = 39; i <= 53; ++i) list.push_back(i);
    } else if constexpr (std::is_same_v<Base, CParmEngUnitsPv3>) {
      list = temperature;
    } else {
      list = pressure;
    }
    std::copy(list.begin(), list.end(), this->m_unitList.begin());
    auto& c = this->m_conversion;
    c.factors[0] = 1.0;
    c.factors[3] = 0.03612629;
    c.factors[4] = 0.249082;
    c.factors[13] = 1.0;
    c.factors[14] = 1.8;
    c.offsets[14] = 32.0;
    c.factors[15] = 1.0;
    c.offsets[15] = 273.14844;
    c.factors[24] = 1.0;
    c.factors[25] = 264.172052358;
    c.factors[45] = 1.0;
    c.factors[41] = 1000.0;
  }
};

class UnitsTest : public Group2Test {};

TEST_F(UnitsTest, PvTypeFromImageByte32) {
  MakeNoInterfaceLink();
  struct Case {
    bool present;
    uint8_t byte;
    int16_t choice;
    uint16_t status;
  };
  const Case cases[] = {{true, 0x00, 0, PARM_VALID},   {true, 0xFD, 1, PARM_VALID},
                        {true, 0x02, 2, PARM_VALID},   {true, 0x03, 16, PARM_UNKNOWN},
                        {false, 0x01, 16, PARM_UNKNOWN}};
  for (const Case& c : cases) {
    link->Database().Clear();
    if (c.present) SetImage(32, {c.byte});
    link->Database().loaded = true;
    Model<CParmPvType> pv(dev.get(), PARM_UNREAD, link.get());
    EXPECT_EQ(pv.DecodeFromUpload(), kDone);
    EXPECT_EQ(pv.m_choice, c.choice) << int(c.byte);
    EXPECT_EQ(pv.m_status, c.status) << int(c.byte);
  }
}

TEST_F(UnitsTest, PvTypeWriteCombinesTheConfigurationBits) {
  auto* pv = Add(new Model<CParmPvType>(dev.get(), PARM_VALID));
  StubChoice* failsafe = AddChoice(flow_parm_id::kFailsafeLumacMode, 1);
  StubChoice* tessel = AddChoice(flow_parm_id::kTesselMode, 1);
  StubChoice* comm = AddChoice(flow_parm_id::kCommunicationMode, 1);
  failsafe->bitsPerValue = 0x20;
  tessel->bitsPerValue = 0x10;
  comm->bitsPerValue = 0x04;
  pv->m_pendingChoice = 2;
  ASSERT_EQ(pv->BuildWriteRequest1(), kDone);
  EXPECT_EQ(Request(pv, 11), (Bytes{0, 8, 2, 177, 4, 0x36, 255, 255, 255, 255, 0}));
  pv->m_pendingChoice = 0;
  comm->Set(0);
  ASSERT_EQ(pv->BuildWriteRequest1(), kDone);
  EXPECT_EQ(pv->m_request[5], 0x30);
  tessel->SetStatus(PARM_UNKNOWN);
  EXPECT_EQ(pv->BuildWriteRequest1(), kIncompleteData);
}

TEST_F(UnitsTest, PvTypeWriteNeedsItsPartners) {
  auto* pv = Add(new Model<CParmPvType>(dev.get(), PARM_VALID));
  AddChoice(flow_parm_id::kFailsafeLumacMode, 0);
  AddChoice(flow_parm_id::kTesselMode, 0);
  EXPECT_EQ(pv->BuildWriteRequest1(), kMissingParameter);
}

TEST_F(UnitsTest, DeviceChoiceRepliesCommitOrPassTheStatusOn) {
  auto* pv2 = Add(new Loaded<CParmEngUnitsPv2>(dev.get()));
  pv2->m_choice = 0;
  pv2->m_pendingChoice = 22;
  pv2->m_reply.fill(0);
  pv2->m_reply[2] = 0x60;  // write protected
  EXPECT_EQ(pv2->ParseWriteReply1(), kWriteProtected);
  EXPECT_EQ(pv2->m_choice, 0);
  pv2->m_reply[2] = 0x00;
  EXPECT_EQ(pv2->ParseWriteReply1(), kDone);
  EXPECT_EQ(pv2->m_choice, 22);
}

TEST_F(UnitsTest, Pv2UnitCodes) {
  MakeNoInterfaceLink();
  struct Case {
    bool present;
    uint8_t byte;
    int16_t choice;
    uint16_t status;
  };
  const Case cases[] = {{true, 0x05, 5, PARM_VALID},     {true, 0xF3, 3, PARM_VALID},
                        {true, 0x0D, 22, PARM_VALID},    {true, 0x0E, 23, PARM_VALID},
                        {true, 0x0F, 114, PARM_UNKNOWN}, {false, 0x00, 114, PARM_UNKNOWN}};
  for (const Case& c : cases) {
    link->Database().Clear();
    if (c.present) SetImage(221, {c.byte});
    link->Database().loaded = true;
    Loaded<CParmEngUnitsPv2> pv2(dev.get(), PARM_UNREAD, link.get());
    pv2.DecodeFromUpload();
    EXPECT_EQ(pv2.m_choice, c.choice) << int(c.byte);
    EXPECT_EQ(pv2.m_status, c.status) << int(c.byte);
  }
  Loaded<CParmEngUnitsPv2> pv2(dev.get());
  for (auto [index, code] : std::vector<std::pair<int16_t, uint8_t>>{{22, 13}, {23, 14}, {12, 12}, {40, 0}}) {
    uint8_t byte = 0xAA;
    pv2.EncodeChoice(index, &byte);
    EXPECT_EQ(byte, code) << index;
  }
  pv2.m_pendingChoice = 22;
  pv2.BuildWriteRequest1();
  EXPECT_EQ(Request(&pv2, 7), (Bytes{0, 4, 2, 241, 77, 13, 0}));
}

TEST_F(UnitsTest, PressureUnitsListAndConversion) {
  auto* pv1 = Add(new Loaded<CParmEngUnits>(dev.get()));
  EXPECT_EQ(Texts(pv1).size(), 15u);
  EXPECT_EQ(Texts(pv1).back(), "inH2O @ 60F");
  EXPECT_EQ(pv1->SetValueText("psi", 1), kDone);
  EXPECT_DOUBLE_EQ(pv1->FromBaseUnits(1.0), 0.03612629);
  EXPECT_DOUBLE_EQ(pv1->ToBaseUnits(0.03612629), 1.0);
  EXPECT_EQ(pv1->SetValueText("°C", 1), kValueRefused);
  EXPECT_EQ(pv1->SetChoice(13, 1), kValueRefused);
  pv1->m_status = PARM_UNKNOWN;
  EXPECT_EQ(pv1->FromBaseUnits(1.0), 0.0);
}

TEST_F(UnitsTest, Pv3UnitsFollowTheSensor) {
  StubChoice* sensor = AddChoice(flow_parm_id::kSensorType, 0);
  StubChoice* output = AddChoice(flow_parm_id::kOutput, 0);
  auto* pv3 = Add(new Loaded<CParmEngUnitsPv3>(dev.get()));
  struct Case {
    int category;
    int16_t output;
    std::vector<std::string> texts;
  };
  const std::vector<std::string> temperature = {"°C", "°F", "K", "R"};
  const Case cases[] = {{0, 0, temperature}, {1, 0, temperature}, {0, 1, {"mV", "V"}},
                        {2, 0, {"mV", "V"}}, {1, 1, {"Ohms"}},    {3, 0, {"Ohms"}},
                        {4, 0, {}}};
  for (const Case& c : cases) {
    sensor->category = c.category;
    output->Set(c.output);
    EXPECT_EQ(Texts(pv3), c.texts) << c.category << " " << c.output;
  }
  output->SetStatus(PARM_UNKNOWN);
  EXPECT_EQ(Texts(pv3).size(), 7u);
  EXPECT_TRUE(pv3->IsValidChoice(19));

  // A voltage input moves the units from a temperature to millivolts.
  sensor->category = 2;
  output->Set(0);
  pv3->m_choice = 14;
  pv3->Recalc();
  EXPECT_EQ(pv3->m_choice, 17);
  sensor->category = 0;
  pv3->Recalc();
  EXPECT_EQ(pv3->m_choice, 13);
  pv3->m_choice = 14;
  pv3->Recalc();
  EXPECT_EQ(pv3->m_choice, 14);
}

TEST_F(UnitsTest, Pv3ImageByteNeedsAValidSensor) {
  MakeNoInterfaceLink();
  StubChoice* sensor = AddChoice(flow_parm_id::kSensorType, 0, PARM_UNREAD);
  StubChoice* output = AddChoice(flow_parm_id::kOutput, 1);
  SetImage(222, {0x01});
  Loaded<CParmEngUnitsPv3> early(dev.get(), PARM_UNREAD, link.get());
  early.DecodeFromUpload();
  EXPECT_EQ(early.m_choice, 114);
  EXPECT_EQ(early.m_status, PARM_UNKNOWN);

  sensor->Set(0);
  sensor->category = 0;
  Loaded<CParmEngUnitsPv3> pv3(dev.get(), PARM_UNREAD, link.get());
  pv3.DecodeFromUpload();
  EXPECT_EQ(pv3.m_choice, 18);  // output 1, category 0: code 1 is volts
  EXPECT_EQ(pv3.m_status, PARM_VALID);
  output->Set(0);
  uint8_t code = 0;
  pv3.EncodeChoice(16, &code);
  EXPECT_EQ(code, 3);
}

TEST_F(UnitsTest, Pv3UnitsWaitForTheImageWhileUnread) {
  AddChoice(flow_parm_id::kSensorType, 0)->category = 2;
  AddChoice(flow_parm_id::kOutput, 0);
  auto* pv3 = Add(new Loaded<CParmEngUnitsPv3>(dev.get(), PARM_UNREAD));
  pv3->m_choice = 13;
  pv3->Recalc();
  EXPECT_EQ(pv3->m_status, PARM_UNREAD);
  EXPECT_EQ(pv3->m_choice, 13);
}

TEST_F(UnitsTest, FlowUnitCodesFollowTheUnitsMode) {
  StubChoice* mode = AddChoice(flow_parm_id::kUnitsMode, 1);
  auto* pv4 = Add(new Loaded<CParmEngUnitsPv4>(dev.get()));
  pv4->m_choice = 0;
  EXPECT_EQ(Text(pv4), "Kg/min");
  EXPECT_EQ(pv4->SetValueText("lb/min", 1), kDone);
  EXPECT_EQ(pv4->m_choice, 1);
  mode->Set(0);
  pv4->m_choice = 15;
  EXPECT_EQ(Text(pv4), "CFD");
  EXPECT_TRUE(pv4->IsValidChoice(40));  // a range test over 24..113
  EXPECT_FALSE(pv4->IsValidChoice(114));
  EXPECT_EQ(Texts(pv4).size(), 25u);
  mode->Set(2);
  for (int16_t code : {0, 7, 30}) {
    pv4->m_choice = code;
    EXPECT_EQ(Text(pv4), "Custom");
  }
  EXPECT_EQ(Texts(pv4), std::vector<std::string>{"Custom"});
  mode->SetStatus(PARM_UNKNOWN);
  std::string text;
  EXPECT_EQ(pv4->FormatValueText(text), kDataInaccessible);
  EXPECT_TRUE(pv4->IsValidChoice(3));
}

TEST_F(UnitsTest, Pv4ImageAndFrame) {
  MakeNoInterfaceLink();
  AddChoice(flow_parm_id::kUnitsMode, 0);
  SetImage(223, {0xE3});
  Loaded<CParmEngUnitsPv4> pv4(dev.get(), PARM_UNREAD, link.get());
  pv4.DecodeFromUpload();
  EXPECT_EQ(pv4.m_choice, 3);
  EXPECT_EQ(pv4.m_status, PARM_VALID);
  link->Database().Clear();
  link->Database().loaded = true;
  Loaded<CParmEngUnitsPv4> missing(dev.get(), PARM_UNREAD, link.get());
  missing.DecodeFromUpload();
  EXPECT_EQ(missing.m_choice, 0);
  EXPECT_EQ(missing.m_status, PARM_VALID);
  pv4.m_pendingChoice = 17;
  pv4.BuildWriteRequest1();
  EXPECT_EQ(Request(&pv4, 6), (Bytes{0, 4, 2, 241, 79, 17}));
  pv4.m_choice = 1;
  EXPECT_DOUBLE_EQ(pv4.FromBaseUnits(2.0), 2.0 * 264.172052358);
}

TEST_F(UnitsTest, TemperatureConversionWithOffset) {
  auto* pv3 = Add(new Loaded<CParmEngUnitsPv3>(dev.get()));
  pv3->m_choice = 14;
  EXPECT_DOUBLE_EQ(pv3->FromBaseUnits(100.0), 212.0);
  EXPECT_DOUBLE_EQ(pv3->ToBaseUnits(212.0), 100.0);
  pv3->m_choice = 16;  // no factor loaded
  EXPECT_EQ(pv3->ToBaseUnits(1.0), 0.0);
}

TEST_F(UnitsTest, ReferenceAndNotesLengths) {
  auto* reference = Add(new Model<CParmReference>(dev.get(), PARM_VALID));
  auto* notes = Add(new Model<CParmNotes>(dev.get(), PARM_VALID));
  EXPECT_EQ(reference->SetValueText(std::string(22, 'r'), 1), kDone);
  EXPECT_EQ(reference->SetValueText(std::string(23, 'r'), 1), kValueRefused);
  EXPECT_EQ(reference->SetValueText("loop 4   ", 1), kDone);
  EXPECT_EQ(Text(reference), "loop 4");
  EXPECT_EQ(notes->SetValueText(std::string(255, 'n'), 1), kDone);
  EXPECT_EQ(notes->SetValueText(std::string(256, 'n'), 1), kValueRefused);
  std::vector<double> limits;
  EXPECT_EQ(reference->GetLimits(limits), 2);
  EXPECT_EQ(limits, (std::vector<double>{0.0, 22.0}));
}

// ---- Values kept across uploads ----------------------------------------------------------------

class UnitsCacheTest : public Group2Test {
 protected:
  struct Device {
    std::unique_ptr<CatalogueDevObj> object;
    ModelParm<CParmTagId>* tag = nullptr;
    Loaded<CParmEngUnits>* pv1 = nullptr;
    Loaded<CParmEngUnitsPv2>* pv2 = nullptr;
    Model<CParmReference>* reference = nullptr;
    Model<CParmNotes>* notes = nullptr;
  };
  // A device object as a model builds it online: the tag, PV1 units before the other units,
  // the texts, all unread.
  Device Build(const std::string& tagText) {
    Device d;
    d.object = std::make_unique<CatalogueDevObj>(link.get());
    CatalogueDevObj* o = d.object.get();
    d.tag = o->Add(new ModelParm<CParmTagId>(o, link.get(), PARM_VALID));
    d.tag->m_valueText = tagText;
    d.pv1 = o->Add(new Loaded<CParmEngUnits>(o, PARM_UNREAD, link.get()));
    d.pv2 = o->Add(new Loaded<CParmEngUnitsPv2>(o, PARM_VALID, link.get()));
    d.reference = o->Add(new Model<CParmReference>(o, PARM_UNREAD, link.get()));
    d.notes = o->Add(new Model<CParmNotes>(o, PARM_UNREAD, link.get()));
    for (CParameter* p : std::vector<CParameter*>{d.pv1, d.reference, d.notes}) p->DecodeFromUpload();
    return d;
  }
};

TEST_F(UnitsCacheTest, SameTagGetsItsValuesBackAnotherTagStartsAfresh) {
  MakeNoInterfaceLink();
  {
    Device first = Build("FT-101");
    EXPECT_EQ(first.pv1->m_choice, 0);
    EXPECT_EQ(first.reference->m_valueText, "");
    ASSERT_EQ(first.pv1->SetChoice(3, 1), kDone);
    first.pv2->m_choice = 5;
    ASSERT_EQ(first.reference->SetValueText("north loop", 1), kDone);
    ASSERT_EQ(first.notes->SetValueText("checked", 1), kDone);
  }
  short choice = 0;
  short status = 0;
  link->GetCachedChoice(&choice, &status, 51);
  EXPECT_EQ(choice, 3);  // PV1 is deleted last, after PV2
  {
    Device again = Build("FT-101");
    EXPECT_EQ(again.pv1->m_choice, 3);
    EXPECT_EQ(again.pv1->m_status, PARM_VALID);
    EXPECT_EQ(again.reference->m_valueText, "north loop");
    EXPECT_EQ(again.notes->m_valueText, "checked");
  }
  Device other = Build("FT-202");
  EXPECT_EQ(other.pv1->m_choice, 0);
  EXPECT_EQ(other.pv1->m_status, PARM_VALID);
  EXPECT_EQ(other.reference->m_valueText, "");
  EXPECT_EQ(other.notes->m_valueText, "");
}

TEST_F(UnitsCacheTest, HostValuesWaitForAValidTag) {
  MakeNoInterfaceLink();
  Device d = Build("FT-101");
  Device waiting;
  waiting.object = std::make_unique<CatalogueDevObj>(link.get());
  auto* tag = waiting.object->Add(new ModelParm<CParmTagId>(waiting.object.get(), link.get(), PARM_UNREAD));
  auto* pv1 = waiting.object->Add(new Loaded<CParmEngUnits>(waiting.object.get(), PARM_UNREAD, link.get()));
  pv1->DecodeFromUpload();
  EXPECT_EQ(pv1->m_status, PARM_UNREAD);
  tag->m_status = PARM_VALID;
  tag->m_valueText = "FT-101";
  pv1->DecodeFromUpload();
  EXPECT_EQ(pv1->m_status, PARM_VALID);
}

}  // namespace
