#include "platform/locale_info.h"

#include <windows.h>

#include <cassert>

#include "platform/separators.h"
#include "platform/win32/text.h"

namespace arrevance::platform {
namespace {

// The locale put in place of the user's (UseFormattingLocale), by its
// POSIX name and its Windows name (the invariant locale's is empty).
bool g_overridden = false;
std::string g_posix_name;
std::wstring g_windows_name;

// The user's own setting (Control Panel, Region), as UTF-8.
std::string UserLocaleInfo(LCTYPE type) {
  wchar_t buffer[128];
  const wchar_t* locale = g_overridden ? g_windows_name.c_str() : LOCALE_NAME_USER_DEFAULT;
  const int length = GetLocaleInfoEx(locale, type, buffer, 128);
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

std::string FormattingLocale() { return g_posix_name; }

bool UseFormattingLocale(const std::string& name) {
  if (name.empty()) {
    g_overridden = false;
    g_posix_name.clear();
    g_windows_name.clear();
    return true;
  }
  std::wstring windows;
  if (name == "C" || name == "POSIX") {
    windows = LOCALE_NAME_INVARIANT;
  } else {
    // ll_CC.encoding@modifier is ll-CC.
    std::string tag = name.substr(0, name.find_first_of(".@"));
    for (char& c : tag) {
      if (c == '_') c = '-';
    }
    windows = win32::Widen(tag);
    if (windows.empty() || !IsValidLocaleName(windows.c_str())) return false;
  }
  g_overridden = true;
  g_posix_name = name;
  g_windows_name = windows;
  return true;
}

}  // namespace arrevance::platform
