// The download entry of a device document: the download-in-progress flag, the link's
// download flag and pacing state around the dialog, the offline path (line check, the
// identification object deleted) and the online path (the online document lets go of its
// device object for the download and is brought back afterwards).

#include <QMdiArea>

#include "app/kiv_view.h"
#include "catalogue/generic_device.h"
#include "tests/app/commands2/commands2_fixture.h"

namespace kivtest {
namespace {

// The link's pacing state as seen at one moment.
struct LinkFlags {
  bool downloadActive = false;
  bool quietAsked = false;
  bool extra2000 = false;
  bool extra10000 = false;
  int emptyReadCount = 0;
  bool inProgress = false;
  bool operator==(const LinkFlags&) const = default;
};

class DownloadEntryTest : public SimCommandsTest {
 protected:
  // Starts over the box and adds the online-download hooks to the recorded documents.
  void Start(InterfaceBox::Mode mode, uint16_t releasedType = device_document::kTypeArvo) {
    StartWithBox(mode);
    device_commands::Documents hooks = documents.Hooks();
    hooks.releaseOnline = [this, releasedType](const CDevObj* source) -> uint16_t {
      events.push_back("release");
      releasedSource = source;
      return releasedType;
    };
    hooks.restoreOnline = [this](uint16_t type, CDevObj& source, bool downloaded) {
      events.push_back("restore");
      restored = {type, &source, downloaded};
    };
    device_commands::SetDocuments(std::move(hooks));
  }
  LinkFlags Flags() const {
    const CCommObj& link = *app.Link();
    return {link.downloadActive, link.quietAsked, link.extra2000, link.extra10000, link.emptyReadCount,
            app.DownloadInProgress()};
  }
  // A dialog step: records the flags, leaves the pacing flags set as a download would,
  // and ends the dialog with the code.
  kiv::MessageService::DialogStep EndWith(int code, bool expectGeneric = false) {
    return [this, code, expectGeneric](QDialog& d) {
      events.push_back("dialog");
      EXPECT_EQ(dynamic_cast<CGenericDownloadProgressDialog*>(&d) != nullptr, expectGeneric);
      EXPECT_EQ(device_commands::ApplicationSink().Dialog(), &d);
      during = Flags();
      CCommObj& link = *app.Link();
      link.quietAsked = link.extra2000 = link.extra10000 = true;
      link.emptyReadCount = 4;
      d.done(code);
    };
  }
  // The link's pacing state left over from earlier traffic.
  void DirtyLink() {
    app.Link()->emptyReadCount = 9;
  }

  struct Restored {
    uint16_t type = 0;
    CDevObj* source = nullptr;
    bool downloaded = false;
    bool operator==(const Restored&) const = default;
  };
  std::vector<std::string> events;
  const CDevObj* releasedSource = nullptr;
  Restored restored;
  LinkFlags during;
};

TEST_F(DownloadEntryTest, OfflineDownloadRunsTheDialogWithTheLinksDownloadFlag) {
  Start(InterfaceBox::Mode::Tessel4);
  FakeDevice source(nullptr);
  ASSERT_TRUE(device_commands::RenewIdentificationDevice(app));
  DirtyLink();
  script.steps.push_back(EndWith(dlg::kIdOk));
  EXPECT_TRUE(device_commands::Download(app, source, false));
  EXPECT_EQ(events, (std::vector<std::string>{"dialog"}));
  EXPECT_EQ(during, (LinkFlags{true, false, false, false, 0, true}));
  // Everything of the download's pacing is cleared afterwards, the 10000 ms extension too.
  EXPECT_EQ(Flags(), LinkFlags{});
  EXPECT_EQ(app.IdentificationDevice(), nullptr);
  EXPECT_EQ(device_commands::ApplicationSink().Dialog(), nullptr);
  EXPECT_EQ(script.beeps, 1);
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(DownloadEntryTest, OfflineDownloadAsksTheLoopQuestionOverAnAnalogBox) {
  Start(InterfaceBox::Mode::Analog);
  FakeDevice source(nullptr);
  script.answers = {mb::kIdCancel};
  EXPECT_FALSE(device_commands::Download(app, source, false));
  EXPECT_EQ(script.MessageTexts(), (std::vector<QString>{"Put loop in Manual...\nTrips Secured???"}));
  EXPECT_TRUE(script.dialogs.empty());
  EXPECT_FALSE(app.DownloadInProgress());
}

TEST_F(DownloadEntryTest, OnlineDownloadReleasesAndRestoresTheOnlineDocument) {
  Start(InterfaceBox::Mode::Analog);
  app.SetOnlineDocument(true);
  documents.onlineOpen = true;
  FakeDevice source(nullptr);
  DirtyLink();
  script.steps.push_back(EndWith(dlg::kIdOk));
  EXPECT_TRUE(device_commands::Download(app, source, false));
  // No loop question online; the online document's object goes before the dialog.
  EXPECT_TRUE(script.messages.empty());
  EXPECT_EQ(events, (std::vector<std::string>{"release", "dialog", "restore"}));
  EXPECT_EQ(releasedSource, &source);
  EXPECT_EQ(restored, (Restored{device_document::kTypeArvo, &source, true}));
  EXPECT_EQ(during, (LinkFlags{true, false, false, false, 0, true}));
  // The 10000 ms extension stays as the download left it.
  LinkFlags after;
  after.extra10000 = true;
  EXPECT_EQ(Flags(), after);
  EXPECT_EQ(script.beeps, 0);
}

TEST_F(DownloadEntryTest, CancelledOnlineDownloadRestoresWithoutTheValues) {
  Start(InterfaceBox::Mode::Tessel4, doc_res::kGenericType);
  app.SetOnlineDocument(true);
  FakeDevice source(nullptr);
  script.steps.push_back(EndWith(dlg::kIdCancel, true));
  EXPECT_FALSE(device_commands::Download(app, source, true));
  EXPECT_EQ(restored, (Restored{doc_res::kGenericType, &source, false}));
  EXPECT_FALSE(app.DownloadInProgress());
}

TEST_F(DownloadEntryTest, OnlineDownloadWithoutAnOnlineWindowDoesNothing) {
  Start(InterfaceBox::Mode::Tessel4, 0);
  app.SetOnlineDocument(true);
  FakeDevice source(nullptr);
  EXPECT_FALSE(device_commands::Download(app, source, false));
  EXPECT_EQ(events, (std::vector<std::string>{"release"}));
  EXPECT_TRUE(script.dialogs.empty());
  EXPECT_EQ(Flags(), LinkFlags{});
}

// The device windows' own hooks: a download from an offline generic document to the
// device while the online generic document is open gives the online document a fresh
// generic device object with the downloaded values; a cancelled one, a fresh object
// without them.
class OnlineGenericDownloadTest : public DownloadEntryTest {
 protected:
  void StartWithWindows() {
    box.SetMode(InterfaceBox::Mode::Tessel4);
    sim.SetResponder(&box);
    UseSimPort();
    ASSERT_TRUE(app.InitInstance({"kiv", "-Embedding"}));
    area = app.MainFrame()->MdiArea();
    ASSERT_TRUE(device_commands::CreateDeviceDocument(app, "GENERIC", true));
    online = device_window::FindOnlineDoc(area);
    ASSERT_NE(online, nullptr);
    offline = device_window::CreateDocument(area, "GENERIC", false);
    ASSERT_NE(offline, nullptr);
    ASSERT_NE(offline->Device(), nullptr);
    // A row the device does not hold yet.
    CParameter* index = offline->Device()->GetParameter(catalogue_id::kFirstGenericEntry);
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->SetValueTextEx("12", 3), 0);
    ASSERT_FALSE(online->Device()->HasSameValues(*offline->Device()));
  }
  QMdiArea* area = nullptr;
  CKivDoc* online = nullptr;
  CKivDoc* offline = nullptr;
};

TEST_F(OnlineGenericDownloadTest, SuccessfulDownloadGivesTheOnlineDocumentTheValues) {
  StartWithWindows();
  // A handle: the new device object may be made at the old one's address.
  const CDevObjHandle before(online->Device());
  script.steps.push_back(EndWith(dlg::kIdOk, true));
  offline->Download();
  EXPECT_EQ(script.dialogs, (std::vector<QString>{"Communication"}));
  ASSERT_NE(online->Device(), nullptr);
  EXPECT_FALSE(before.Alive()) << "the ONLINE window kept its old device object";
  EXPECT_EQ(online->DeviceType(), doc_res::kGenericType);
  EXPECT_NE(dynamic_cast<CGenDevObj*>(online->Device()), nullptr);
  EXPECT_TRUE(online->Device()->HasSameValues(*offline->Device()));
  EXPECT_TRUE(app.OnlineDocument());
  EXPECT_FALSE(app.DownloadInProgress());
  EXPECT_FALSE(app.Link()->downloadActive);
}

TEST_F(OnlineGenericDownloadTest, CancelledDownloadLeavesTheOnlineDocumentWithoutTheValues) {
  StartWithWindows();
  script.steps.push_back(EndWith(dlg::kIdCancel, true));
  offline->Download();
  ASSERT_NE(online->Device(), nullptr);
  EXPECT_FALSE(online->Device()->HasSameValues(*offline->Device()));
}

}  // namespace
}  // namespace kivtest
