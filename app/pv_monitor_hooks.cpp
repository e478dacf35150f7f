#include "app/pv_monitor_hooks.h"

#include <QPointer>

#include "app/kiv_doc.h"
#include "app/kiv_view.h"
#include "app/pv_monitor.h"

namespace pv_monitor {
namespace {

// The monitor as the view holds it. The view keeps this object until it closes the
// monitor; when the user closes the window, the monitor tells the view
// (CKivView::OnPvMonitorClosed), which forgets and deletes this object.
class MonitorWindow : public CPvMonitorWindow {
 public:
  MonitorWindow(CKivView& view, bool multi) : view_(&view), multi_(multi) {}

  bool Open() {
    CKivDoc* document = view_ ? view_->GetDocument() : nullptr;
    CDevObj* device = document ? document->Device() : nullptr;
    if (!device) return false;
    CPvMonitorBase* monitor = multi_ ? static_cast<CPvMonitorBase*>(new CMultiPvMonitorDialog(device, view_))
                                     : static_cast<CPvMonitorBase*>(new CPvMonitorDialog(device, view_));
    if (!monitor->Create()) {
      delete monitor;
      return false;
    }
    monitor_ = monitor;
    QPointer<CKivView> view = view_;
    monitor->SetGoneCallback([view, this] {
      if (view) view->OnPvMonitorClosed(this);
    });
    return true;
  }

  QWidget* Widget() override {
    return monitor_ ? static_cast<QWidget*>(monitor_.data()) : placeholder_.get();
  }
  void OnDeviceNotify(uint16_t parameterId, uint16_t /*status*/) override {
    if (monitor_) monitor_->OnParameterNotify(parameterId);
  }
  bool CloseMonitor() override {
    if (monitor_) {
      // The view closes the monitor itself: it needs no word back.
      monitor_->SetGoneCallback(nullptr);
      monitor_->CloseMonitor();
      monitor_ = nullptr;
    }
    delete this;
    return true;
  }
  void OnOptions() override {
    if (monitor_) monitor_->OnMonitorOptions();
  }

 private:
  QPointer<CKivView> view_;
  bool multi_;
  QPointer<CPvMonitorBase> monitor_;
  // What Widget() answers when no monitor can be opened.
  std::unique_ptr<QWidget> placeholder_ = std::make_unique<QWidget>();
};

CPvMonitorWindow* OpenMonitor(CKivView& view, bool multi) {
  auto window = std::make_unique<MonitorWindow>(view, multi);
  if (!window->Open()) return nullptr;
  return window.release();
}

}  // namespace

CPvMonitorWindow* OpenMultiMonitor(CKivView& view) { return OpenMonitor(view, true); }
CPvMonitorWindow* OpenSingleMonitor(CKivView& view) { return OpenMonitor(view, false); }

void InstallViewFactories() { CKivView::SetMonitorFactories(&OpenMultiMonitor, &OpenSingleMonitor); }

}  // namespace pv_monitor
