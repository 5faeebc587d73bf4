// AnalysisContext holds the two texts a run of the variance check works
// with: the code of the revenue group whose receipts pay rent, and the codes
// of the revenue groups whose receipts pay extra charges, written as an SQL
// value list in parentheses. It belongs to whoever runs the check (the main
// window, the headless run) and lives as long as that owner; the variance
// check writes it at the start of every run and the tenancy schedule reads it.
#ifndef ARREVANCE_ANALYSIS_ANALYSIS_CONTEXT_H_
#define ARREVANCE_ANALYSIS_ANALYSIS_CONTEXT_H_

#include <string>

namespace arrevance {

struct AnalysisContext {
  // The rent revenue group, from the first row of options; initially empty.
  std::string RentGroup;
  // "('xcvdfgsdfs'" + ",'<code>'" per extra-charge group + ")", every code
  // passed through QuoteText. The placeholder keeps the list valid when
  // there are no groups.
  std::string PECGroups;
};

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_ANALYSIS_CONTEXT_H_
