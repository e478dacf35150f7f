// The device object's document record: exact bytes, a save-and-load round trip through the
// device-class registry, the older-file rules, and damaged records.

#include <gtest/gtest.h>

#include "tests/core/devobj_services/service_fixture.h"

namespace {

using Bytes = std::string;

// A parameter record: text, number (single precision), choice, 73 flag bytes, status.
Bytes Record(const std::string& text, float number, int16_t choice = 0, uint16_t status = PARM_VALID) {
  CArchive archive;
  archive << text << number << choice;
  const ParmFlags flags{};
  archive.Write(flags.data(), flags.size());
  archive << status;
  return archive.Buffer();
}

Bytes Word(uint16_t w) { return Bytes{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; }

// The class record of a device class seen for the first time: tag, schema, name.
Bytes ClassRecord(const std::string& name, uint16_t schema = 1) {
  return Word(0xFFFF) + Word(schema) + Word(static_cast<uint16_t>(name.size())) + name;
}

class SerializeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(RegisterDeviceClass(SampleDevice::kRuntimeClass)); }

  HostStub host;
  ScopedHost scoped{host};
};

TEST_F(SerializeTest, TheRecordIsTheParametersRecordsInListOrder) {
  ServiceDevObj dev;
  dev.Add(1)->m_number = 1.5;
  ServiceParameter* text = dev.Add(2, PARM_TEXT);  // added last: first in the list
  text->m_valueText = "AB";
  text->m_number = 0;
  CArchive archive;
  dev.Serialize(archive);
  const Bytes zeros73(73, '\0');
  const Bytes expected = Bytes("\x02" "AB", 3) + Bytes(4, '\0') + Bytes(2, '\0') + zeros73 + Word(4) +
                         Bytes(1, '\0') + Bytes("\x00\x00\xC0\x3F", 4) + Bytes(2, '\0') + zeros73 +
                         Word(4);
  EXPECT_EQ(archive.Buffer(), expected);
}

TEST_F(SerializeTest, SavedAndLoadedIntoANewObject) {
  SampleDevice saved;
  saved.Get(10)->m_number = 2.25;
  saved.Get(13)->m_valueText = "PT-101";
  saved.Get(20)->m_choice = 7;
  saved.Get(21)->m_choice = 2;
  saved.Get(26)->m_status = PARM_UNKNOWN;
  saved.Get(40)->m_status = PARM_VALID;
  saved.Get(46)->m_flags[5] = 1;
  CArchive out;
  out.WriteObject(&saved);
  EXPECT_EQ(out.Buffer().substr(0, 19), ClassRecord("CDevObjVelmor"));

  CArchive in(out.Buffer());
  std::unique_ptr<SampleDevice> loaded = ReadDeviceObject<SampleDevice>(in);
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(loaded->GetRuntimeClass(), &SampleDevice::kRuntimeClass);
  EXPECT_EQ(loaded->GetLink(), nullptr);
  EXPECT_EQ(loaded->GetStatusSink(), nullptr);
  for (uint16_t id : {10, 13, 20, 21, 26, 46}) {
    EXPECT_TRUE(loaded->Get(id)->IsEqual(*saved.Get(id))) << id;
  }
  EXPECT_EQ(loaded->Get(10)->m_status, PARM_VALID);
  EXPECT_EQ(loaded->Get(26)->m_status, PARM_UNKNOWN);
  // Commands and flag sets are never live values from a file.
  EXPECT_EQ(loaded->Get(40)->m_status, PARM_UNAVAILABLE);
  EXPECT_EQ(loaded->Get(46)->m_status, PARM_UNAVAILABLE);
}

// ---- Older files ---------------------------------------------------------------------------

TEST(FormatWord, EncodeAndDecode) {
  using namespace device_document;
  EXPECT_EQ(EncodeFormatWord(kTypeArvo, 3), 32064);
  const std::pair<uint16_t, Format> cases[] = {{32064, {32004, 3}},
                                               {32011, {32011, 0}},
                                               {32031, {32011, 1}},
                                               {32045, {32005, 2}},
                                               {32026, {32006, 1}}};
  for (auto [word, format] : cases) {
    EXPECT_EQ(DecodeFormatWord(word), format) << word;
    EXPECT_EQ(EncodeFormatWord(format.deviceType, format.version), word);
  }
  {
    ScopedLoadingFormat scopedFormat({kTypeElvix, 1});
    EXPECT_EQ(LoadingFormat(), (Format{kTypeElvix, 1}));
    SetLoadingFormatWord(32045);
    EXPECT_EQ(LoadingFormat(), (Format{kTypeTamrel, 2}));
  }
  EXPECT_EQ(LoadingFormat(), Format{});  // no document: no type, the current version
}

TEST_F(SerializeTest, PressureAndTemperatureFilesOfOlderVersionsEndAtId13) {
  struct Case {
    uint16_t type;
    int version;
    bool endsAt13;
  };
  const Case cases[] = {{32004, 0, true},  {32011, 0, true},  {32005, 0, true},  {32005, 1, true},
                        {32005, 2, true},  {32004, 1, false}, {32011, 3, false}, {32005, 3, false},
                        {32006, 2, false}, {32007, 0, false}, {0, 3, false}};
  // SampleDevice's list order: 46, 40, 26, 21, 20, 13, 10.
  Bytes file;
  for (int i = 0; i < 7; ++i) file += Record("", static_cast<float>(100 + i));
  file += Word(0xBEEF);
  for (const Case& c : cases) {
    device_document::ScopedLoadingFormat format({c.type, c.version});
    SampleDevice dev;
    CArchive in(file);
    dev.Serialize(in);
    const std::vector<ServiceParameter*> list = dev.InListOrder();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(list[i]->m_number, 100 + i) << c.type << "/" << c.version;
    EXPECT_EQ(dev.Get(10)->m_number, c.endsAt13 ? 0.0 : 106.0) << c.type << "/" << c.version;
    const size_t recordSize = Record("", 0).size();
    EXPECT_EQ(in.Remaining(), c.endsAt13 ? recordSize + 2 : 2u)
        << c.type << "/" << c.version;
  }
}

TEST_F(SerializeTest, MultivariableFilesOfVersionsZeroAndOne) {
  for (int version : {0, 1}) {
    device_document::ScopedLoadingFormat format({device_document::kTypeElvix, version});
    ServiceDevObj dev;
    // Added in reverse, so that the list order is 93, 111, 112, 605, 50, 110, 126, 127, 616.
    for (uint16_t id : {616, 127, 126, 110, 50, 605, 112, 111, 93}) dev.Add(id);
    dev.Get(112)->m_number = 5.0;

    Bytes file = Record("", 1) + Record("", 2);  // 93 and one extra record
    file += Record("", 3);                       // 110: reading resumes
    file += Record("", 4) + Record("", 6);       // at 126 into 127, at 127 into 126
    for (int i = 0; i < 9; ++i) file += Record("", static_cast<float>(10 + i));  // 616 and 8 extra
    file += Word(0xBEEF);

    CArchive in(file);
    dev.Serialize(in);
    EXPECT_EQ(in.Remaining(), 2u) << version;
    const std::pair<uint16_t, double> expected[] = {{93, 2},  {111, 5}, {112, 5},  {605, 0}, {50, 0},
                                                    {110, 3}, {127, 4}, {126, 6}, {616, 18}};
    for (auto [id, number] : expected) EXPECT_EQ(dev.Get(id)->m_number, number) << id << " v" << version;
  }
}

// A configuration choice that decides whether another parameter exists, as the models'
// configuration parameters do when they are announced: choice 0 makes it unavailable.
class DecidingParameter : public ServiceParameter {
 public:
  DecidingParameter(CDevObj* owner, uint16_t id, uint16_t dependent)
      : ServiceParameter(owner, nullptr, id, PARM_CHOICE, PARM_VALID), dependent_(dependent) {}
  void NotifyChanged() override {
    ServiceParameter::NotifyChanged();
    if (auto* dependent = static_cast<ServiceParameter*>(FindParameter(dependent_))) {
      dependent->m_status = m_choice == 0 ? PARM_UNAVAILABLE : PARM_VALID;
    }
  }

 private:
  uint16_t dependent_;
};

// A device whose parameters are added in reverse list order; the decider decides the last
// one added (the first in the list).
class DecidingDevice : public ServiceDevObj {
 public:
  DecidingDevice(const std::vector<uint16_t>& added, uint16_t decider) {
    for (uint16_t id : added) {
      if (id == decider) {
        AddParameter(new DecidingParameter(this, id, added.back()), true);
      } else {
        Add(id);
      }
    }
  }
};

// An older file has no record of the deciding parameter: the parameter keeps a new device's
// value and still decides, so the document holds what a complete file of the same values
// gives, and saved and opened again it is the same to the byte.
TEST_F(SerializeTest, ParametersAnOlderFileDoesNotHoldStillDecideWhatTheFileHolds) {
  struct Case {
    device_document::Format format;
    std::vector<uint16_t> added;  // added in reverse list order
    Bytes file;                   // the older file's records
    uint16_t decider;
  };
  const Case cases[] = {
      // List order 26, 13, 10: the file ends at 13, so 10 is not read.
      {{device_document::kTypeArvo, 0}, {10, 13, 26}, Record("", 7, 0, PARM_UNKNOWN) + Record("", 8), 10},
      // List order 93, 111, 112, 605, 50, 110: nothing from 111 up to 110 is read.
      {{device_document::kTypeElvix, 0},
       {110, 50, 605, 112, 111, 93},
       Record("", 9) + Record("", 7, 0, PARM_UNKNOWN) + Record("", 8),  // 93 is stored twice
       50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format.deviceType);
    DecidingDevice older(c.added, c.decider);
    {
      device_document::ScopedLoadingFormat format(c.format);
      CArchive in(c.file);
      older.Serialize(in);
    }
    EXPECT_EQ(older.Get(c.added.back())->m_number, 7.0);
    EXPECT_EQ(older.Get(c.added.back())->m_status, PARM_UNAVAILABLE);

    CArchive saved;
    older.Serialize(saved);
    DecidingDevice reopened(c.added, c.decider);
    CArchive in(saved.Buffer());
    reopened.Serialize(in);
    CArchive again;
    reopened.Serialize(again);
    EXPECT_EQ(again.Buffer(), saved.Buffer());
  }
}

TEST_F(SerializeTest, NewerMultivariableFilesReadEveryParameterOnce) {
  device_document::ScopedLoadingFormat format({device_document::kTypeElvix, 2});
  ServiceDevObj dev;
  for (uint16_t id : {127, 126, 111, 93}) dev.Add(id);
  Bytes file;
  for (int i = 1; i <= 4; ++i) file += Record("", static_cast<float>(i));
  CArchive in(file);
  dev.Serialize(in);
  EXPECT_TRUE(in.AtEnd());
  const std::pair<uint16_t, double> expected[] = {{93, 1}, {111, 2}, {126, 3}, {127, 4}};
  for (auto [id, number] : expected) EXPECT_EQ(dev.Get(id)->m_number, number) << id;
}

// ---- Damaged records -------------------------------------------------------------------------

class DamagedTest : public SerializeTest {
 protected:
  void SetUp() override {
    SerializeTest::SetUp();
    auto existing = std::make_unique<SampleDevice>();
    existing->Get(10)->m_number = 42.0;
    previous = existing.get();
    target = std::move(existing);

    SampleDevice saved;
    saved.Get(10)->m_number = 1.0;
    CArchive out;
    out.WriteObject(&saved);
    good = out.Buffer();
  }
  // Loads bytes into target; answers the exception's cause and message.
  std::pair<CArchiveException::Cause, std::string> Load(const Bytes& bytes) {
    CArchive in(bytes);
    try {
      LoadDeviceObject(in, target);
    } catch (const CArchiveException& e) {
      return {e.cause(), e.what()};
    }
    return {CArchiveException::kGeneric, "no exception"};
  }
  void ExpectTargetUnchanged() {
    ASSERT_EQ(target.get(), previous);
    EXPECT_EQ(static_cast<SampleDevice*>(target.get())->Get(10)->m_number, 42.0);
    EXPECT_EQ(target->Parameters().size(), 7u);
  }

  std::unique_ptr<CDevObj> target;
  CDevObj* previous = nullptr;
  Bytes good;
};

TEST_F(DamagedTest, TheGoodRecordReplacesTheTarget) {
  CArchive in(good);
  LoadDeviceObject(in, target);
  ASSERT_NE(target.get(), nullptr);
  EXPECT_EQ(static_cast<SampleDevice*>(target.get())->Get(10)->m_number, 1.0);
}

TEST_F(DamagedTest, EachDamageIsRefusedWithItsCauseAndTheTargetKept) {
  Bytes wrongSchema = good;
  wrongSchema[2] = 2;
  struct Case {
    const char* what;
    Bytes bytes;
    CArchiveException::Cause cause;
    const char* message;
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() - 3), CArchiveException::kEndOfFile, ""},
      {"cut inside the class name", good.substr(0, 10), CArchiveException::kEndOfFile, ""},
      {"empty", "", CArchiveException::kEndOfFile, ""},
      {"wrong schema", wrongSchema, CArchiveException::kBadSchema, "schema 2"},
      {"device class not in this program", ClassRecord("CDevObjFenwa") + good.substr(19),
       CArchiveException::kBadClass, "'CDevObjFenwa', which is not available"},
      {"unknown class", ClassRecord("CDevObjNone") + good.substr(19), CArchiveException::kBadClass,
       "unknown class 'CDevObjNone'"},
      {"not a device", ClassRecord("CParameter") + good.substr(19), CArchiveException::kBadClass,
       "'CParameter' where a 'CDevObj' is expected"},
      {"the bare base class", ClassRecord("CDevObj") + good.substr(19), CArchiveException::kBadClass,
       "cannot be created"},
      {"the null object", Word(0), CArchiveException::kBadClass, "no device object"},
      {"a back-reference", Word(1), CArchiveException::kBadIndex, ""},
  };
  for (const Case& c : cases) {
    const auto [cause, message] = Load(c.bytes);
    EXPECT_EQ(cause, c.cause) << c.what << ": " << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    ExpectTargetUnchanged();
  }
}

TEST_F(DamagedTest, AFailedLoadOfAnObjectLeavesItWithoutParameters) {
  SampleDevice dev;
  CArchive in(good.substr(19, 40));  // the records, cut short
  EXPECT_THROW(dev.Serialize(in), CArchiveException);
  EXPECT_TRUE(dev.Parameters().empty());
  EXPECT_EQ(dev.GetParameter(10), nullptr);
}

// ---- Device-class registry ---------------------------------------------------------------------

CObject* MakeNothing() { return nullptr; }

TEST_F(SerializeTest, RegistryAcceptsOnlyDeviceClasses) {
  const CRuntimeClass wrongName = {"CDevObjOther", 1, &SampleDevice::Create, &CDevObj::kRuntimeClass};
  const CRuntimeClass wrongSchema = {"CDevObjFenwaSV", 2, &SampleDevice::Create, &CDevObj::kRuntimeClass};
  const CRuntimeClass noFactory = {"CDevObjFenwaSV", 1, nullptr, &CDevObj::kRuntimeClass};
  const CRuntimeClass notDerived = {"CDevObjFenwaSV", 1, &MakeNothing, &CObject::kRuntimeClass};
  for (const CRuntimeClass* c : {&wrongName, &wrongSchema, &noFactory, &notDerived}) {
    EXPECT_FALSE(RegisterDeviceClass(*c)) << c->className << " " << c->schema;
  }
  EXPECT_EQ(FindDeviceClass("CDevObjFenwaSV"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("CDevObjOther"), nullptr);

  EXPECT_EQ(FindDeviceClass("CDevObjVelmor"), &SampleDevice::kRuntimeClass);
  EXPECT_EQ(FindDeviceClass("CParameter"), nullptr);  // registered, but no device class
  EXPECT_EQ(FindDeviceClass("CDevObj"), nullptr);     // the base has no factory
  EXPECT_EQ(kDeviceClasses.size(), 11u);
  for (const DeviceClassEntry& entry : kDeviceClasses) EXPECT_TRUE(IsDeviceClassName(entry.className));
  EXPECT_FALSE(IsDeviceClassName("CDevObjNone"));
}

TEST_F(SerializeTest, CreateDeviceObjectByName) {
  std::unique_ptr<CDevObj> dev = CreateDeviceObject("CDevObjVelmor");
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(dev->GetRuntimeClass(), &SampleDevice::kRuntimeClass);
  EXPECT_EQ(dev->Parameters().size(), 7u);
  EXPECT_EQ(dev->GetLink(), nullptr);

  const std::pair<const char*, const char*> failures[] = {
      {"CDevObjFenwaMV", "The device class 'CDevObjFenwaMV' is not available in this program."},
      {"CFoo", "'CFoo' is not a device class."}};
  for (auto [name, message] : failures) {
    try {
      CreateDeviceObject(name);
      ADD_FAILURE() << name;
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.cause(), CArchiveException::kBadClass);
      EXPECT_STREQ(e.what(), message);
    }
  }
}

}  // namespace
