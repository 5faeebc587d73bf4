// The Jet file read in isolation: a JetFile whose catalog and rows come from
// the reader program (reader_process.h), run afresh for each read, so that
// whatever a damaged file does to the reader ends in a clear error here and
// never takes this program down.
//
// Each read sees the file as it stood at one moment. The file's size and
// modification time are taken before the read, after each batch of rows and
// after the read; when they differ the read is void and starts again (the
// sink is told to forget its rows), a few times, after a short pause. A
// file that keeps changing fails with 3197. Columns of one table read at
// different times must come from the same state of the file: when the file
// changed between two reads of a table, the second fails with 3197 too.
//
// The file is opened once, read-only, and that descriptor is what every
// reader gets: a file put in its place by another program is not seen.
#ifndef ARREVANCE_READER_ISOLATED_JET_FILE_H_
#define ARREVANCE_READER_ISOLATED_JET_FILE_H_

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "jet/jet_file.h"
#include "reader/reader_process.h"

namespace arrevance::jet {

struct IsolationOptions {
  // The reader program; empty for DefaultReaderProgram().
  std::filesystem::path program;
  ReaderLimits limits;
  // Tries of one read before it fails because the file keeps changing.
  int attempts = 3;
  // The pause before try n + 1 is n times this.
  std::chrono::milliseconds retry_pause{250};
  // Test seam: called with the try's number (from 1) once the reader of a
  // read has been started.
  std::function<void(int attempt)> on_read_started;
};

// What the reads of one file went through, for tests and diagnostics.
struct IsolationRecord {
  int reads = 0;     // reads asked for (the catalog's included)
  int restarts = 0;  // tries started again because the file changed
  ReaderFault last_fault = ReaderFault::kNone;
  std::string last_diagnostics;  // the reader's standard error on its last fault
};

// Opens path read-only and reads its catalog through the reader. Throws
// EngineFailure: the errors of JetFile::Open, 3049 when the reader fails
// (crash, limit, broken stream), 3197 when the file keeps changing, 3000
// when the reader program cannot be started, 3035 when no process can be.
// record, when given, must outlive the file.
std::unique_ptr<JetFile> OpenIsolated(const std::string& path, const IsolationOptions& options = {},
                                      IsolationRecord* record = nullptr);

}  // namespace arrevance::jet

#endif  // ARREVANCE_READER_ISOLATED_JET_FILE_H_
