/*
 * Turns the data's notes into display lines, which NotesText joins under the heading.
 */
#include "app/notes_text.h"

#include "base/visible_text.h"

namespace arrevance {

std::vector<std::string> NoteLines(const DataNotes& notes) {
  std::vector<std::string> lines;
  // A note is one line, whatever its data hold.
  for (const DataNote& note : notes.notes) lines.push_back(VisibleText(note.text));
  // An incomplete search with no notes gets only the line below, never a claim that there is
  // nothing to note.
  if (lines.empty() && notes.complete) lines.emplace_back(kNoNotes);
  if (!notes.complete) lines.emplace_back(kNotesIncomplete);
  return lines;
}

std::string NotesText(const DataNotes& notes) {
  std::string text(kNotesHeading);
  text += '\n';
  for (const std::string& line : NoteLines(notes)) text += line + '\n';
  return text;
}

}  // namespace arrevance
