/*
 * Forwards both functions to the engine's case folding, so no second comparison rule exists here.
 */
#include "sql/text_comparison.h"

#include "sql/case_fold.h"

namespace arrevance {

std::string FoldLetterCase(std::string_view text) { return sql::FoldCase(text); }

bool EqualIgnoringLetterCase(std::string_view a, std::string_view b) { return sql::EqualIgnoringCase(a, b); }

}  // namespace arrevance
