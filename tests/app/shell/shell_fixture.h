#pragma once
// What the shell tests share: the document fixture with device windows in the real main
// frame, a device whose changes are not yet in non-volatile memory, and helpers to find
// windows, menus and actions.
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <fstream>
#include <memory>
#include <string>

#include "app/kiv_view.h"
#include "app/main_frame.h"
#include "framework/menu_builder.h"
#include "tests/app/documents/values_fixture.h"

namespace kivtest {

// An Arvo device whose writes have not been stored in non-volatile memory.
class UnsavedArvo : public TestArvo {
 public:
  void MarkUnsaved() { m_modified = true; }
};

class ShellTest : public ValuesTest {
 protected:
  CMainFrame* Frame() const { return app->MainFrame(); }

  // A device document in its own window, made the active one.
  CKivDoc* OpenDevice(const std::string& tag, bool modified, bool online = false) {
    auto document = std::make_unique<CKivDoc>(online);
    auto device = std::make_unique<UnsavedArvo>();
    EXPECT_EQ(device->GetParameter(0)->SetValueTextEx(tag, 3), 0);
    for (int i = 0; i < 3; ++i) device->Poll();
    document->SetDevice(std::move(device), 32004);
    document->SetTitle(tag + ".kiv");
    CKivDoc* doc = document.get();
    QMdiSubWindow* frame = device_window::Open(Area(), std::move(document));
    if (frame == nullptr) return nullptr;
    doc->SetModifiedFlag(modified);
    Area()->setActiveSubWindow(frame);
    return doc;
  }
  static QMdiSubWindow* WindowOf(CKivDoc* document) {
    return qobject_cast<QMdiSubWindow*>(document->GetDeviceView()->parentWidget());
  }
  int WindowCount() const { return static_cast<int>(Area()->subWindowList().size()); }

  // The action of a command in the menu bar shown now; nullptr when it has none.
  QAction* MenuAction(uint32_t command) const {
    QMenu* popup = Frame()->PopupOf(command);
    return popup ? kiv::MenuBuilder::FindAction(popup, command) : nullptr;
  }
  // The texts of the menu bar's popups, in order.
  QStringList MenuTitles() const {
    QStringList titles;
    for (QAction* action : Frame()->menuBar()->actions()) titles << action->text();
    return titles;
  }

  // Drops the files on the main window as a file manager does.
  void DropFiles(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = Frame()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Frame(), &drop);
  }

  std::string Touch(const std::string& name) {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "";
    return path;
  }
};

}  // namespace kivtest
