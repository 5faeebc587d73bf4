// Jet compares text without regard to letter case. Two texts are equal in
// that sense when their Unicode simple case foldings (CaseFolding.txt,
// statuses C and S) are equal; text is ordered by the code points of the
// folded forms. The folding is our own table (case_fold_table.h, made by
// tools/casefold from Unicode's data), the same on every platform.
#ifndef ARREVANCE_SQL_CASE_FOLD_H_
#define ARREVANCE_SQL_CASE_FOLD_H_

#include <string>
#include <string_view>

namespace arrevance::sql {

// The simple case folding of UTF-8 text. Malformed bytes become U+FFFD, one
// for each maximal run that could have begun a well-formed sequence (as
// Unicode recommends: "\xE2\x82" is one, "\xC0\x80" two).
std::string FoldCase(std::string_view utf8);

// Whether a and b are equal ignoring letter case.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// The simple case folding of one code point; one that does not fold (a
// surrogate, or any value beyond U+10FFFF, among them) is itself.
char32_t FoldCodePoint(char32_t code_point);

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_CASE_FOLD_H_
