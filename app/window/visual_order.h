// The window's keyboard order as the eye reads it: the controls that take
// the focus by Tab, row by row from the top, and left to right in a row.
// The one place that order is made, so that it follows the layout wherever
// the layout puts the controls.
//
// Thread-safety: the user-interface thread only, as every widget.
#ifndef ARREVANCE_APP_WINDOW_VISUAL_ORDER_H_
#define ARREVANCE_APP_WINDOW_VISUAL_ORDER_H_

#include <QWidget>

namespace arrevance {

// Chains window's direct children that take the focus by Tab in reading
// order (a control whose top lies within another's height reads on its row),
// the last back to the first.
void FollowVisualTabOrder(QWidget& window);

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_VISUAL_ORDER_H_
