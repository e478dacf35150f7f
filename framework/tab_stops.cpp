#include "framework/tab_stops.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

namespace tab_stops {
namespace {

class Delegate : public QStyledItemDelegate {
 public:
  Delegate(QObject* parent, std::vector<int> dialogUnits)
      : QStyledItemDelegate(parent), dialogUnits_(std::move(dialogUnits)) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.contains(QLatin1Char('\t'))) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem blank = option;
    initStyleOption(&blank, index);
    blank.text.clear();
    const QWidget* widget = blank.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &blank, painter, widget);
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &blank, widget).adjusted(2, 0, -2, 0);
    painter->save();
    painter->setFont(blank.font);
    painter->setPen(blank.palette.color(QPalette::Normal, (option.state & QStyle::State_Selected) != 0
                                                              ? QPalette::HighlightedText
                                                              : QPalette::Text));
    const QStringList columns = text.split(QLatin1Char('\t'));
    const std::vector<int> starts = ColumnStarts(index.model(), QFontMetrics(blank.font));
    for (qsizetype i = 0; i < columns.size(); ++i) {
      const int x = i < static_cast<qsizetype>(starts.size()) ? starts[i] : starts.back();
      painter->drawText(area.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, columns[i]);
    }
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.contains(QLatin1Char('\t'))) return size;
    const QFontMetrics metrics(option.font);
    const QStringList columns = text.split(QLatin1Char('\t'));
    const std::vector<int> starts = ColumnStarts(index.model(), metrics);
    const qsizetype last = columns.size() - 1;
    const int x = last < static_cast<qsizetype>(starts.size()) ? starts[last] : starts.back();
    size.setWidth(x + metrics.horizontalAdvance(columns[last]) + 12);
    return size;
  }

 private:
  // Where each column starts: column i at the first stop right of the widest text of
  // column i - 1 in any row, so a column lines up in every row and never touches the text
  // before it.
  std::vector<int> ColumnStarts(const QAbstractItemModel* model, const QFontMetrics& metrics) const {
    std::vector<int> starts{0};
    std::vector<int> widest;
    for (int row = 0; model != nullptr && row < model->rowCount(); ++row) {
      const QStringList columns = model->index(row, 0).data(Qt::DisplayRole).toString().split(QLatin1Char('\t'));
      if (widest.size() < static_cast<size_t>(columns.size())) widest.resize(columns.size(), 0);
      for (qsizetype i = 0; i < columns.size(); ++i) {
        widest[i] = std::max(widest[i], metrics.horizontalAdvance(columns[i]));
      }
    }
    for (size_t i = 1; i < widest.size(); ++i) starts.push_back(NextStop(starts.back() + widest[i - 1], metrics));
    return starts;
  }

  // The first stop at least one character right of end, in pixels.
  int NextStop(int end, const QFontMetrics& metrics) const {
    const int x = end + metrics.averageCharWidth() - 1;
    const double unit = metrics.averageCharWidth() / 4.0;
    int last = 0;
    for (const int stop : dialogUnits_) {
      last = static_cast<int>(stop * unit + 0.5);
      if (last > x) return last;
    }
    if (last <= 0) {
      last = static_cast<int>(32 * unit + 0.5);  // the list box's default, 8 characters
      return (x / last + 1) * last;
    }
    // Past the last stop given, a column starts a character right of the text before it: a
    // repeat of the last stop's distance would push it as far again, out of a list sized
    // for the stops (an import file's names longer than the review's one stop hid every
    // value).
    return x + 1;
  }

  std::vector<int> dialogUnits_;
};

}  // namespace

void Set(QListWidget* list, std::vector<int> dialogUnits) {
  if (list == nullptr) return;
  QAbstractItemDelegate* old = list->itemDelegate();
  list->setItemDelegate(new Delegate(list, std::move(dialogUnits)));
  if (old != nullptr && old->parent() == list) old->deleteLater();
}

}  // namespace tab_stops
