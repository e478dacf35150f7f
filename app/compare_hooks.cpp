#include "app/compare_hooks.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/compare.h"
#include "app/kiv_app.h"
#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "app/main_frame.h"

namespace compare_window {
namespace {

QMdiArea* Area() {
  CKivApp* app = CKivApp::Instance();
  return app && app->MainFrame() ? app->MainFrame()->MdiArea() : nullptr;
}

// The device windows of the main frame, in window order.
std::vector<CompareCandidate> DeviceWindows() {
  std::vector<CompareCandidate> list;
  QMdiArea* area = Area();
  if (!area) return list;
  for (QMdiSubWindow* frame : area->subWindowList()) {
    CKivDoc* document = device_window::DocumentOf(frame);
    if (!document) continue;
    list.push_back({frame->windowTitle(), document->Device(), document->GetPlainTitle()});
  }
  return list;
}

QString FrameTextOf(const CKivDoc& document) {
  if (QMdiArea* area = Area()) {
    for (QMdiSubWindow* frame : area->subWindowList()) {
      if (device_window::DocumentOf(frame) == &document) return frame->windowTitle();
    }
  }
  return QString();
}

}  // namespace

void InstallDocumentHooks() {
  CSelectWindowDialog::SetWindowLister(&DeviceWindows);
  CKivDoc::selectCompareWindow = [](CKivDoc& document, CDevObj*& other, std::string& otherName) {
    QWidget* parent = CKivApp::Instance() ? static_cast<QWidget*>(CKivApp::Instance()->MainFrame()) : nullptr;
    CSelectWindowDialog dialog(FrameTextOf(document), parent);
    if (dialog.DoModal() != dlg::kIdOk) return false;
    other = dialog.m_pDevice;
    otherName = dialog.m_strChosenTitle;
    return true;
  };
  CKivDoc::openCompareDocument = [](CDevObj& first, CDevObj& second, const std::string& firstName,
                                    const std::string& secondName) {
    OpenResults(Area(), first, second, firstName, secondName);
  };
}

}  // namespace compare_window
