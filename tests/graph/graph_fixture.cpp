/*
 * Supplies the shared pieces behind GraphTest: one application object, registered with gtest as a
 * global environment so that it exists before any fixture's SetUp, and a readable text for
 * dispatch values that EXPECT_VARIANT compares. It also writes optional PNG snapshots and sends
 * synthetic mouse events straight to the control's widget.
 */
#include "tests/graph/graph_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <cstdlib>

#include "tests/support/qt_environment.h"

namespace kiv::graph::test {

// One QApplication for the whole test program, deleted when the tests end.
QApplication& App() { return kivtest::SharedApplication("graph_tests"); }

namespace {

// The static initialiser registers the environment at program start, and gtest takes ownership of
// the environment object.
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new kivtest::QtEnvironment(&App));

}  // namespace

std::string Show(const Variant& value) {
  struct Visitor {
    std::string operator()(kiv::controls::Empty) const { return "empty"; }
    std::string operator()(bool b) const { return b ? "bool true" : "bool false"; }
    std::string operator()(int32_t i) const { return "int " + std::to_string(i); }
    std::string operator()(double d) const {
      // Seventeen significant digits keep doubles that differ in the last bit apart, so the text
      // comparison still fails on them.
      return "double " + QString::number(d, 'g', 17).toStdString();
    }
    std::string operator()(const std::string& s) const { return "string " + s; }
    std::string operator()(Pointer p) const { return "pointer " + std::to_string(p.value); }
  };
  return std::visit(Visitor{}, value);
}

void GraphTest::Snapshot(const QImage& image, const char* name) {
  const char* folder = std::getenv("KIV_GRAPH_SNAPSHOTS");
  // An unset or empty variable writes no file.
  if (!folder || !*folder) return;
  image.save(QDir(folder).filePath(QString::fromLatin1(name) + ".png"));
}

namespace {

void Send(QWidget* window, QEvent::Type type, int x, int y, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
  const QPointF local(x, y);
  // The global position comes from the widget's own mapping, so the local and global points
  // describe the same place.
  QMouseEvent event(type, local, window->mapToGlobal(local), button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &event);
}

}  // namespace

void GraphTest::Press(int x, int y) {
  Send(control_->Widget(), QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
}
void GraphTest::Drag(int x, int y) {
  // A move carries no button of its own but lists the left button as held, the state in which
  // dragging picks.
  Send(control_->Widget(), QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton);
}
void GraphTest::Release(int x, int y) {
  Send(control_->Widget(), QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
}

}  // namespace kiv::graph::test
