#pragma once
// What the printing views share: a printer at the fixed print resolution, the print
// dialog and the preview window run through the message service (so that tests can
// answer them), and the page loop that drives one painter over the pages of a paged
// device (a printer, a PDF writer or a preview).

#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace print_support {

// Every printout is laid out at 600 device pixels per inch.
inline constexpr int kResolution = 600;

// Prepares (page) answers false once printing must stop; print (painter, page) draws one
// page. The whole protocol of a view over a paged device.
using PreparePage = std::function<bool(int page)>;
using PrintPage = std::function<void(QPainter& painter, int page)>;
// What the dialog or the preview prints with: answers the pages printed.
using PrintJob = std::function<int(QPagedPaintDevice& device)>;

// A printer at the print resolution, with the printer and page set up by Print Setup
// when it has been run.
void SetUpPrinter(QPrinter& printer);
// Print Setup: the page setup dialog on the program's printer settings; OK keeps the
// printer, paper and orientation for every later printout and preview of this run.
// False when it was cancelled or not shown.
bool RunPrintSetup(QWidget* parent);
// Forgets what Print Setup chose (the system's default printer and page again).
void ResetPrintSetup();
// Pages 1 to pageCount, or the range a printer was given in its dialog, one painter for
// all of them; answers the number of pages printed (0 when the device cannot be painted).
int PrintPages(QPagedPaintDevice& device, int pageCount, const PreparePage& prepare, const PrintPage& print);
// What the print dialog offers: the views' full dialog, or only the printer and the copies
// (no page range, no selection, no printing to a file) for a text that is printed whole.
enum class PrintDialogForm { kFull, kPrinterOnly };
// The print dialog on a printer at the print resolution, offering pages 1 to lastPage
// (0: no page range); on OK the job runs. False when it was cancelled or not shown.
bool RunPrintDialog(QWidget* parent, int lastPage, const PrintJob& job,
                    PrintDialogForm form = PrintDialogForm::kFull);
// The print preview window; it runs the job whenever it needs the pages.
void RunPreview(QWidget* parent, const PrintJob& job);

// The Print and Print Preview commands of a view that prints itself: View is a widget with
// int PrintTo(QPagedPaintDevice&), which answers the pages printed.
template <class View>
bool PrintView(View* view) {
  return RunPrintDialog(view, 0, [view](QPagedPaintDevice& device) { return view->PrintTo(device); });
}
template <class View>
void PreviewView(View* view) {
  RunPreview(view, [view](QPagedPaintDevice& device) { return view->PrintTo(device); });
}

}  // namespace print_support
