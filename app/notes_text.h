// The summary line and the notes on the data as the terminal and the
// window's notes list show them: the heading "Notes on the data:", then one
// line per note (a note about a tenancy begins with its reference), or
// "Nothing to note." when there are none, and a line saying so when some
// notes could not be found.
#ifndef ARREVANCE_APP_NOTES_TEXT_H_
#define ARREVANCE_APP_NOTES_TEXT_H_

#include <string>
#include <vector>

#include "analysis/data_notes.h"

namespace arrevance {

// The lines under the heading.
std::vector<std::string> NoteLines(const DataNotes& notes);

// The heading and the lines, each ending in "\n".
std::string NotesText(const DataNotes& notes);

}  // namespace arrevance

#endif  // ARREVANCE_APP_NOTES_TEXT_H_
