#pragma once
// What the routing tests share: the device-document fixture with a few helpers and a
// compare file's bytes.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <fstream>
#include <string>

#include "app/compare.h"
#include "app/file_commands.h"
#include "app/journal_view.h"
#include "tests/app/documents/values_fixture.h"

namespace kivtest {

// The names "Tag ID" and "Damping" as a compare file holds them.
inline const std::string kTwoNames("\x02\x00" "\x06" "Tag ID" "\x07" "Damping", 17);

class FileRoutingTest : public ValuesTest {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  QMdiSubWindow* Activate(QMdiSubWindow* frame) {
    Area()->setActiveSubWindow(frame);
    EXPECT_EQ(Area()->activeSubWindow(), frame);
    return frame;
  }
  CKivDoc* OpenDevice() {
    auto device = std::make_unique<ValueDevice>();
    device->Add(0, "Tag ID", "PT-1");
    return OpenValues(std::move(device), 32004, "Plant A");
  }
};

}  // namespace kivtest
