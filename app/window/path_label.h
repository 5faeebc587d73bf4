// PathLabel is a label that shows a file path in full. A path seldom has a
// blank to break at, so a line that will not fit breaks at a blank where
// there is one and anywhere else where there is not, instead of running past
// the edge; the label asks for the height its lines need (heightForWidth).
// text() is always the path as given.
#ifndef ARREVANCE_APP_WINDOW_PATH_LABEL_H_
#define ARREVANCE_APP_WINDOW_PATH_LABEL_H_

#include <QLabel>
#include <QSize>
#include <QTextLayout>

namespace arrevance {

class PathLabel : public QLabel {
 public:
  explicit PathLabel(QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The number of lines the text takes at the label's present width.
  int line_count() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Lays the text out in lines of text_width pixels; returns their height.
  qreal LayOut(QTextLayout& layout, int text_width) const;
  // The width left for text when the label is width pixels wide.
  int TextWidth(int width) const;
};

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_PATH_LABEL_H_
