// The device class each device-type code of the documents' type list builds once the
// program's device models are entered, and the way the device documents reach them.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <memory>
#include <string>

#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "app/main_frame.h"
#include "framework/message_service.h"
#include "core/dev_obj.h"
#include "core/device_classes.h"
#include "core/host_stub.h"
#include "core/status_sink.h"
#include "models/pressure_temperature_mv/arvo_device.h"
#include "models/registry/device_models.h"
#include "tests/models_registry/models_app_fixture.h"

namespace kivtest {
namespace {

// A status sink whose Notify ignores every call; the tests only compare its address with what a
// created device reports as its sink.
class RecordingSink : public CStatusSink {
 public:
  void Notify(uint16_t, uint16_t, uint16_t) override {}
};

struct TypeCase {
  uint16_t code;
  const char* className;
};

// The eight codes run without a gap from 32004 to 32011, so 32003 and 32012 in
// CodesOutsideTheTypeListAreRefused are the nearest codes just outside the list.
constexpr TypeCase kTypes[] = {
    {32004, "CDevObjArvo"},   {32005, "CDevObjTamrel"}, {32006, "CDevObjElvix"},
    {32007, "CGenDevObj"},    {32008, "CDevObjFenwa"},  {32009, "CDevObjFenwaSV"},
    {32010, "CDevObjVelmor"}, {32011, "CDevObjZorvik"},
};

// SetUp enters the models before each test, so a test that removes or replaces a factory leaves
// the next test unaffected. host is declared before scoped, so it is built before scoped and
// destroyed after it.
class DeviceTypesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(RegisterDeviceModels()); }
  HostStub host;
  ScopedHost scoped{host};
  RecordingSink sink;
};

TEST_F(DeviceTypesTest, EveryCodeBuildsItsClass) {
  for (const TypeCase& type : kTypes) {
    SCOPED_TRACE(type.code);
    // The arguments are the sink, no link, false and 14. The device must come back holding exactly
    // that sink and a null link.
    std::unique_ptr<CDevObj> device = CreateDevice(type.code, &sink, nullptr, false, 14);
    EXPECT_TRUE(HasDeviceFactory(type.code));
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->GetRuntimeClass()->className, type.className);
    EXPECT_EQ(device->GetStatusSink(), &sink);
    EXPECT_EQ(device->GetLink(), nullptr);
    // The class loading builds from a file is the same one.
    EXPECT_EQ(FindDeviceClass(type.className), device->GetRuntimeClass());
  }
}

// Each model's class is entered for loading, including those no device type builds.
TEST_F(DeviceTypesTest, ModelClassesAreAvailableForLoading) {
  // CDevObjGen and CDevObjFenwaMV have no code in kTypes, but they must still be found and created
  // by class name.
  for (const char* name : {"CDevObjGen", "CDevObjArvo", "CDevObjZorvik", "CDevObjTamrel", "CDevObjVelmor",
                           "CDevObjElvix", "CGenDevObj", "CDevObjFenwa", "CDevObjFenwaSV", "CDevObjFenwaMV"}) {
    EXPECT_NE(FindDeviceClass(name), nullptr) << name;
    EXPECT_NE(CreateDeviceObject(name), nullptr) << name;
  }
}

TEST_F(DeviceTypesTest, CodesOutsideTheTypeListAreRefused) {
  // Code 0 and 65535 lie at the ends of the uint16_t range. For each code, registration fails and
  // nothing gets registered, so the lookup is false and creation gives nullptr.
  for (uint16_t code : {uint16_t{0}, uint16_t{32003}, uint16_t{32012}, uint16_t{65535}}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(RegisterDeviceFactory(code, DeviceFactoryOf<CDevObjArvo>()));
    EXPECT_FALSE(HasDeviceFactory(code));
    EXPECT_EQ(CreateDevice(code, &sink, nullptr, false, 14), nullptr);
  }
}

TEST_F(DeviceTypesTest, EmptyFactoryRemovesTheEntryAndRegisteringAgainRestoresIt) {
  // A null factory for a listed code is accepted and removes the entry instead of failing.
  // RegisterDeviceModels then puts the Tamrel factory back.
  ASSERT_TRUE(RegisterDeviceFactory(device_document::kTypeTamrel, nullptr));
  EXPECT_FALSE(HasDeviceFactory(device_document::kTypeTamrel));
  EXPECT_EQ(CreateDevice(device_document::kTypeTamrel, &sink, nullptr, false, 14), nullptr);
  ASSERT_TRUE(RegisterDeviceModels());
  std::unique_ptr<CDevObj> device = CreateDevice(device_document::kTypeTamrel, &sink, nullptr, false, 14);
  ASSERT_NE(device, nullptr);
  EXPECT_STREQ(device->GetRuntimeClass()->className, "CDevObjTamrel");
}

TEST_F(DeviceTypesTest, AllocationFailureGivesNoObject) {
  // The factory throws instead of returning, and CreateDevice must catch the exception and give
  // nullptr. Registering the models afterwards replaces the throwing factory.
  ASSERT_TRUE(RegisterDeviceFactory(device_document::kTypeArvo,
                                    [](CStatusSink*, CCommObj*, bool, int) -> std::unique_ptr<CDevObj> {
                                      throw std::bad_alloc();
                                    }));
  EXPECT_EQ(CreateDevice(device_document::kTypeArvo, &sink, nullptr, false, 14), nullptr);
  ASSERT_TRUE(RegisterDeviceModels());
}

// ---- Through the device documents ------------------------------------------------------

using DocumentTypesTest = ModelsAppTest;

// The type names of the resource library select the models through the document's own
// factory; the generic device stays the application's own class.
TEST_F(DocumentTypesTest, TypeNamesSelectTheModels) {
  // Each type name goes to the class name it must build; "GENERIC" builds CGenDevObj, the generic
  // device class.
  const std::pair<const char*, const char*> names[] = {
      {"Arvo", "CDevObjArvo"},     {"Tamrel", "CDevObjTamrel"},
      {"Elvix", "CDevObjElvix"},   {"GENERIC", "CGenDevObj"},
      {"Velmor", "CDevObjVelmor"}, {"Brevalt Pressure Transmitter", "CDevObjZorvik"},
      {"FENWA 3000", "CDevObjFenwa"}, {"FENWA Plus", "CDevObjFenwaSV"},
  };
  for (const auto& [typeName, className] : names) {
    SCOPED_TRACE(typeName);
    CKivDoc document(false);
    const uint16_t code = document.CreateDevice(nullptr, typeName);
    ASSERT_NE(code, doc_res::kNoType);
    EXPECT_EQ(document.DeviceType(), code);
    ASSERT_NE(document.Device(), nullptr);
    EXPECT_STREQ(document.Device()->GetRuntimeClass()->className, className);
    // The device must report the document's own status sink, which the document wires up itself.
    EXPECT_EQ(document.Device()->GetStatusSink(), &document.StatusSink());
    EXPECT_EQ(document.Device()->GetLink(), nullptr);
    // A newly created device leaves the document modified.
    EXPECT_TRUE(document.IsModified());
  }
}

TEST_F(DocumentTypesTest, ApplicationFactoryComesBeforeTheModel) {
  int calls = 0;
  // This factory's parameters come in a different order from the models' factories: sink, int,
  // link, bool. It hands back a Zorvik for the Arvo code and counts how often it runs.
  CKivDoc::RegisterDeviceFactory(device_document::kTypeArvo, [&calls](CStatusSink* sink, int, CCommObj*, bool) {
    ++calls;
    return std::unique_ptr<CDevObj>(new CDevObjZorvik(sink));
  });
  std::unique_ptr<CDevObj> device = CKivDoc::NewDevice(device_document::kTypeArvo, nullptr, 14, nullptr, false);
  // Once the application factory is cleared with nullptr, the next NewDevice falls back to the
  // model's own Arvo class.
  CKivDoc::RegisterDeviceFactory(device_document::kTypeArvo, nullptr);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_STREQ(device->GetRuntimeClass()->className, "CDevObjZorvik");
  device = CKivDoc::NewDevice(device_document::kTypeArvo, nullptr, 14, nullptr, false);
  ASSERT_NE(device, nullptr);
  EXPECT_STREQ(device->GetRuntimeClass()->className, "CDevObjArvo");
}

// A type name the document cannot build a device for (the names match exactly, case
// included; a model whose factory is missing): it says so, beeps and the document closes.
TEST_F(DocumentTypesTest, TypeWithoutADeviceFailsToCreateTheDocument) {
  // "Fenwa 3000" and "arvo" differ from the listed names only in letter case, so no type matches
  // them. "Tamrel" matches, but its code 32005 has its factory removed first; 0 means nothing is
  // removed.
  const std::pair<const char*, uint16_t> cases[] = {{"Fenwa 3000", 0}, {"arvo", 0}, {"Tamrel", 32005}};
  for (const auto& [typeName, removed] : cases) {
    SCOPED_TRACE(typeName);
    if (removed != 0) {
      ASSERT_TRUE(RegisterDeviceFactory(removed, nullptr));
    }
    // Clearing messages and beeps before each case lets every case expect exactly one message and
    // one beep of its own.
    script->messages.clear();
    script->beeps = 0;
    CKivDoc* document = device_window::CreateDocument(Area(), typeName, false);
    EXPECT_EQ(document, nullptr);
    ASSERT_EQ(script->messages.size(), 1u);
    EXPECT_EQ(script->messages[0].text, QString("Failed to create device type %1.").arg(typeName));
    EXPECT_EQ(script->messages[0].helpId, 31040u);
    EXPECT_EQ(script->beeps, 1);
    // Pending Qt events run before the area is checked, so the check sees the state after any
    // queued work of the failed creation.
    QCoreApplication::processEvents();
    EXPECT_TRUE(device_window::Documents(Area()).empty());
  }
  // Registering the models again restores the Tamrel factory that the last case removed.
  ASSERT_TRUE(RegisterDeviceModels());
}

}  // namespace
}  // namespace kivtest
