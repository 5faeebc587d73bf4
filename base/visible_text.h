// Text from outside the program (the database's data, paths, the system's
// messages) made safe to show: every character that would act instead of
// being seen is written as a visible escape, so that what the program
// prints or shows can never be forged by the data inside it. One report
// line is always one variance, a terminal's colours and cursor are never
// moved, and no text runs right-to-left where it was not written so.
//
// Escaped: the C0 controls (U+0000-U+001F) and DEL as "\n", "\r", "\t" or
// "\x1b"; the C1 controls (U+0080-U+009F), the line and paragraph separators
// and the bidirectional controls (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069) as "\u0085", "\u202e"; a byte that is not part of valid
// UTF-8 as "\xff". Everything else, backslashes included, stays as it is.
#ifndef ARREVANCE_BASE_VISIBLE_TEXT_H_
#define ARREVANCE_BASE_VISIBLE_TEXT_H_

#include <string>
#include <string_view>

namespace arrevance {

enum class LineBreaks {
  kEscaped,  // every line break escaped: one piece of data, one line
  kKept,     // "\n" and "\r\n" kept: a whole message of several lines
};

// utf8 with every such character escaped. Thread-safe.
std::string VisibleText(std::string_view utf8, LineBreaks breaks = LineBreaks::kEscaped);

}  // namespace arrevance

#endif  // ARREVANCE_BASE_VISIBLE_TEXT_H_
