#include "app/print_support.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>

#include "app/message_service.h"

namespace print_support {

void SetUpPrinter(QPrinter& printer) { printer.setResolution(kResolution); }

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

bool RunPrintDialog(QWidget* parent, int lastPage, const PrintJob& job) {
  QPrinter printer(QPrinter::HighResolution);
  SetUpPrinter(printer);
  QPrintDialog dialog(&printer, parent);
  if (lastPage > 0) {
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
  kiv::MessageService::RunModal(preview);
}

}  // namespace print_support
