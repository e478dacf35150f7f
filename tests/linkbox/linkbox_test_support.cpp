#include "tests/linkbox/linkbox_test_support.h"

#include <QCoreApplication>
#include <thread>

namespace linkbox_test {
namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { App(); }
};

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

QApplication& App() {
  static int argc = 1;
  static char name[] = "linkbox_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

void RecordingSink::FireEvent(int32_t dispid, const std::vector<kiv::controls::Variant>& args) {
  dispids.push_back(dispid);
  if (dispid == 1) {
    EXPECT_TRUE(args.empty());
    ++inputEvents;
    if (onInput) onInput();
    return;
  }
  if (dispid != -608) return;
  // number, description, code, source, help file, help context, cancel display.
  EXPECT_EQ(args.size(), 7u);
  if (args.size() != 7) return;
  ErrorEvent event;
  event.number = std::get<int32_t>(args[0]);
  event.description = std::get<std::string>(args[1]);
  event.code = static_cast<uint32_t>(std::get<int32_t>(args[2]));
  EXPECT_EQ(std::get<std::string>(args[4]), "");
  EXPECT_EQ(std::get<int32_t>(args[5]), 0);
  EXPECT_EQ(event.number, static_cast<int32_t>(event.code & 0xFFFF));
  auto* cancel = reinterpret_cast<bool*>(std::get<kiv::controls::Pointer>(args[6]).value);
  EXPECT_NE(cancel, nullptr);
  if (cancel && cancelDisplay) *cancel = true;
  errors.push_back(event);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    QCoreApplication::processEvents();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void Settle() {
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace linkbox_test
