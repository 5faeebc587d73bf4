// The Jet file read in isolation: a JetFile whose catalog and rows come from
// the reader program (reader_process.h), so that whatever a damaged file
// does to the reader ends in a clear error here and never takes this
// program down. One reader serves the catalog and every table read of the
// file, each a request of its own; a reader that fails a request (crash,
// limit, broken stream) is ended, and the next request starts a fresh one.
//
// The file is read as it stood at one moment. Its identity (size and
// modification time: the Jet 4 header keeps no change counter) is taken
// when the catalog is read; the catalog read starts again, a few times,
// after a short pause, when the file changed during it, and fails with 3197
// when the file keeps changing. Every table read must find the file as the
// catalog found it, before, during and after: otherwise it fails with 3197,
// and so does a read that failed because the file was put in another
// state during the catalog's tries (a shorter or foreign file copied over
// it). Tables of two states of the file are never mixed.
//
// The file is opened once, read-only, and that descriptor is what every
// reader gets: a file put in its place by another program is not seen.
//
// Thread-safety: none; one thread reads a file at a time.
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
  // Tries of the catalog read before it fails because the file keeps
  // changing.
  int attempts = 3;
  // The pause before try n + 1 is n times this.
  std::chrono::milliseconds retry_pause{250};
  // Test seam: called with the try's number (from 1) once the request of a
  // read has been sent to the reader.
  std::function<void(int attempt)> on_read_started;
};

// What the reads of one file went through, for tests and diagnostics.
struct IsolationRecord {
  int reads = 0;     // reads asked for (the catalog's included)
  int restarts = 0;  // tries started again because the file changed
  int starts = 0;    // reader processes started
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
