#include "platform/locale_info.h"

#include <windows.h>

#include <cassert>

#include "platform/separators.h"
#include "platform/win32/text.h"

namespace arrevance::platform {
namespace {

// The user's own setting (Control Panel, Region), as UTF-8.
std::string UserLocaleInfo(LCTYPE type) {
  wchar_t buffer[128];
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 128);
  if (length <= 1) return {};
  return win32::Narrow(std::wstring_view(buffer, static_cast<std::size_t>(length - 1)));
}

}  // namespace

std::string LocaleDecimalSeparator() { return UserLocaleInfo(LOCALE_SDECIMAL); }

std::string LocaleMonthAbbreviation(int month) {
  assert(month >= 0 && month < 12);
  return UserLocaleInfo(static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + month));
}

std::string LocaleDateSeparator() { return WindowsFormatSeparator(UserLocaleInfo(LOCALE_SSHORTDATE)); }

std::string LocaleTimeSeparator() { return WindowsFormatSeparator(UserLocaleInfo(LOCALE_STIMEFORMAT)); }

}  // namespace arrevance::platform
