// The core writes its texts in UTF-8 with "\r\n" line breaks; Qt's widgets
// take a QString with "\n" breaks. ScreenText converts one to the other.
#ifndef ARREVANCE_APP_WINDOW_SCREEN_TEXT_H_
#define ARREVANCE_APP_WINDOW_SCREEN_TEXT_H_

#include <QString>
#include <string>

#include "base/visible_text.h"

namespace arrevance {

// Characters that would act instead of showing are escaped on the way
// (visible_text.h); the line breaks stay.
inline QString ScreenText(const std::string& text) {
  QString result = QString::fromStdString(VisibleText(text, LineBreaks::kKept));
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return result;
}

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_SCREEN_TEXT_H_
