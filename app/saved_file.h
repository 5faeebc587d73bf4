// A file saved whole or not at all: the bytes go to a temporary file beside
// the one named (QSaveFile), which takes its name only once every byte has
// been written; a file that was there keeps its contents until then, and a
// failure part-way leaves it as it was and nothing else behind.
//
// Every byte written is checked, a short write too: QSaveFile by itself
// takes a write the system cut short (a full disk, a limit on file sizes)
// for a complete one, and would give the file its name unfinished.
#ifndef ARREVANCE_APP_SAVED_FILE_H_
#define ARREVANCE_APP_SAVED_FILE_H_

#include <QByteArray>
#include <QString>
#include <string>

#include "base/status.h"

namespace arrevance {

// Saves bytes as the file at path, or where the links at path lead. A
// report replaces only a regular file: never a folder, device, FIFO or
// socket, nor the file standard output or error is written to. Ok when it
// is saved, or what kept it from being saved ("it is not a regular
// file...", "No such file or directory", ...).
// Why a report may not be saved at path (SaveWholeFile's refusals), or
// nothing; for saying so before the report is made.
std::optional<std::string> RefusedTarget(const QString& path);

Status SaveWholeFile(const QString& path, const QByteArray& bytes);

// Whether path names the same existing file as database_path (through links
// too): a report is never saved over the database it came from. False when
// database_path is empty or either file does not exist.
bool IsTheDatabase(const QString& path, const QString& database_path);

}  // namespace arrevance

#endif  // ARREVANCE_APP_SAVED_FILE_H_
