// The core writes its texts in UTF-8 with "\r\n" line breaks; Qt's widgets
// take a QString with "\n" breaks. ScreenText converts one to the other.
#ifndef ARREVANCE_APP_WINDOW_SCREEN_TEXT_H_
#define ARREVANCE_APP_WINDOW_SCREEN_TEXT_H_

#include <QString>
#include <string>

namespace arrevance {

inline QString ScreenText(const std::string& text) {
  QString result = QString::fromStdString(text);
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return result;
}

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_SCREEN_TEXT_H_
