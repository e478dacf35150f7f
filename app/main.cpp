// The program: a Qt application around the one CKivApp.
#include <QApplication>

#include "app/kiv_app.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  CKivApp kiv;
  return kiv.Run(QApplication::arguments());
}
