/*
 * Works out the owing figures and text a variance report should hold, using integer
 * ten-thousandths throughout so nothing is rounded. AllocateReceipts spreads the receipt totals
 * over the periods, while StoredOwing sums the rows as they stand. VarianceLine puts two such
 * owings through AmountText, and ReportText takes the joined lines.
 */
#include "tools/property/expected_report.h"

#include <cassert>
#include <cstdlib>

namespace arrevance::property {
namespace {

// Overflow aborts at once, so a wrapped sum can't pass for an expected figure.
std::int64_t Add(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) std::abort();  // generated amounts stay far from the limits
  return r;
}
std::int64_t Sub(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_sub_overflow(a, b, &r)) std::abort();
  return r;
}

}  // namespace

Allocation AllocateReceipts(const std::vector<StoredPeriod>& periods, Currency rent_receipts, Currency extra_receipts) {
  // The leftovers go to index n - 1, which needs at least one period.
  assert(!periods.empty());
  const std::size_t n = periods.size();
  std::vector<std::int64_t> due(n), extra(n), paid(n, 0), extra_paid(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    due[i] = std::llabs(periods[i].rent_due.scaled);
    extra[i] = periods[i].extra_charges.scaled;
  }
  std::int64_t left = rent_receipts.scaled;
  for (std::size_t i = 0; i < n; ++i) {
    // Rent of 100 and 100 with receipts of 150 gives paid 100 and 50; later periods keep their
    // initial 0.
    if (left <= due[i]) {
      paid[i] = left;
      left = 0;
      break;
    }
    paid[i] = due[i];
    left = Sub(left, due[i]);
  }
  std::int64_t extra_left = extra_receipts.scaled;
  for (std::size_t i = 0; i < n; ++i) {
    if (extra[i] == 0) continue;
    if (extra_left <= extra[i]) {
      extra_paid[i] = extra_left;
      extra_left = 0;
      break;
    }
    extra_paid[i] = extra[i];
    extra_left = Sub(extra_left, extra[i]);
  }
  // Money left after the last period is still booked there, so an overpayment makes owing
  // negative: 250 received against 100 and 100 gives paid 100 and 150, owing -50.
  extra_paid[n - 1] = Add(extra_paid[n - 1], extra_left);
  paid[n - 1] = Add(paid[n - 1], left);
  Allocation a;
  std::int64_t owing = 0;
  for (std::size_t i = 0; i < n; ++i) {
    owing = Add(owing, Sub(Sub(Add(due[i], extra[i]), paid[i]), extra_paid[i]));
    a.paid.push_back(Currency{paid[i]});
    a.extra_charges_paid.push_back(Currency{extra_paid[i]});
  }
  a.owing = Currency{owing};
  return a;
}

// Unlike the allocation, this keeps the sign of rent_due, so a credit period lowers the total.
Currency StoredOwing(const std::vector<StoredPeriod>& periods) {
  std::int64_t owing = 0;
  for (const StoredPeriod& p : periods) {
    owing = Add(owing,
                Sub(Sub(Add(p.rent_due.scaled, p.extra_charges.scaled), p.paid.scaled), p.extra_charges_paid.scaled));
  }
  return Currency{owing};
}

std::string AmountText(Currency amount) {
  const bool negative = amount.scaled < 0;
  // Negating in unsigned arithmetic keeps even the lowest int64 value defined.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(amount.scaled) : static_cast<std::uint64_t>(amount.scaled);
  std::string text;
  if (negative) text.push_back('-');
  text.append(std::to_string(magnitude / 10000));
  if (const std::uint64_t fraction = magnitude % 10000; fraction != 0) {
    std::string digits = std::to_string(fraction);
    // Leading zeros are restored before trailing ones go: 500 becomes "0500", then "05", giving
    // 0.05. The nonzero fraction guarantees the trimming loop stops.
    digits.insert(0, 4 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text.push_back('.');
    text.append(digits);
  }
  return text;
}

std::string VarianceLine(const std::string& reference, Currency stored, Currency calculated) {
  return reference + " will change from " + AmountText(stored) + " owing to " + AmountText(calculated) + " owing.\r\n";
}

std::string ReportText(const std::string& lines) {
  return lines.empty() ? "No variances found in your database" : lines;
}

}  // namespace arrevance::property
