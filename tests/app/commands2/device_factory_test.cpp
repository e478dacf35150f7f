// The device-object factory of the downloads and the generic device, installed at
// start-up: the device classes entered for the device documents, built online over the
// application's link with its status sink; the generic device class is entered by the
// program itself.

#include "catalogue/generic_device.h"
#include "tests/app/commands2/commands2_fixture.h"

namespace kivtest {
namespace {

using DeviceFactoryTest = SimCommandsTest;

TEST_F(DeviceFactoryTest, GenericDeviceIsBuiltOnlineOverTheLink) {
  StartWithBox(InterfaceBox::Mode::Tessel4);
  EXPECT_TRUE(CKivDoc::HasDeviceFactory(doc_res::kGenericType));
  std::unique_ptr<CDevObj> device = CDownloadProgressDialog::CreateDevice(doc_res::kGenericType);
  ASSERT_NE(device, nullptr);
  EXPECT_NE(dynamic_cast<CGenDevObj*>(device.get()), nullptr);
  EXPECT_EQ(device->GetLink(), app.Link());
  EXPECT_EQ(device->GetStatusSink(), &device_commands::ApplicationSink());
}

TEST_F(DeviceFactoryTest, EnteredClassesAreBuiltWithTheApplicationsArguments) {
  StartWithBox(InterfaceBox::Mode::Tessel4);
  struct Call {
    CStatusSink* sink = nullptr;
    int languageCode = -1;
    CCommObj* link = nullptr;
    bool online = false;
  };
  std::vector<Call> calls;
  CKivDoc::RegisterDeviceFactory(device_document::kTypeArvo,
                                 [&calls](CStatusSink* sink, int languageCode, CCommObj* link, bool online) {
                                   calls.push_back({sink, languageCode, link, online});
                                   return std::unique_ptr<CDevObj>(new FakeDevice(sink));
                                 });
  EXPECT_NE(CDownloadProgressDialog::CreateDevice(device_document::kTypeArvo), nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].sink, &device_commands::ApplicationSink());
  EXPECT_EQ(calls[0].languageCode, app.LanguageCode());
  EXPECT_EQ(calls[0].link, app.Link());
  EXPECT_TRUE(calls[0].online);
}

TEST_F(DeviceFactoryTest, CodesWithoutAClassGiveNone) {
  StartWithBox(InterfaceBox::Mode::Tessel4);
  // No model class is entered for these in this program's test build.
  EXPECT_EQ(CDownloadProgressDialog::CreateDevice(device_document::kTypeElvix), nullptr);
  EXPECT_EQ(CDownloadProgressDialog::CreateDevice(doc_res::kNoType), nullptr);
  EXPECT_EQ(CDownloadProgressDialog::CreateDevice(0), nullptr);
  EXPECT_EQ(CKivDoc::NewDevice(device_document::kTypeElvix, nullptr, 14, nullptr, false), nullptr);
}

// Generic: the warning, then a generic identification object and the online document
// "GENERIC".
TEST_F(DeviceFactoryTest, GenericCommandMakesTheGenericIdentificationObject) {
  StartWithBox(InterfaceBox::Mode::Tessel4);
  app.OnCommand(device_commands::kCmdGenericDevice);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].helpId, 31095u);
  EXPECT_EQ(documents.created, (std::vector<RecordedDocuments::Created>{{"GENERIC", true}}));
  EXPECT_NE(dynamic_cast<CGenDevObj*>(app.IdentificationDevice()), nullptr);
  EXPECT_TRUE(app.OnlineDocument());
}

}  // namespace
}  // namespace kivtest
