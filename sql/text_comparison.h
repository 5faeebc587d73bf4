// Text as the database compares it: without regard to letter case, by the
// engine's own rule (sql/case_fold.h), so that what compares text
// outside a statement agrees with the engine's "=" and "in" over the same
// texts.
#ifndef ARREVANCE_SQL_TEXT_COMPARISON_H_
#define ARREVANCE_SQL_TEXT_COMPARISON_H_

#include <string>
#include <string_view>

namespace arrevance {

// The form of UTF-8 text in which two texts that the database takes for
// equal are equal.
std::string FoldLetterCase(std::string_view text);

// Whether the database takes a and b for equal.
bool EqualIgnoringLetterCase(std::string_view a, std::string_view b);

}  // namespace arrevance

#endif  // ARREVANCE_SQL_TEXT_COMPARISON_H_
