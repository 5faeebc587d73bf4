// What a display of the check's progress says (progress.h): the table being
// read, then the tenancies checked of all. The window's bar and the
// terminal's line say the same words; each writes numbers and the
// percentage of a table read in its own way.
#ifndef ARREVANCE_APP_PROGRESS_TEXT_H_
#define ARREVANCE_APP_PROGRESS_TEXT_H_

#include <cstdint>
#include <functional>
#include <string>

#include "analysis/progress.h"

namespace arrevance {

// number writes a count; percent is the text put for how much of a table
// has been read ("42%", or the bar's own "%p%").
std::string ProgressText(const CheckProgress& progress, const std::function<std::string(std::uint64_t)>& number,
                         const std::string& percent);

// The share of its table read, 0 to 100, for a reading phase: a table that
// claims fewer rows than have been read counts as nearly done, not past it.
int PercentRead(const CheckProgress& progress);

// n with the thousands separator of the C library's numeric locale.
std::string LocaleNumber(std::uint64_t n);

}  // namespace arrevance

#endif  // ARREVANCE_APP_PROGRESS_TEXT_H_
