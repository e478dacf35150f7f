#pragma once
// What the journal tests share: an application that records its message boxes instead of
// showing them, a fixed entry time, parameters with a fixed name and value text, the
// hand-built four-entry journal file, and helpers that build journal bytes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/journal.h"
#include "app/journal_view.h"
#include "core/host.h"
#include "core/host_stub.h"
#include "core/parameter.h"
#include "tests/app/app_fixture.h"

namespace kivtest {

// An application whose message boxes are recorded and answered with OK.
class JournalApp : public TestApp {
 public:
  struct Shown {
    std::string text;
    unsigned style;
    unsigned helpId;
  };
  std::vector<Shown> shown;

  int MessageBox(const std::string& text, unsigned style, unsigned helpId) override {
    shown.push_back({text, style, helpId});
    return mb::kIdOk;
  }
};

// A parameter with a fixed display name, value text and recorded (journal) text. It
// notes whether its value was asked of the device (mode 2) instead of its cache.
class NamedParameter : public CParameter {
 public:
  NamedParameter(uint16_t id, std::string name, std::string value, std::string recorded = "") {
    m_id = id;
    m_name = std::move(name);
    m_valueText = std::move(value);
    m_journalText = std::move(recorded);
  }
  DeviceResult GetValueText(std::string& out, uint16_t mode) override {
    if (mode >= 2) askedDevice = true;
    out = m_valueText;
    return parm_result::kDone;
  }
  void SetValue(const std::string& value) { m_valueText = value; }
  uint16_t Id() const { return m_id; }
  bool askedDevice = false;
};

inline constexpr uint32_t kFixedTime = 0x66669980u;
inline uint32_t FixedTime() { return kFixedTime; }

inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

inline std::string FixtureBytes() {
  std::ifstream in(std::string(KIV_FIXTURES_DIR) + "/archive/journal_four_entries.jrl", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline JournalOperation Operation(int kind, const NamedParameter& parameter, uint16_t status) {
  JournalOperation operation;
  operation.kind = kind;
  operation.parameterId = parameter.Id();
  operation.parameter = &parameter;
  operation.status = status;
  operation.callerTag = 3;
  return operation;
}

// A started application (no splash, so no live journal yet) whose user is "Tech", with
// the entry time fixed and the device folder in the test's temporary root.
class JournalTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    CCJournalEntry::SetTimeSource(&FixedTime);
    app = std::make_unique<JournalApp>();
    ASSERT_TRUE(app->InitInstance({"kiv", "-Embedding"}));
    app->settings.userName = "Tech";
    deviceFolder = root / "device";
    std::filesystem::create_directories(deviceFolder);
    app->settings.devicePath = deviceFolder.string();
    app->settings.journalFile = "JOURNAL.JRL";
  }

  void TearDown() override {
    app.reset();
    CCJournalEntry::SetTimeSource(nullptr);
    AppTest::TearDown();
  }

  std::filesystem::path JournalPath() const { return deviceFolder / "JOURNAL.JRL"; }
  std::string Message(unsigned id) const { return app->LoadString(id); }

  std::unique_ptr<JournalApp> app;
  std::filesystem::path deviceFolder;
};

}  // namespace kivtest
