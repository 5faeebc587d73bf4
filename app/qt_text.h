// Our texts are UTF-8 std::strings; Qt's are QStrings. The one conversion
// for everything of the program that draws with Qt (the window and the PDF
// writers).
//
// Thread-safety: a plain function of its argument.
#ifndef ARREVANCE_APP_QT_TEXT_H_
#define ARREVANCE_APP_QT_TEXT_H_

#include <QString>
#include <string_view>

namespace arrevance {

inline QString Q(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

}  // namespace arrevance

#endif  // ARREVANCE_APP_QT_TEXT_H_
