// Text set out in columns for a terminal or a plain-text file: a text's
// width is a column per code point of its UTF-8 (what a terminal gives the
// letters of names and groups), and a cell is padded to its column's width
// with spaces, on the left for amounts (right-aligned) or on the right.
//
// Thread-safety: plain functions of their arguments.
#ifndef ARREVANCE_APP_TEXT_COLUMNS_H_
#define ARREVANCE_APP_TEXT_COLUMNS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace arrevance {

// The columns text takes: one per code point.
std::size_t ShownWidth(std::string_view text);

// text padded with spaces to width columns (never cut): before it when
// right, after it otherwise.
std::string Padded(std::string_view text, std::size_t width, bool right);
// Padded, appended to out.
void AppendPadded(std::string& out, std::string_view text, std::size_t width, bool right);

}  // namespace arrevance

#endif  // ARREVANCE_APP_TEXT_COLUMNS_H_
