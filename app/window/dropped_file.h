// Whether a file dropped on the window is a database to open: an Access
// database by its name (.mdb, .accdb, in any letter case) or a Jet or ACE
// file by its first bytes, whatever its name. Only the signature is read
// here; the file itself is read by the reader, as every database is.
//
// Thread-safety: a free function with no state.
#ifndef ARREVANCE_APP_WINDOW_DROPPED_FILE_H_
#define ARREVANCE_APP_WINDOW_DROPPED_FILE_H_

#include <QString>

namespace arrevance {

[[nodiscard]] bool IsDatabaseToOpen(const QString& path);

// The status line's words for a dropped file that is not one.
[[nodiscard]] QString RefusedDropText(const QString& path);

}  // namespace arrevance

#endif  // ARREVANCE_APP_WINDOW_DROPPED_FILE_H_
