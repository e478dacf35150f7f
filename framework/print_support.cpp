#include "framework/print_support.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <algorithm>

#include "framework/message_service.h"
#include "framework/language_library.h"

namespace print_support {
namespace {

// What Print Setup chose, for the rest of the run.
struct PrintSetup {
  bool chosen = false;
  QString printerName;
  QPageLayout layout;
};

PrintSetup& Setup() {
  static PrintSetup setup;
  return setup;
}

}  // namespace

void SetUpPrinter(QPrinter& printer) {
  const PrintSetup& setup = Setup();
  if (setup.chosen) {
    if (!setup.printerName.isEmpty()) printer.setPrinterName(setup.printerName);
    printer.setPageLayout(setup.layout);
  }
  printer.setResolution(kResolution);
}

bool RunPrintSetup(QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  SetUpPrinter(printer);
  QPageSetupDialog dialog(&printer, parent);
  if (kiv::MessageService::RunModal(dialog) != QDialog::Accepted) return false;
  PrintSetup& setup = Setup();
  setup.chosen = true;
  setup.printerName = printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
  setup.layout = printer.pageLayout();
  return true;
}

void ResetPrintSetup() { Setup() = PrintSetup{}; }

int PrintPages(QPagedPaintDevice& device, int pageCount, const PreparePage& prepare, const PrintPage& print) {
  int first = 1;
  int last = pageCount;
  // A range chosen in the print dialog narrows the pages.
  if (auto* printer = dynamic_cast<QPrinter*>(&device)) {
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
      first = std::max(1, printer->fromPage());
      last = std::min(pageCount, printer->toPage() > 0 ? printer->toPage() : pageCount);
    }
  }
  int printed = 0;
  QPainter painter;
  for (int page = first; page <= last; ++page) {
    if (prepare && !prepare(page)) break;
    // The device is opened with the first page that prints: a printout that stops before
    // its first page sends nothing.
    if (printed == 0) {
      if (!painter.begin(&device)) return 0;
    } else if (!device.newPage()) {
      break;
    }
    painter.save();
    print(painter, page);
    painter.restore();
    ++printed;
  }
  if (painter.isActive()) painter.end();
  return printed;
}

bool RunPrintDialog(QWidget* parent, int lastPage, const PrintJob& job, PrintDialogForm form) {
  QPrinter printer(QPrinter::HighResolution);
  SetUpPrinter(printer);
  QPrintDialog dialog(&printer, parent);
  if (form == PrintDialogForm::kPrinterOnly) {
    for (const auto option : {QAbstractPrintDialog::PrintToFile, QAbstractPrintDialog::PrintPageRange,
                              QAbstractPrintDialog::PrintSelection, QAbstractPrintDialog::PrintCurrentPage}) {
      dialog.setOption(option, false);
    }
  } else if (lastPage > 0) {
    dialog.setMinMax(1, lastPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  }
  if (kiv::MessageService::RunModal(dialog) != QDialog::Accepted) return false;
  job(printer);
  return true;
}

void RunPreview(QWidget* parent, const PrintJob& job) {
  QPrinter printer(QPrinter::HighResolution);
  SetUpPrinter(printer);
  QPrintPreviewDialog preview(&printer, parent);
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&job](QPrinter* target) {
    job(*target);
  });
  // The pages show the magnifier: the preview zooms.
  constexpr std::uint32_t kMagnifyCursor = 30978;
  const kiv::LanguageLibrary* library = kiv::LanguageLibrary::Current();
  if (auto* pages = preview.findChild<QPrintPreviewWidget*>(); pages != nullptr && library != nullptr) {
    pages->setCursor(library->Cursor(kMagnifyCursor));
  }
  kiv::MessageService::RunModal(preview);
}

}  // namespace print_support
