// Jet compares text without regard to letter case. Two texts are equal in
// that sense when their Unicode simple case foldings (CaseFolding.txt,
// statuses C and S, through ICU) are equal; text is ordered by the code
// points of the folded forms.
#ifndef ARREVANCE_DATA_SQL_CASE_FOLD_H_
#define ARREVANCE_DATA_SQL_CASE_FOLD_H_

#include <string>
#include <string_view>

namespace arrevance::sql {

// The simple case folding of UTF-8 text; malformed bytes become U+FFFD.
std::string FoldCase(std::string_view utf8);

// Whether a and b are equal ignoring letter case.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace arrevance::sql

#endif  // ARREVANCE_DATA_SQL_CASE_FOLD_H_
