/*
 * Replaces QLabel's measuring and painting with a QTextLayout that can break a line anywhere.
 * LayOut is the shared step: the size hints, the line count and paintEvent all depend on it, so
 * the height asked for matches the lines drawn. Nothing is cached, and each call lays out the
 * current text and font again.
 */
#include "app/window/path_label.h"

#include <QFontMetrics>
#include <QMargins>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "base/visible_text.h"

namespace arrevance {

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

qreal PathLabel::LayOut(QTextLayout& layout, int text_width) const {
  QTextOption option(alignment());
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // The path as held, shown with what would act instead of showing escaped.
  layout.setText(QString::fromStdString(VisibleText(text().toStdString())));
  layout.setFont(font());
  layout.setTextOption(option);
  layout.beginLayout();
  qreal height = 0;
  // createLine gives an invalid line once the text is used up. Each line needs its width set
  // before its height is read, since the width decides what fits on it. Three lines of 16 pixels
  // sit at 0, 16 and 32, and 48 is returned.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(text_width);
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return height;
}

int PathLabel::TextWidth(int width) const {
  const QMargins margins = contentsMargins();
  // Never below 1, even when the margins use up the width: 4 less margins of 3 and 3 would be -2.
  return std::max(1, width - margins.left() - margins.right());
}

int PathLabel::heightForWidth(int width) const {
  QTextLayout layout;
  const qreal text_height = LayOut(layout, TextWidth(width));
  const QMargins margins = contentsMargins();
  // Rounded up so that the last line isn't clipped, 47.2 becoming 48, and at least one line of the
  // font high.
  const int lines_height = std::max(static_cast<int>(std::ceil(text_height)), fontMetrics().height());
  return lines_height + margins.top() + margins.bottom();
}

QSize PathLabel::sizeHint() const {
  // One line as wide as the text, as a label would ask.
  const QMargins margins = contentsMargins();
  const int width = fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right();
  return QSize(width, heightForWidth(width));
}

QSize PathLabel::minimumSizeHint() const {
  // Four characters are enough as a minimum because lines may break anywhere; the height is then
  // that of the text wrapped this narrowly.
  const int width = fontMetrics().averageCharWidth() * 4;
  return QSize(width, heightForWidth(width));
}

int PathLabel::line_count() const {
  QTextLayout layout;
  LayOut(layout, TextWidth(width()));
  return layout.lineCount();
}

void PathLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // QLabel's own paintEvent isn't called, so the frame has to be drawn here.
  drawFrame(&painter);
  const QRect area = contentsRect();
  QTextLayout layout;
  LayOut(layout, area.width());
  painter.setPen(palette().color(foregroundRole()));
  layout.draw(&painter, area.topLeft());
}

}  // namespace arrevance
