// UTF-8 inside, UTF-16 towards the system: the Windows side's conversions.
#ifndef ARREVANCE_PLATFORM_WIN32_TEXT_H_
#define ARREVANCE_PLATFORM_WIN32_TEXT_H_

#include <string>
#include <string_view>

namespace arrevance::platform::win32 {

// Malformed input becomes U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace arrevance::platform::win32

#endif  // ARREVANCE_PLATFORM_WIN32_TEXT_H_
