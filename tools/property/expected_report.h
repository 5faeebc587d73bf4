// What the variance check must report for a database the generators wrote,
// worked out independently of the program: a small first-in-first-out
// allocation of a tenancy's receipt totals to its rent periods, the owing
// the period rows record, and the report lines the two make. Amounts are
// jetwriter::Currency (ten-thousandths), the form they are written in.
#ifndef ARREVANCE_TOOLS_PROPERTY_EXPECTED_REPORT_H_
#define ARREVANCE_TOOLS_PROPERTY_EXPECTED_REPORT_H_

#include <string>
#include <vector>

#include "tools/jetwriter/jet_types.h"

namespace arrevance::property {

using jetwriter::Currency;

// One rent-period row's figures as stored (rent_due may be negative: a
// credit period).
struct StoredPeriod {
  Currency rent_due;
  Currency extra_charges;
  Currency paid;
  Currency extra_charges_paid;
};

// The paid figures the allocation gives each period, oldest first, and the
// owing left. Receipts of the rent group pay rent; those of the other
// extra-charge groups pay extra charges (the rent group itself pays none).
// A negative rent due counts as its magnitude. REQUIRES: at least one period.
struct Allocation {
  std::vector<Currency> paid;
  std::vector<Currency> extra_charges_paid;
  Currency owing;
};
Allocation AllocateReceipts(const std::vector<StoredPeriod>& periods_oldest_first, Currency rent_receipts,
                            Currency extra_receipts);

// The sum over the rows of rent_due + extra_charges - paid - extra_charges_paid.
Currency StoredOwing(const std::vector<StoredPeriod>& periods);

// An amount as the report writes it: minus, whole part, and a "." with one
// to four digits when there is a fraction (120, 95.5, -0.0001).
std::string AmountText(Currency amount);

// "REF will change from X owing to Y owing." and CR LF.
std::string VarianceLine(const std::string& reference, Currency stored, Currency calculated);

// The whole report of the given lines: the lines, or the no-variance
// sentence when there are none.
std::string ReportText(const std::string& lines);

}  // namespace arrevance::property

#endif  // ARREVANCE_TOOLS_PROPERTY_EXPECTED_REPORT_H_
