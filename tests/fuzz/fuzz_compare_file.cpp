// Feeds arbitrary bytes to the compare window as a saved compare file (plain archive, or
// compound file with a "Contents" stream), then lays out and draws every line it accepted.
// A damaged file may only be refused with the "bad file format" message; nothing may read
// outside its data, loop for ever or crash.
//
// Input: the compare file's bytes. Kept for the process: the file, open and overwritten in
// place by each input (replacing it emptied it first, and ext4 writes such a file to disk
// when it is closed); the document and its view, which the next input finds as new: opening
// a file clears the document's lines first, and laying them out sets every measure the
// drawing uses (the title and path it keeps are the same for every file that opens); and
// the image drawn into, filled white before each draw. Building the view and mapping an
// image for each input took most of its time. With KIV_FUZZ_CHECK_FRESH set in the
// environment each input also runs through a new document, view and image, and the target
// aborts unless they measure and draw the same.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "app/compare.h"
#include "core/dev_obj.h"
#include "framework/archive/archive.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const std::string& ComparePath() {
  static const std::string path = kivfuzz::Folder() + "compare.cmp";
  return path;
}


}  // namespace

// With KIV_FUZZ_WRITE_SEEDS=<folder> the target writes there the compare file of two new
// device objects of each model, one with another tag, and exits.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kivfuzz::Setup();
  const std::string folder = kivfuzz::SeedFolder();
  if (folder.empty()) return 0;
  for (uint16_t type : kivfuzz::kDeviceTypes) {
    kivfuzz::NullSink sink;
    std::unique_ptr<CDevObj> source = kivfuzz::NewDevice(type, &sink);
    std::unique_ptr<CDevObj> destination = kivfuzz::NewDevice(type, &sink);
    destination->WriteParameterText(0, "TT-2", 1, 3);
    for (int i = 0; i < 4; ++i) destination->Poll();
    CKivDocCompare document;
    document.BuildResults(source.get(), destination.get());
    CArchive archive;
    document.Serialize(archive);
    kivfuzz::WriteFile(folder + std::to_string(type), archive.Buffer());
  }
  std::exit(0);
}

namespace {

// What an input left: whether the file opened, the view's measures and the image drawn.
struct Outcome {
  bool opened = false;
  std::vector<int> measures;
  QImage image;
};

// Opens the compare file in the document, and when it opens lays out and draws its lines
// through the view into the image (filled white first).
void Run(CKivDocCompare& document, CKivViewCompare& view, QImage& image, Outcome* outcome) {
  const bool opened = document.OnOpenDocument(ComparePath());
  if (!opened && document.GetLineCount() != 0) std::abort();
  if (outcome) outcome->opened = opened;
  if (!opened) return;
  view.Measure(false);
  for (int line = 0; line < document.GetLineCount() && line < 200; ++line) {
    view.NameCell(line);
    view.SourceCell(line);
    view.DestinationCell(line);
    view.IsPlainLine(line);
  }
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    view.OnDraw(painter, QRect(0, 0, 850, 1100));
  }
  if (outcome) {
    outcome->measures = view.ScreenMetrics().rowHeights;
    outcome->measures.insert(outcome->measures.end(),
                             {view.NameWidth(), view.SourceWidth(), view.DestinationWidth(),
                              view.ScrollTotal().width(), view.ScrollTotal().height(),
                              view.ScrollPage().height(), view.ScrollLine().height()});
    outcome->image = image.copy();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  HostStub& host = kivfuzz::Setup();
  if (!kivfuzz::WriteFile(ComparePath(), data, size)) return 0;
  // Kept for the process and never freed, as the application object of the fuzz support is.
  static CKivDocCompare* const document = new CKivDocCompare;
  static CKivViewCompare* const view = new CKivViewCompare(document);
  static QImage image(200, 200, QImage::Format_RGB32);
  static const bool checkFresh = std::getenv("KIV_FUZZ_CHECK_FRESH") != nullptr;
  if (!checkFresh) {
    Run(*document, *view, image, nullptr);
  } else {
    Outcome kept;
    Run(*document, *view, image, &kept);
    Outcome fresh;
    {
      CKivDocCompare freshDocument;
      CKivViewCompare freshView(&freshDocument);
      QImage freshImage(200, 200, QImage::Format_RGB32);
      Run(freshDocument, freshView, freshImage, &fresh);
    }
    if (kept.opened != fresh.opened || kept.measures != fresh.measures || kept.image != fresh.image) {
      std::fprintf(stderr, "The kept document and view differ from fresh ones on this input\n");
      std::abort();
    }
  }
  host.messages.clear();
  return 0;
}
