#pragma once
// Start-up hook of the flow-compensation wizard: makes the Elvix device sheet's Wizard
// button run the wizard on the sheet's device object.

// Enters the wizard as the tab sheets' wizard runner. While the wizard runs, the sheet
// forwards its notices of caller tag 39 to it; after the run the sheet forgets it (and
// re-reads its cards). A sheet without a device object runs nothing.
void InstallFlowWizard();
