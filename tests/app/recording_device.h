#pragma once
// A paint device that records what the printing code draws on it, for tests that check a
// printout's texts and their positions without a printer.

#include <QPaintDevice>
#include <QLineF>
#include <QPaintEngine>
#include <QPainterPath>
#include <QString>
#include <QTextItem>
#include <QTransform>
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace kivtest {

// A paint device that keeps every text drawn on it with its position (device units).
class RecordingEngine : public QPaintEngine {
 public:
  struct Text {
    QPointF at;
    QString text;
    double right = 0;  // where the text ends (device units)
  };
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& state) override {
    if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTextItem(const QPointF& at, const QTextItem& item) override {
    texts.push_back({transform_.map(at), item.text(), transform_.map(at + QPointF(item.width(), 0)).x()});
  }
  // Lines are kept (device units); other shapes are drawn nowhere.
  void drawLines(const QLineF* drawn, int count) override {
    for (int i = 0; i < count; ++i) lines.push_back(transform_.map(drawn[i]));
  }
  void drawLines(const QLine* drawn, int count) override {
    for (int i = 0; i < count; ++i) lines.push_back(transform_.map(QLineF(drawn[i])));
  }
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  void drawPath(const QPainterPath&) override {}
  Type type() const override { return QPaintEngine::User; }

  std::vector<Text> texts;
  std::vector<QLineF> lines;

 private:
  QTransform transform_;
};

class RecordingDevice : public QPaintDevice {
 public:
  RecordingDevice(int width, int height, int dpi) : width_(width), height_(height), dpi_(dpi) {}
  ~RecordingDevice() override = default;
  QPaintEngine* paintEngine() const override { return &engine; }
  const RecordingEngine::Text* Find(const QString& text) const {
    for (const auto& item : engine.texts) {
      if (item.text == text) return &item;
    }
    return nullptr;
  }
  std::vector<QString> TextsOfLine(double y) const {
    std::vector<std::pair<double, QString>> line;
    for (const auto& item : engine.texts) {
      if (std::abs(item.at.y() - y) < 0.5) line.emplace_back(item.at.x(), item.text);
    }
    std::sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QString> texts;
    for (const auto& [x, text] : line) texts.push_back(text);
    return texts;
  }

  mutable RecordingEngine engine;

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return width_;
      case PdmHeight: return height_;
      case PdmWidthMM: return width_ * 254 / dpi_ / 10;
      case PdmHeightMM: return height_ * 254 / dpi_ / 10;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return dpi_;
      case PdmDepth: return 32;
      case PdmNumColors: return INT_MAX;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return 1 * QPaintDevice::devicePixelRatioFScale();
      default: return 0;
    }
  }

 private:
  int width_;
  int height_;
  int dpi_;
};

// The number of pages of a PDF file's bytes.
inline int PdfPageCount(const std::string& pdf) {
  int count = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1)) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++count;
  }
  return count;
}

}  // namespace kivtest
