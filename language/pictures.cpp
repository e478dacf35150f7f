// The library's pictures, drawn with QPainter on request by id: splash, about box,
// toolbar images in their status colours, tip of the day, communication animation,
// toolbar logo, user-name background, the PV monitors' kind labels and gauge shadows, the
// folder-tree images of the path dialog and the program's icons.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>
#include <cstdint>
#include <utility>

#include "language/language.h"

namespace {

constexpr int kToolButton = 30;
constexpr int kToolButtons = 13;  // the non-separator items of a main toolbar

QImage NewImage(int width, int height, QColor fill) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

void DrawMaker(QPainter& p, const QRect& area, int pointSize) {
  QFont font(QStringLiteral("Serif"), pointSize, QFont::Bold);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(area.translated(1, 1), Qt::AlignCenter, QStringLiteral("Corvane"));
  p.setPen(QColor(255, 0, 0));
  p.drawText(area, Qt::AlignCenter, QStringLiteral("Corvane"));
}

// Splash (62): a dark gradient with the maker's name and the product name.
QImage Splash() {
  QImage image = NewImage(480, 300, Qt::black);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, 300);
  g.setColorAt(0, QColor(20, 40, 90));
  g.setColorAt(1, QColor(5, 10, 30));
  p.fillRect(image.rect(), g);
  DrawMaker(p, QRect(0, 40, 480, 80), 36);
  p.setPen(QColor(225, 210, 130));
  p.setFont(QFont(QStringLiteral("Sans"), 16));
  p.drawText(QRect(0, 140, 480, 40), Qt::AlignCenter, QStringLiteral("Kivora"));
  p.setPen(QPen(QColor(225, 210, 130), 2));
  p.drawLine(60, 200, 420, 200);
  return image;
}

// About box picture (105).
QImage AboutPicture() {
  QImage image = NewImage(64, 64, QColor(20, 40, 90));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(255, 0, 0));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(12, 12, 40, 40));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(24, 24, 16, 16));
  return image;
}

// One toolbar button glyph; colour is the status colour of the Diagnostics button.
void DrawToolButton(QPainter& p, int index, QColor status) {
  const QRect cell(index * kToolButton, 0, kToolButton, kToolButton);
  const QRect inner = cell.adjusted(6, 6, -6, -6);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  switch (index) {
    case 0:  // New: a sheet with a folded corner
      p.setBrush(Qt::white);
      p.drawPolygon(QPolygonF({inner.topLeft(), QPointF(inner.right() - 5, inner.top()),
                               QPointF(inner.right(), inner.top() + 5), inner.bottomRight(),
                               inner.bottomLeft()}));
      break;
    case 1:  // Open: a folder
      p.setBrush(QColor(230, 190, 60));
      p.drawRect(inner.adjusted(0, 5, 0, 0));
      p.drawRect(QRect(inner.left(), inner.top() + 2, 8, 3));
      break;
    case 2:  // Save: a disk
      p.setBrush(QColor(40, 60, 140));
      p.drawRect(inner);
      p.setBrush(Qt::white);
      p.drawRect(inner.adjusted(4, 0, -4, -10));
      break;
    case 3:  // Print
      p.setBrush(QColor(190, 190, 190));
      p.drawRect(inner.adjusted(0, 6, 0, -4));
      p.setBrush(Qt::white);
      p.drawRect(inner.adjusted(4, 0, -4, -10));
      break;
    case 4:  // Cut: scissors
      p.drawLine(inner.topLeft(), inner.bottomRight() - QPoint(4, 4));
      p.drawLine(inner.topRight(), inner.bottomLeft() + QPoint(4, -4));
      p.drawEllipse(QRect(inner.left(), inner.bottom() - 5, 5, 5));
      p.drawEllipse(QRect(inner.right() - 5, inner.bottom() - 5, 5, 5));
      break;
    case 5:  // Copy: two sheets
      p.setBrush(Qt::white);
      p.drawRect(inner.adjusted(0, 0, -6, -6));
      p.drawRect(inner.adjusted(6, 6, 0, 0));
      break;
    case 6:  // Paste: a clipboard
      p.setBrush(QColor(170, 120, 60));
      p.drawRect(inner);
      p.setBrush(Qt::white);
      p.drawRect(inner.adjusted(4, 4, -4, -2));
      break;
    case 7:  // Tag ID: a tag
      p.setBrush(QColor(250, 240, 180));
      p.drawPolygon(QPolygonF({QPointF(inner.left(), inner.center().y()),
                               QPointF(inner.left() + 6, inner.top() + 3),
                               QPointF(inner.right(), inner.top() + 3),
                               QPointF(inner.right(), inner.bottom() - 3),
                               QPointF(inner.left() + 6, inner.bottom() - 3)}));
      break;
    case 8:   // Upload: arrow up
    case 9: {  // Download: arrow down
      p.setBrush(index == 8 ? QColor(0, 120, 0) : QColor(0, 0, 160));
      const double cx = inner.center().x();
      if (index == 8) {
        p.drawPolygon(QPolygonF({QPointF(cx, inner.top()), QPointF(inner.right(), inner.center().y()),
                                 QPointF(inner.left(), inner.center().y())}));
      } else {
        p.drawPolygon(QPolygonF({QPointF(cx, inner.bottom()),
                                 QPointF(inner.right(), inner.center().y()),
                                 QPointF(inner.left(), inner.center().y())}));
      }
      p.drawRect(QRectF(cx - 3, index == 8 ? inner.center().y() : inner.top(), 6,
                        inner.height() / 2.0));
      break;
    }
    case 10:  // About: "i"
    case 11:  // Context help: "?"
      p.setFont(QFont(QStringLiteral("Sans"), 12, QFont::Bold));
      p.setPen(QColor(0, 0, 160));
      p.drawText(cell, Qt::AlignCenter, index == 10 ? QStringLiteral("i") : QStringLiteral("?"));
      break;
    default:  // Diagnostics: a lamp in the status colour
      p.setBrush(status);
      p.drawEllipse(inner);
      break;
  }
  p.restore();
}

QImage ToolBarImage(QColor status) {
  QImage image = NewImage(kToolButton * kToolButtons, kToolButton, QColor(212, 208, 200));
  QPainter p(&image);
  for (int i = 0; i < kToolButtons; ++i) DrawToolButton(p, i, status);
  return image;
}

// Tip of the day (280): a light bulb on a band.
QImage TipPicture() {
  QImage image = NewImage(320, 48, QColor(128, 128, 128));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(255, 240, 120));
  p.setPen(QPen(Qt::black, 1));
  p.drawEllipse(QRectF(10, 6, 26, 26));
  p.setBrush(QColor(160, 160, 160));
  p.drawRect(QRectF(17, 32, 12, 8));
  return image;
}

// Communication animation (310-328): a packet travels from the PC to the transmitter. The
// dialogs paint it at its own size in a 56 x 56 place, so it is no larger.
QImage CommunicationFrame(int frame) {
  QImage image = NewImage(56, 40, QColor(212, 208, 200));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(180, 200, 230));
  p.drawRect(QRect(1, 10, 15, 12));    // PC
  p.drawRect(QRect(5, 23, 7, 3));      // its stand
  p.setBrush(QColor(200, 60, 60));
  p.drawEllipse(QRect(40, 9, 15, 15));  // transmitter
  p.drawLine(16, 16, 40, 16);
  const double x = 19 + frame * (18.0 / 18.0);
  p.setBrush(QColor(0, 140, 0));
  p.drawEllipse(QRectF(x - 3, 13, 6, 6));
  return image;
}

// Toolbar logo (399-417): the maker's mark turned by 20 degrees per frame.
QImage LogoFrame(int frame) {
  QImage image = NewImage(32, 32, QColor(20, 40, 90));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(16, 16);
  p.rotate(frame * 360.0 / 19.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 0, 0));
  p.drawEllipse(QRectF(-11, -11, 22, 22));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(-2, -11, 4, 11));
  return image;
}

// Background of the user-name dialog (418).
QImage UserNameBackground() {
  QImage image = NewImage(420, 240, Qt::black);
  QPainter p(&image);
  QLinearGradient g(0, 0, 420, 240);
  g.setColorAt(0, QColor(10, 30, 80));
  g.setColorAt(1, QColor(0, 0, 20));
  p.fillRect(image.rect(), g);
  DrawMaker(p, QRect(10, 10, 180, 50), 20);
  return image;
}

// PV kind labels drawn centred above a monitor's gauges (256 AP, 258 DP, 259 Temp,
// 260 Flow, 383 GP, 384 Dens): the kind's short name on a raised plate, 48 x 18.
QImage KindLabel(const QString& text, QColor plate) {
  QImage image = NewImage(48, 18, QColor(212, 208, 200));
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(plate);
  p.drawRect(QRect(1, 1, 46, 16));
  p.setPen(Qt::white);
  p.drawLine(0, 0, 47, 0);
  p.drawLine(0, 0, 0, 17);
  p.setPen(QColor(64, 64, 64));
  p.drawLine(0, 17, 47, 17);
  p.drawLine(47, 0, 47, 17);
  p.setPen(Qt::white);
  p.setFont(QFont(QStringLiteral("Sans"), 9, QFont::Bold));
  p.drawText(QRect(0, 0, 48, 18), Qt::AlignCenter, text);
  return image;
}

// Gauge shadows: 261 is stretched along a gauge's right edge, 262 along its bottom edge;
// both darken away from the gauge.
QImage GaugeShadow(bool right) {
  QImage image = NewImage(right ? 8 : 32, right ? 32 : 8, QColor(128, 128, 128));
  QPainter p(&image);
  QLinearGradient g(0, 0, right ? 8 : 0, right ? 0 : 8);
  g.setColorAt(0, QColor(64, 64, 64));
  g.setColorAt(1, QColor(160, 160, 160));
  p.fillRect(image.rect(), g);
  return image;
}

// Folder-tree images of the path dialog (421): five 16 x 16 pictures on magenta, the
// transparent colour: fixed or network drive, removable drive, CD-ROM drive, folder,
// open folder.
QImage FolderTreeImages() {
  QImage image = NewImage(80, 16, QColor(255, 0, 255));
  QPainter p(&image);
  p.setPen(QPen(Qt::black, 1));
  // 0: a fixed drive, a flat box with a green lamp.
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(QRect(1, 5, 13, 6));
  p.fillRect(QRect(10, 8, 2, 2), QColor(0, 192, 0));
  // 1: a removable drive, a box with a slot.
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(QRect(17, 5, 13, 6));
  p.drawLine(20, 7, 27, 7);
  // 2: a CD-ROM drive, a disc over a box.
  p.drawRect(QRect(33, 9, 13, 5));
  p.setBrush(QColor(230, 230, 250));
  p.drawEllipse(QRect(36, 1, 8, 8));
  p.setBrush(QColor(255, 0, 255));
  p.drawEllipse(QRect(39, 4, 2, 2));
  // 3: a closed folder.
  p.setBrush(QColor(255, 220, 100));
  p.drawPolygon(QPolygon({QPoint(49, 3), QPoint(54, 3), QPoint(56, 5), QPoint(62, 5), QPoint(62, 13),
                          QPoint(49, 13)}));
  // 4: an open folder, its front leaf tipped forward.
  p.setBrush(QColor(230, 190, 70));
  p.drawPolygon(QPolygon({QPoint(65, 3), QPoint(70, 3), QPoint(72, 5), QPoint(77, 5), QPoint(77, 13),
                          QPoint(65, 13)}));
  p.setBrush(QColor(255, 230, 130));
  p.drawPolygon(QPolygon({QPoint(67, 7), QPoint(79, 7), QPoint(77, 13), QPoint(65, 13)}));
  return image;
}

QImage Icon(std::uint32_t id) {
  QImage image = NewImage(32, 32, Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  QColor colour;
  QString letter;
  switch (id) {
    case 128: colour = QColor(255, 0, 0); letter = QStringLiteral("K"); break;     // program
    case 3: colour = QColor(40, 90, 200); letter = QStringLiteral("D"); break;     // device document
    case 4: colour = QColor(0, 140, 0); letter = QStringLiteral("J"); break;       // change journal
    case 13: colour = QColor(200, 120, 0); letter = QStringLiteral("C"); break;    // compare result
    case 102: colour = QColor(120, 120, 120); letter = QStringLiteral("U"); break;
    case 103: colour = QColor(120, 0, 160); letter = QStringLiteral("T"); break;
    default: colour = QColor(0, 130, 130); letter = QStringLiteral("M"); break;   // 232
  }
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(2, 2, 28, 28), 5, 5);
  p.setPen(Qt::white);
  p.setFont(QFont(QStringLiteral("Sans"), 14, QFont::Bold));
  p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, letter);
  return image;
}

// Cursors (32 x 32, black drawing with a white outline so that they show on any
// background): 30977 the help-mode arrow with a question mark, 30978 the magnifier of the
// print preview, 30983-30986 the two-way sizing arrows (north-west/south-east,
// north-east/south-west, north/south, west/east), 30987 the four-way sizing arrows and
// 30988 the four-way move arrows of a selected item.
constexpr std::uint32_t kHelpCursor = 30977;
constexpr std::uint32_t kMagnifyCursor = 30978;
constexpr std::uint32_t kFirstTrackCursor = 30983;
constexpr std::uint32_t kLastTrackCursor = 30988;

void StrokeOutlined(QPainter& p, const QPainterPath& path) {
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
  p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
}

// A double-headed arrow from a to b with heads of that size.
QPainterPath DoubleArrow(QPointF a, QPointF b, qreal head) {
  QPainterPath path;
  path.moveTo(a);
  path.lineTo(b);
  for (const auto& [tip, from] : {std::pair{a, b}, std::pair{b, a}}) {
    QLineF back(tip, from);
    back.setLength(head);
    QLineF left = back;
    left.setAngle(back.angle() + 35);
    QLineF right = back;
    right.setAngle(back.angle() - 35);
    path.moveTo(left.p2());
    path.lineTo(tip);
    path.lineTo(right.p2());
  }
  return path;
}

QImage CursorImage(std::uint32_t id, QPoint& hot) {
  QImage image = NewImage(32, 32, Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  hot = QPoint(16, 16);
  if (id == kHelpCursor) {
    hot = QPoint(1, 1);
    QPolygonF arrow({QPointF(1, 1), QPointF(1, 20), QPointF(6, 15), QPointF(10, 23), QPointF(13, 21),
                     QPointF(9, 14), QPointF(15, 14)});
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(16);
    font.setBold(true);
    QPainterPath mark;
    mark.addText(QPointF(17, 20), font, QStringLiteral("?"));
    p.setPen(QPen(Qt::white, 3));
    p.drawPath(mark);
    p.fillPath(mark, Qt::black);
  } else if (id == kMagnifyCursor) {
    hot = QPoint(11, 11);
    QPainterPath glass;
    glass.addEllipse(QPointF(11, 11), 8, 8);
    glass.moveTo(17, 17);
    glass.lineTo(28, 28);
    StrokeOutlined(p, glass);
  } else {
    QPainterPath path;
    switch (id) {
      case 30983: path = DoubleArrow(QPointF(5, 5), QPointF(27, 27), 8); break;
      case 30984: path = DoubleArrow(QPointF(27, 5), QPointF(5, 27), 8); break;
      case 30985: path = DoubleArrow(QPointF(16, 3), QPointF(16, 29), 8); break;
      case 30986: path = DoubleArrow(QPointF(3, 16), QPointF(29, 16), 8); break;
      default:
        path = DoubleArrow(QPointF(16, 3), QPointF(16, 29), 7);
        path.addPath(DoubleArrow(QPointF(3, 16), QPointF(29, 16), 7));
        break;
    }
    StrokeOutlined(p, path);
    if (id == kLastTrackCursor) {
      // The move cursor carries a small square where the arrows cross.
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(13, 13, 6, 6));
    }
  }
  return image;
}

}  // namespace

extern "C" {

bool KivLoadBitmap(std::uint32_t id, QImage* out) {
  if (!out) return false;
  QImage image;
  if (id == 62) {
    image = Splash();
  } else if (id == 105) {
    image = AboutPicture();
  } else if (id == 128) {
    image = ToolBarImage(QColor(160, 160, 160));  // no status known
  } else if (id == 133) {
    image = ToolBarImage(QColor(255, 220, 0));  // non-critical status
  } else if (id == 134) {
    image = ToolBarImage(QColor(255, 0, 0));  // critical status
  } else if (id == 136) {
    image = ToolBarImage(QColor(255, 128, 0));  // critical and non-critical
  } else if (id == 141) {
    image = ToolBarImage(QColor(0, 200, 0));  // healthy
  } else if (id == 280) {
    image = TipPicture();
  } else if (id >= 310 && id <= 328) {
    image = CommunicationFrame(static_cast<int>(id - 310));
  } else if (id >= 399 && id <= 417) {
    image = LogoFrame(static_cast<int>(id - 399));
  } else if (id == 418) {
    image = UserNameBackground();
  } else if (id == 256) {
    image = KindLabel(QStringLiteral("AP"), QColor(0, 90, 170));
  } else if (id == 258) {
    image = KindLabel(QStringLiteral("DP"), QColor(0, 110, 60));
  } else if (id == 259) {
    image = KindLabel(QStringLiteral("Temp"), QColor(170, 40, 30));
  } else if (id == 260) {
    image = KindLabel(QStringLiteral("Flow"), QColor(0, 120, 140));
  } else if (id == 383) {
    image = KindLabel(QStringLiteral("GP"), QColor(90, 60, 150));
  } else if (id == 384) {
    image = KindLabel(QStringLiteral("Dens"), QColor(140, 90, 0));
  } else if (id == 261 || id == 262) {
    image = GaugeShadow(id == 261);
  } else if (id == 421) {
    image = FolderTreeImages();
  } else {
    return false;
  }
  *out = image;
  return true;
}

bool KivLoadIcon(std::uint32_t id, QImage* out) {
  if (!out) return false;
  switch (id) {
    case 128: case 3: case 4: case 13: case 102: case 103: case 232:
      *out = Icon(id);
      return true;
    default:
      return false;
  }
}

bool KivLoadCursor(std::uint32_t id, QImage* out, int* hotX, int* hotY) {
  if (!out || !hotX || !hotY) return false;
  if (id != kHelpCursor && id != kMagnifyCursor && (id < kFirstTrackCursor || id > kLastTrackCursor)) return false;
  QPoint hot;
  *out = CursorImage(id, hot);
  *hotX = hot.x();
  *hotY = hot.y();
  return true;
}
}
