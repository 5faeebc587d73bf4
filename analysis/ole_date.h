// OleDate is a date as the database stores it: an OLE Automation DATE, the
// number of days since 30 December 1899 with the time of day as the
// fraction. Dates are read and carried, never computed with, so the type
// only holds and compares the stored value.
#ifndef ARREVANCE_ANALYSIS_OLE_DATE_H_
#define ARREVANCE_ANALYSIS_OLE_DATE_H_

#include <compare>

namespace arrevance {

struct OleDate {
  double days = 0.0;

  friend constexpr auto operator<=>(const OleDate&, const OleDate&) = default;
};

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_OLE_DATE_H_
