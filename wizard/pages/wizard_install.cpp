#include "wizard/pages/wizard_install.h"

#include "cards/tab_sheet.h"
#include "core/dev_obj.h"
#include "wizard/pages/wiz_sheet.h"

void InstallFlowWizard() {
  CTabSheet::SetWizardRunner([](CTabSheet& sheet) {
    CDevObj* device = sheet.GetDeviceObject();
    if (device == nullptr) return;
    // The wizard runs modally without a parent window; the sheet knows it only while the
    // modal run lasts, since the hook is told nullptr before RunFlowWizard returns.
    RunFlowWizard(*device, nullptr, [&sheet](CWizSheet* running) {
      if (running == nullptr) {
        sheet.SetRunningWizard(CTabSheet::WizardNotify());
        return;
      }
      sheet.SetRunningWizard([running](uint16_t parameterId, uint16_t status, uint16_t callerTag) {
        running->OnDeviceNotify(parameterId, status, callerTag);
      });
    });
  });
}
