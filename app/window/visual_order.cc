#include "app/window/visual_order.h"

#include <algorithm>
#include <vector>

namespace arrevance {

namespace {

// a reads before b: on a row above it, or on the same row and left of it.
bool ReadsBefore(const QWidget* a, const QWidget* b) {
  const QRect ra = a->geometry();
  const QRect rb = b->geometry();
  const bool same_row =
      (ra.top() >= rb.top() && ra.top() <= rb.bottom()) || (rb.top() >= ra.top() && rb.top() <= ra.bottom());
  if (!same_row) return ra.top() < rb.top();
  return ra.left() < rb.left();
}

}  // namespace

void FollowVisualTabOrder(QWidget& window) {
  std::vector<QWidget*> controls;
  for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if ((child->focusPolicy() & Qt::TabFocus) != 0 && !child->isWindow()) controls.push_back(child);
  }
  if (controls.size() < 2) return;
  // Stable, so that controls at one place keep the order they were made in.
  std::stable_sort(controls.begin(), controls.end(), ReadsBefore);
  for (std::size_t i = 0; i + 1 < controls.size(); ++i) QWidget::setTabOrder(controls[i], controls[i + 1]);
  QWidget::setTabOrder(controls.back(), controls.front());
}

}  // namespace arrevance
