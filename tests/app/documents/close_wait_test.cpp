// Closing the online document while its sheet still waits for a device operation: the
// close waits, on the program's own thread, only for what the non-volatile memory question
// started. After Yes that is the write to non-volatile memory (up to the one-minute cap);
// after No, or without the question, an operation that is stuck is given the link's reply
// time-out and no more. Time is the fake clock.
#include "tests/app/documents/document_fixture.h"

namespace kivtest {
namespace {

// The pressure transmitter holding writes that are not yet in non-volatile memory.
class ChangedArvo : public TestArvo {
 public:
  ChangedArvo() { m_modified = true; }
};

// A sheet with one operation on its way, which ends at a time of the fake clock (never
// with 0); Write NVM adds one more that ends with it.
class WaitingSheet : public CPlaceholderSheet {
 public:
  WaitingSheet(FakeClock& clock, uint64_t endsAt, CKivDoc* document, QWidget* parent)
      : CPlaceholderSheet(32004, document, parent), clock_(clock), endsAt_(endsAt) {}
  int WaitCount() const override {
    const bool running = endsAt_ == 0 || clock_.Milliseconds() < endsAt_;
    return running ? 1 + nvmWrites : 0;
  }
  void WriteNvm() override { ++nvmWrites; }
  int nvmWrites = 0;

 private:
  FakeClock& clock_;
  uint64_t endsAt_;
};

class CloseWaitTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    savedFactory = device_sheet::CurrentFactory();
  }
  void TearDown() override {
    view.reset();
    device_sheet::CurrentFactory() = savedFactory;
    DocumentTest::TearDown();
  }

  // The online document of an Arvo (with writes not in non-volatile memory when changed)
  // and its view, whose sheet's operation ends `endsIn` ms from now (0: never).
  CKivDoc* OpenOnline(bool changed, uint64_t endsIn) {
    const uint64_t endsAt = endsIn == 0 ? 0 : clock.Milliseconds() + endsIn;
    CKivView::SetSheetFactory([this, endsAt](uint16_t, CKivView& v, bool) -> std::unique_ptr<CDeviceSheet> {
      auto made = std::make_unique<WaitingSheet>(clock, endsAt, v.GetDocument(), &v);
      sheet = made.get();
      return made;
    });
    auto* document = new CKivDoc(true);
    std::unique_ptr<CDevObj> device = changed ? std::make_unique<ChangedArvo>() : std::make_unique<TestArvo>();
    document->SetDevice(std::move(device), 32004);
    view = std::make_unique<CKivView>(document);
    EXPECT_TRUE(view->CreateSheet(32004, true));
    return document;
  }

  device_sheet::Factory savedFactory;
  std::unique_ptr<CKivView> view;
  WaitingSheet* sheet = nullptr;
};

TEST_F(CloseWaitTest, TheCloseWaitsOnlyForWhatTheAnswerStarted) {
  struct Case {
    const char* what;
    bool changed;          // the device holds writes not in non-volatile memory: the question
    int answer;            // to "save the changes to Non-Volatile Memory?"
    uint64_t endsIn;       // the sheet's operations end after this (0: never)
    uint64_t waitedMs;     // how long the close waited
    int nvmWrites;
  };
  const Case cases[] = {
      {"No, an operation stuck: the link's reply time-out", true, mb::kIdNo, 0, 5000, 0},
      {"no question, an operation stuck: the same", false, 0, 0, 5000, 0},
      {"No, the operation ends in 2 s: until it ends", true, mb::kIdNo, 2000, 2000, 0},
      {"Yes, the write ends in 20 s: until it ends", true, mb::kIdYes, 20000, 20000, 1},
      {"Yes, the write never ends: the one-minute cap", true, mb::kIdYes, 0, 60000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKivDoc* document = OpenOnline(c.changed, c.endsIn);
    script->messages.clear();
    script->answers.clear();
    if (c.changed) script->answers.push_back(c.answer);
    const uint64_t start = clock.Milliseconds();
    EXPECT_TRUE(document->SaveModified());
    const uint64_t waited = clock.Milliseconds() - start;
    // Within one round of the link's service.
    EXPECT_GE(waited, c.waitedMs);
    EXPECT_LE(waited, c.waitedMs + 50);
    EXPECT_EQ(sheet->nvmWrites, c.nvmWrites);
    EXPECT_EQ(script->messages.size(), c.changed ? 1u : 0u);
    view.reset();
  }
}

}  // namespace
}  // namespace kivtest
