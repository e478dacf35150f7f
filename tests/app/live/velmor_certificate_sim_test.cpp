// The printed report of a Velmor while the ONLINE window is open (the simulated Velmor behind
// the direct interface uploaded from the Device menu, on the fake clock): the calibration
// certificate ends the report of the document that holds the serial number and calibration
// readings read from its transmitter (the ONLINE window), and its statement reads as one
// sentence. The maker template, which never met a transmitter (its serial number "?????",
// its readings unknown), prints them as ordinary rows.

#include <gtest/gtest.h>

#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/live/sim_app_fixture.h"
#include "tests/app/recording_device.h"

namespace kivtest {
namespace {

constexpr int kWidth = 5100;  // Letter at 600 pixels per inch
constexpr int kHeight = 6600;
constexpr uint16_t kSerialNumber = 19;
constexpr uint16_t kCalibrationDate = 704;

enum class Source { kTemplate, kOnline };

struct CertificateCase {
  const char* name;
  Source source;
  bool certificate;
};

std::ostream& operator<<(std::ostream& out, const CertificateCase& c) { return out << c.name; }

class VelmorCertificateSimTest : public SimAppTest, public ::testing::WithParamInterface<CertificateCase> {
 protected:
  void SetUp() override {
    SimAppTest::SetUp();
    ASSERT_TRUE(StartWith(7));
    onlineDocument = Upload();
    ASSERT_NE(onlineDocument, nullptr);
    Run(20);  // the ONLINE window's device takes its values from the upload
  }

  CKivDoc* Document(Source source) {
    switch (source) {
      case Source::kTemplate: return OpenTemplate("Velmor");
      case Source::kOnline: return onlineDocument;
    }
    return nullptr;
  }

  // Every page of the document's report, each on a recording device.
  static std::vector<std::unique_ptr<RecordingDevice>> PrintReport(CKivView& view) {
    std::vector<std::unique_ptr<RecordingDevice>> pages;
    RecordingDevice measure(kWidth, kHeight, 600);
    view.OnBeginPrinting(measure);
    const int count = view.Layout().pageCount;
    view.OnEndPrinting();
    for (int page = 1; page <= count; ++page) {
      auto device = std::make_unique<RecordingDevice>(kWidth, kHeight, 600);
      view.OnBeginPrinting(*device);
      {
        QPainter painter(device.get());
        view.OnPrint(painter, page);
      }
      view.OnEndPrinting();
      pages.push_back(std::move(device));
    }
    return pages;
  }

  // The texts of a page from the first that starts with `from` on, in the order printed,
  // joined by single blanks (a wrapped line's pieces as one text).
  static std::string TextFrom(const RecordingDevice& page, const QString& from) {
    QString joined;
    bool started = false;
    for (const auto& item : page.engine.texts) {
      started = started || item.text.startsWith(from);
      if (started) joined += item.text + QLatin1Char(' ');
    }
    return joined.simplified().toStdString();
  }

  static std::string ValueOf(CKivDoc& document, uint16_t id) {
    std::string value;
    EXPECT_EQ(document.Device()->ReadParameterText(id, value, 0, CKivView::kTagView), 0) << id;
    return value;
  }

  CKivDoc* onlineDocument = nullptr;
};

TEST_P(VelmorCertificateSimTest, CertificateOnlyForReadingsReadFromTheTransmitter) {
  const CertificateCase& c = GetParam();
  CKivDoc* document = Document(c.source);
  ASSERT_NE(document, nullptr) << Shown();
  ASSERT_EQ(document->DeviceType(), 32010);
  ASSERT_TRUE(app->OnlineDocument());
  const std::string serial = ValueOf(*document, kSerialNumber);
  EXPECT_EQ(serial == "?????", !c.certificate) << serial;

  const auto pages = PrintReport(*document->GetDeviceView());
  ASSERT_FALSE(pages.empty());
  const RecordingDevice& last = *pages.back();
  for (size_t i = 0; i + 1 < pages.size(); ++i) {
    EXPECT_TRUE(pages[i]->Find("Kivora Database Report")) << i;
    EXPECT_FALSE(pages[i]->Find("Calibration Report")) << i;
  }
  if (!c.certificate) {
    // The rows as rows: the calibration block among them, the serial number's row unknown.
    EXPECT_TRUE(last.Find("Kivora Database Report"));
    EXPECT_FALSE(last.Find("Calibration Report"));
    bool calibrationRow = false;
    const RecordingEngine::Text* serialRow = nullptr;
    for (const auto& page : pages) {
      calibrationRow = calibrationRow || page->Find("Input Signal(mV)") != nullptr;
      if (const RecordingEngine::Text* found = page->Find("Serial Number")) {
        EXPECT_EQ(page->TextsOfLine(found->at.y()), (std::vector<QString>{"Serial Number", "????? "}));
        serialRow = found;
      }
    }
    EXPECT_TRUE(calibrationRow);
    EXPECT_NE(serialRow, nullptr);
    return;
  }
  EXPECT_TRUE(last.Find("Calibration Report"));
  EXPECT_FALSE(last.Find("Kivora Database Report"));
  EXPECT_TRUE(last.Find(QString::fromStdString("Serial Number:  " + serial)));
  // The readings the transmitter holds (its calibration check at the applied 50 mV, 300 ohms
  // and 20 mA, and its cold-junction error) in the certificate's tables.
  for (const char* reading : {"49.998", "299.985", "19.9985", "0.15"}) EXPECT_TRUE(last.Find(reading)) << reading;
  const std::string date = ValueOf(*document, kCalibrationDate);
  EXPECT_TRUE(last.Find(QString::fromStdString("Calibration Date (DD/MM/YY):  " + date))) << date;
  EXPECT_EQ(TextFrom(last, "We certify"),
            "We certify that the instrument covered by this certificate has been tested in accordance with, and has "
            "been found to meet Corvane requirements that apply to this model part number, and has been calibrated "
            "on equipment whose accuracy is traceable to the national metrology institute. This product has been "
            "designed, manufactured, tested and inspected in accordance with our ISO 9001 Quality System.");
}

const CertificateCase kCases[] = {
    {"MakerTemplate", Source::kTemplate, false},
    {"OnlineWindow", Source::kOnline, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, VelmorCertificateSimTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CertificateCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kivtest
