#include "reader/isolated_jet_file.h"

#include <optional>
#include <thread>
#include <vector>

#include "errors/engine_error.h"
#include "jet/jet_file.h"
#include "reader/reader_stream.h"

namespace arrevance::jet {
namespace {

// What tells one state of the file from another: its size and
// modification time.
using Stamp = platform::FileState;

// The errors a reader may end with; any other number is a broken stream.
bool IsReaderError(int number) {
  for (const EngineErrorCode code :
       {EngineErrorCode::kFileNotFound, EngineErrorCode::kInvalidPath, EngineErrorCode::kCannotOpenFile,
        EngineErrorCode::kUnrecognizedFormat, EngineErrorCode::kDamagedFile, EngineErrorCode::kUndecodableField,
        EngineErrorCode::kNotValidPassword, EngineErrorCode::kOutOfMemory}) {
    if (EngineErrorNumber(code) == number) return true;
  }
  return false;
}

// The errors a file in another state than the one read may explain.
bool IsFormatError(int number) {
  return number == EngineErrorNumber(EngineErrorCode::kUnrecognizedFormat) ||
         number == EngineErrorNumber(EngineErrorCode::kDamagedFile) ||
         number == EngineErrorNumber(EngineErrorCode::kUndecodableField);
}

// The reads of one file: its reader, kept from request to request, and the
// state of the file they must all see.
class Session {
 public:
  Session(std::string path, platform::ReadOnlyFile file, IsolationOptions options, IsolationRecord* record)
      : path_(std::move(path)),
        file_(std::move(file)),
        options_(std::move(options)),
        record_(record != nullptr ? *record : own_record_) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::string& path() const { return path_; }
  IsolationRecord& record() { return record_; }

  Stamp TakeStamp() const {
    const std::optional<platform::FileState> state = file_.State();
    if (!state) Damaged(ReaderFault::kNone);
    return *state;
  }

  [[noreturn]] void Damaged(ReaderFault fault, const std::string& diagnostics = {}) const {
    record_.last_fault = fault;
    record_.last_diagnostics = diagnostics;
    throw EngineFailure(EngineErrorCode::kDamagedFile, {path_});
  }

  [[noreturn]] void Changing() const { throw EngineFailure(EngineErrorCode::kDatabaseChanging, {path_}); }

  // How a request failed to get its answer, once the reader has stopped
  // answering it; does nothing for one answered with an error or end
  // message.
  void ThrowFault(const ReaderProcess& reader, bool ended) const {
    ReaderFault fault = reader.fault();
    if (fault == ReaderFault::kCannotStart) {
      record_.last_fault = fault;
      throw EngineFailure(EngineErrorCode::kUnexpected,
                          {"the database reader " + Program().string() + " could not be started"});
    }
    if (fault == ReaderFault::kNoResources) {
      record_.last_fault = fault;
      throw EngineFailure(EngineErrorCode::kOutOfMemory);
    }
    // A reader that stops without its last word: a clean exit means the
    // stream broke off, any other end that it died.
    if (fault == ReaderFault::kNone && !ended) {
      fault = reader.exit_status() == 0 ? ReaderFault::kBrokenStream : ReaderFault::kCrashed;
    }
    if (fault != ReaderFault::kNone) Damaged(fault, reader.diagnostics());
  }

  void ThrowReaderError(const DataError& error) const {
    if (!IsReaderError(error.number)) Damaged(ReaderFault::kBrokenStream);
    throw EngineFailure(error);
  }

  // Sends request to the reader, a fresh one when the last cannot take it
  // (it failed, or ended, or has served its share); the reader answering
  // it.
  ReaderProcess& Send(const stream::Request& request, int attempt, std::uint64_t file_bytes) {
    if (!reader_ || !reader_->ready() || reader_->requests() >= options_.limits.requests_per_reader) {
      reader_.reset();
      reader_ = std::make_unique<ReaderProcess>(Program(), path_, file_, file_bytes, options_.limits);
      ++record_.starts;
    }
    if (reader_->ready()) reader_->Send(request);
    if (options_.on_read_started) options_.on_read_started(attempt);
    return *reader_;
  }

  std::filesystem::path Program() const { return options_.program.empty() ? DefaultReaderProgram() : options_.program; }

  int attempts() const { return options_.attempts < 1 ? 1 : options_.attempts; }
  std::chrono::milliseconds retry_pause() const { return options_.retry_pause; }

  // The file the session reads, held open read-only for its whole life.
  const platform::ReadOnlyFile& file() const { return file_; }

  // The state the catalog was read in; every read must find it.
  const Stamp& identity() const { return identity_; }
  void set_identity(const Stamp& stamp) { identity_ = stamp; }

 private:
  std::string path_;
  platform::ReadOnlyFile file_;
  IsolationOptions options_;
  IsolationRecord own_record_;
  IsolationRecord& record_;
  std::unique_ptr<ReaderProcess> reader_;
  Stamp identity_;
};

class IsolatedJetFile final : public JetFile {
 public:
  IsolatedJetFile(std::vector<TableInfo> tables, std::unique_ptr<Session> session)
      : JetFile(session->path(), std::move(tables)), session_(std::move(session)) {}

  IsolatedJetFile(const IsolatedJetFile&) = delete;
  IsolatedJetFile& operator=(const IsolatedJetFile&) = delete;

  void ReadRows(std::size_t table, std::span<const std::size_t> columns, RowSink& sink) override;
  const platform::ReadOnlyFile* Handle() const override { return &session_->file(); }

 private:
  void ReadRowsOnce(std::size_t table, std::span<const std::size_t> columns, RowSink& sink);

  std::unique_ptr<Session> session_;
};

void IsolatedJetFile::ReadRows(std::size_t table, std::span<const std::size_t> columns, RowSink& sink) {
  ++session_->record().reads;
  try {
    ReadRowsOnce(table, columns, sink);
  } catch (const EngineFailure&) {
    // Whatever the reader made of a file in another state (a shorter one,
    // another database copied over it) is the change's doing.
    if (!(session_->TakeStamp() == session_->identity())) session_->Changing();
    throw;
  }
}

void IsolatedJetFile::ReadRowsOnce(std::size_t table, std::span<const std::size_t> columns, RowSink& sink) {
  Session& session = *session_;
  const TableInfo& info = tables()[table];
  // Only the state the catalog was read in will do.
  const auto check_state = [&] {
    if (!(session.TakeStamp() == session.identity())) session.Changing();
  };
  check_state();
  stream::Request request;
  request.verb = stream::Request::Verb::kRows;
  request.table = static_cast<std::uint32_t>(table);
  std::vector<ColumnKind> kinds;
  for (const std::size_t c : columns) {
    request.columns.push_back(static_cast<std::uint32_t>(c));
    kinds.push_back(info.columns[c].kind);
  }
  // A row takes at least its 2-byte offset and 2 bytes of the page: no file
  // holds more rows than this.
  const std::uint64_t max_rows = session.identity().size / 4;
  ReaderProcess& reader = session.Send(request, 1, session.identity().size);
  stream::RowDecoder decoder(kinds);
  bool have_table = false;
  bool ended = false;
  std::optional<DataError> error;
  std::uint64_t delivered = 0;
  while (std::optional<stream::MessageSplitter::Message> message = reader.Next()) {
    switch (message->kind) {
      case stream::Kind::kTable: {
        std::optional<TableInfo> now = stream::DecodeTable(message->body);
        if (!now || have_table) session.Damaged(ReaderFault::kBrokenStream);
        if (!stream::SameTable(*now, info)) {
          // Its columns are not the ones the statements were made for:
          // only opening the database again can help.
          check_state();
          session.Changing();
        }
        have_table = true;
        break;
      }
      case stream::Kind::kRows:
        if (!have_table || !decoder.Decode(message->body, sink, &delivered)) {
          session.Damaged(ReaderFault::kBrokenStream);
        }
        if (delivered > max_rows) {
          reader.Stop();
          session.Damaged(ReaderFault::kTooMuch);
        }
        check_state();
        break;
      case stream::Kind::kError:
        error = stream::DecodeError(message->body);
        if (!error) session.Damaged(ReaderFault::kBrokenStream);
        break;
      case stream::Kind::kEnd: {
        const std::optional<std::uint64_t> rows = stream::DecodeEnd(message->body);
        if (!rows || *rows != delivered || !have_table) session.Damaged(ReaderFault::kBrokenStream);
        ended = true;
        break;
      }
      case stream::Kind::kCatalog:
      case stream::Kind::kRequest: session.Damaged(ReaderFault::kBrokenStream);
    }
  }
  check_state();
  // The reader's own word on why it stopped counts, however it ended.
  if (error) session.ThrowReaderError(*error);
  session.ThrowFault(reader, ended);
}

// One try at the catalog: the tables, or nothing when the file changed
// during the try.
std::optional<std::vector<TableInfo>> TryCatalog(Session& session, const Stamp& before, int attempt) {
  stream::Request request;
  request.verb = stream::Request::Verb::kCatalog;
  ReaderProcess& reader = session.Send(request, attempt, before.size);
  std::vector<TableInfo> tables;
  bool have_catalog = false;
  bool ended = false;
  std::optional<DataError> error;
  while (std::optional<stream::MessageSplitter::Message> message = reader.Next()) {
    if (message->kind == stream::Kind::kCatalog && !have_catalog) {
      std::optional<std::vector<TableInfo>> got = stream::DecodeCatalog(message->body);
      if (!got) session.Damaged(ReaderFault::kBrokenStream);
      tables = std::move(*got);
      have_catalog = true;
    } else if (message->kind == stream::Kind::kError) {
      error = stream::DecodeError(message->body);
      if (!error) session.Damaged(ReaderFault::kBrokenStream);
    } else if (message->kind == stream::Kind::kEnd && have_catalog &&
               stream::DecodeEnd(message->body) == std::uint64_t{0}) {
      ended = true;
    } else {
      session.Damaged(ReaderFault::kBrokenStream);
    }
  }
  if (!(session.TakeStamp() == before)) return std::nullopt;
  if (error) session.ThrowReaderError(*error);
  session.ThrowFault(reader, ended);
  return tables;
}

}  // namespace

std::unique_ptr<JetFile> OpenIsolated(const std::string& path, const IsolationOptions& options,
                                      IsolationRecord* record) {
  auto session = std::make_unique<Session>(path, OpenReadOnly(path), options, record);
  ++session->record().reads;
  bool changed = false;  // the file was seen in another state during an earlier try
  for (int n = 1; n <= session->attempts(); ++n) {
    const Stamp before = session->TakeStamp();
    std::optional<std::vector<TableInfo>> tables;
    try {
      tables = TryCatalog(*session, before, n);
    } catch (const EngineFailure& failure) {
      // A failure while the file changed is the change's; so is a file
      // that no longer reads as a database once it has changed.
      const bool now_changed = !(session->TakeStamp() == before);
      if (!now_changed && !(changed && IsFormatError(failure.error().number))) throw;
      if (!now_changed) session->Changing();
    }
    if (tables) {
      session->set_identity(before);
      return std::make_unique<IsolatedJetFile>(std::move(*tables), std::move(session));
    }
    changed = true;
    if (n == session->attempts()) break;
    ++session->record().restarts;
    std::this_thread::sleep_for(session->retry_pause() * n);
  }
  session->Changing();
}

}  // namespace arrevance::jet
