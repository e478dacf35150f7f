// The Open command's compare files: they open in a compare window; a damaged one is
// refused with the format message and left as it was.
#include "tests/app/loose_ends/routing_fixture.h"

namespace kivtest {
namespace {

TEST_F(FileRoutingTest, ACompareFileOpensInACompareWindow) {
  for (const char* name : {"saved.cmp", "UPPER.CMP"}) {
    const std::string path = Write(name, kTwoNames);
    ASSERT_TRUE(file_commands::OpenDocumentFile(*app, path)) << name;
    QMdiSubWindow* frame = Area()->subWindowList().back();
    CKivViewCompare* view = compare_window::ViewOf(frame);
    ASSERT_NE(view, nullptr) << name;
    EXPECT_EQ(view->GetDocument()->m_lines, (std::vector<std::string>{"Tag ID", "Damping"}));
    EXPECT_EQ(frame->windowTitle(), QString::fromLatin1(name));
    // A line read from a file has empty value cells.
    EXPECT_EQ(view->SourceCell(1), QString());
  }
  EXPECT_EQ(Area()->subWindowList().size(), 2);
  EXPECT_TRUE(script->messages.empty());
}

TEST_F(FileRoutingTest, ADamagedCompareFileIsRefusedAndKeptAsItWas) {
  struct Damaged {
    const char* name;
    std::string bytes;
  };
  const Damaged cases[] = {
      {"short.cmp", kTwoNames.substr(0, 12)},   // ends inside the second name
      {"count.cmp", std::string("\x05\x00", 2)},  // five names announced, none there
      {"empty.cmp", std::string()},
  };
  for (const Damaged& c : cases) {
    const std::string path = Write(c.name, c.bytes);
    const size_t shown = script->messages.size();
    EXPECT_FALSE(file_commands::OpenDocumentFile(*app, path)) << c.name;
    ASSERT_EQ(script->messages.size(), shown + 1) << c.name;
    EXPECT_EQ(script->messages.back().text, QStringLiteral("Unexpected file format."));
    EXPECT_EQ(script->messages.back().helpId, 30943u);
    EXPECT_EQ(ReadFile(path), c.bytes) << c.name;
  }
  EXPECT_TRUE(Area()->subWindowList().isEmpty());
}

}  // namespace
}  // namespace kivtest
