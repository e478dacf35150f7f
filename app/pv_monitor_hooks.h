#pragma once
// Enters the two PV monitors as the device view's monitor windows.

class CKivView;
class CPvMonitorWindow;

namespace pv_monitor {
// The device view's monitor factories: the four-channel and the single monitor.
void InstallViewFactories();
// One monitor window for a view (nullptr when the view has no device object or the
// monitor could not be opened).
CPvMonitorWindow* OpenMultiMonitor(CKivView& view);
CPvMonitorWindow* OpenSingleMonitor(CKivView& view);
}  // namespace pv_monitor
