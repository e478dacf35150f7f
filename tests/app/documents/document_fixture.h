#pragma once
// What the document tests share: a started application whose message boxes and dialogs
// are scripted, a device class that stands for the pressure transmitter (the catalogue's
// identification device under the class name "CDevObjArvo"), and file helpers.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMdiArea>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "framework/message_service.h"
#include "catalogue/dev_obj_gen.h"
#include "core/device_classes.h"
#include "core/parameter.h"
#include "framework/compound.h"
#include "tests/app/app_fixture.h"

namespace kivtest {

class TestArvo : public CDevObjGen {
 public:
  static const CRuntimeClass kArvoClass;
  static CObject* Create() { return new TestArvo(); }
  const CRuntimeClass* GetRuntimeClass() const override { return &kArvoClass; }
};
inline const CRuntimeClass TestArvo::kArvoClass = {"CDevObjArvo", 1, &TestArvo::Create, &CDevObjGen::kRuntimeClass};

class DocumentTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(RegisterDeviceClass(TestArvo::kArvoClass));
    CKivDoc::RegisterDeviceFactory(32004, [](CStatusSink* sink, int, CCommObj*, bool) {
      auto device = std::make_unique<TestArvo>();
      device->SetStatusSink(sink);
      return std::unique_ptr<CDevObj>(std::move(device));
    });
    app = Start();
    script = std::make_unique<kiv::MessageService::Script>();
  }
  void TearDown() override {
    script.reset();
    if (app) app->ExitInstance();
    app.reset();
    CKivDoc::RegisterDeviceFactory(32004, nullptr);
    AppTest::TearDown();
  }

  QMdiArea* Area() const { return app->MainFrame()->MdiArea(); }

  // An offline document holding an Arvo device with that tag and description.
  std::unique_ptr<CKivDoc> NewDocument(const std::string& tag, const std::string& text = "Boiler feed") {
    auto document = std::make_unique<CKivDoc>(false);
    auto device = std::make_unique<TestArvo>();
    if (!tag.empty()) {
      EXPECT_EQ(device->GetParameter(0)->SetValueTextEx(tag, 3), 0);
    }
    for (int i = 0; i < 3; ++i) device->Poll();
    document->SetDevice(std::move(device), 32004);
    document->SetSummaryText(text);
    return document;
  }

  std::string Path(const std::string& name) const { return (root / name).string(); }

  // Answers the next file dialog with that path; before (optional) runs just before OK.
  void ChooseFile(const std::string& path, std::function<void()> before = {}) {
    script->steps.push_back([path, before](QDialog& dialog) {
      auto& files = static_cast<QFileDialog&>(dialog);
      const std::filesystem::path chosen(path);
      files.setDirectory(QString::fromStdString(chosen.parent_path().string()));
      files.selectFile(QString::fromStdString(chosen.filename().string()));
      if (before) before();
      dialog.done(QDialog::Accepted);
    });
  }

  static std::string Contents(const std::string& path) {
    const CCompoundFile file = CCompoundFile::Load(path);
    const std::string* stream = file.Stream("Contents");
    return stream ? *stream : std::string();
  }

  std::unique_ptr<TestApp> app;
  std::unique_ptr<kiv::MessageService::Script> script;
};

inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

}  // namespace kivtest
