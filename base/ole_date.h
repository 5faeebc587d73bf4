// OLE Automation dates, as the database stores them: a double counting days
// from 1899-12-30, whose whole part is the signed day and whose fraction is
// the time of day, always counted forward from midnight. So -1.25 is
// 1899-12-29 06:00, and ordering the raw doubles is wrong before 1899-12-30.
// OleDate carries such a value through the analysis, which reads and
// compares dates but never computes with them; the functions convert between
// the stored form, the calendar and a "linear" day count that orders
// correctly, for the engine and for display.
#ifndef ARREVANCE_BASE_OLE_DATE_H_
#define ARREVANCE_BASE_OLE_DATE_H_

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace arrevance {

// A stored date, held and compared as the stored value.
struct OleDate {
  double days = 0.0;

  friend constexpr auto operator<=>(const OleDate&, const OleDate&) = default;
};

struct CivilDateTime {
  std::int32_t year = 0;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The calendar date and time of an OLE date, rounded to the second; nothing
// for NaN and values beyond 100-01-01 .. 9999-12-31 23:59:59.
std::optional<CivilDateTime> OleDateToCivil(double ole_date);

// The OLE date of a calendar date and time; nothing for a date that does
// not exist or lies outside 100..9999.
std::optional<double> OleDateFromCivil(const CivilDateTime& civil);

// "YYYY-MM-DD HH:MM:SS"; a value outside the range as its number.
std::string FormatOleDate(double ole_date);

// Days since 1899-12-30 as a plain number line (-1.25 becomes -0.75), for
// comparing and ordering.
double OleDateLinear(double ole_date);

}  // namespace arrevance

#endif  // ARREVANCE_BASE_OLE_DATE_H_
