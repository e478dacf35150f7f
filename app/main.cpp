// The program: a Qt application around the one CKivApp.
#include <QApplication>

#include "app/kiv_app.h"
#ifdef KIV_HAS_DEVICE_MODELS
#include "models/registry/device_models.h"
#endif
#ifdef KIV_HAS_CARDS
#include "cards/device_sheets.h"
#endif
#ifdef KIV_HAS_WIZARD_PAGES
#include "wizard/pages/wizard_install.h"
#endif

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
#ifdef KIV_HAS_DEVICE_MODELS
  // The transmitter models reach the documents, the upload and the download through the
  // device-class and device-type registries.
  RegisterDeviceModels();
#endif
#ifdef KIV_HAS_CARDS
  // Device windows show the device sheets and their cards.
  cards::InstallDeviceSheets();
#endif
#ifdef KIV_HAS_WIZARD_PAGES
  // The Elvix device sheet's Wizard button runs the flow-compensation wizard.
  InstallFlowWizard();
#endif
  CKivApp kiv;
  return kiv.Run(QApplication::arguments());
}
