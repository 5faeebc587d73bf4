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

// One read: a reader run through to its end message.
class Reading {
 public:
  Reading(const std::string& path, const platform::ReadOnlyFile& file, const IsolationOptions& options,
          IsolationRecord& record)
      : path_(path), file_(file), options_(options), record_(record) {}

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

  // How a run failed to give its answer, once the reader has ended; does
  // nothing for a run that ended with its error or end message.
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

  std::filesystem::path Program() const { return options_.program.empty() ? DefaultReaderProgram() : options_.program; }

  // Runs attempt(reader, before) until it answers true (done) or the file
  // has changed during too many tries. attempt answers false when the file
  // changed during its try; restart is then asked to forget what the try
  // gave, and may refuse.
  template <typename Attempt, typename Restart>
  void Run(const std::vector<std::string>& arguments, Attempt&& attempt, Restart&& restart) {
    ++record_.reads;
    const int attempts = options_.attempts < 1 ? 1 : options_.attempts;
    for (int n = 1; n <= attempts; ++n) {
      const Stamp before = TakeStamp();
      {
        ReaderProcess reader(Program(), arguments, file_, before.size, options_.limits);
        if (options_.on_read_started) options_.on_read_started(n);
        if (attempt(reader, before)) return;
      }
      if (n == attempts || !restart()) break;
      ++record_.restarts;
      std::this_thread::sleep_for(options_.retry_pause * n);
    }
    Changing();
  }

  const std::string& path() const { return path_; }

 private:
  const std::string& path_;
  const platform::ReadOnlyFile& file_;
  const IsolationOptions& options_;
  IsolationRecord& record_;
};

class IsolatedJetFile final : public JetFile {
 public:
  IsolatedJetFile(std::string path, std::vector<TableInfo> tables, platform::ReadOnlyFile file,
                  IsolationOptions options, IsolationRecord* record)
      : JetFile(std::move(path), std::move(tables)),
        file_(std::move(file)),
        options_(std::move(options)),
        record_(record != nullptr ? record : &own_record_),
        table_stamps_(this->tables().size()) {}

  IsolatedJetFile(const IsolatedJetFile&) = delete;
  IsolatedJetFile& operator=(const IsolatedJetFile&) = delete;

  void ReadRows(std::size_t table, std::span<const std::size_t> columns, RowSink& sink) override;
  const platform::ReadOnlyFile* Handle() const override { return &file_; }

 private:
  platform::ReadOnlyFile file_;
  IsolationOptions options_;
  IsolationRecord own_record_;
  IsolationRecord* record_;
  // The state of the file the table's earlier reads saw.
  std::vector<std::optional<Stamp>> table_stamps_;
};

void IsolatedJetFile::ReadRows(std::size_t table, std::span<const std::size_t> columns, RowSink& sink) {
  const TableInfo& info = tables()[table];
  Reading reading(path(), file_, options_, *record_);
  if (table_stamps_[table] && !(*table_stamps_[table] == reading.TakeStamp())) {
    reading.Changing();
  }
  std::vector<std::string> arguments{path(), "rows", std::to_string(table)};
  std::vector<ColumnKind> kinds;
  for (const std::size_t c : columns) {
    const ColumnInfo& column = info.columns[c];
    arguments.push_back(std::to_string(c));
    kinds.push_back(column.kind);
  }
  std::uint64_t delivered = 0;
  reading.Run(
      arguments,
      [&](ReaderProcess& reader, const Stamp& before) {
        // A row takes at least its 2-byte offset and 2 bytes of the page:
        // no file holds more rows than this.
        const std::uint64_t max_rows = before.size / 4;
        stream::RowDecoder decoder(kinds);
        bool have_table = false;
        bool ended = false;
        std::optional<DataError> error;
        delivered = 0;
        while (std::optional<stream::MessageSplitter::Message> message = reader.Next()) {
          if (ended || error) reading.Damaged(ReaderFault::kBrokenStream);
          switch (message->kind) {
            case stream::Kind::kTable: {
              std::optional<TableInfo> now = stream::DecodeTable(message->body);
              if (!now || have_table) reading.Damaged(ReaderFault::kBrokenStream);
              if (!stream::SameTable(*now, info)) {
                // Its columns are not the ones the statements were made
                // for: only opening the database again can help.
                if (!(reading.TakeStamp() == before)) return false;
                reading.Changing();
              }
              have_table = true;
              break;
            }
            case stream::Kind::kRows:
              if (!have_table || !decoder.Decode(message->body, sink, &delivered)) {
                reading.Damaged(ReaderFault::kBrokenStream);
              }
              if (delivered > max_rows) {
                reader.Stop();
                reading.Damaged(ReaderFault::kTooMuch);
              }
              if (!(reading.TakeStamp() == before)) return false;
              break;
            case stream::Kind::kError:
              error = stream::DecodeError(message->body);
              if (!error) reading.Damaged(ReaderFault::kBrokenStream);
              break;
            case stream::Kind::kEnd: {
              const std::optional<std::uint64_t> rows = stream::DecodeEnd(message->body);
              if (!rows || *rows != delivered || !have_table) {
                reading.Damaged(ReaderFault::kBrokenStream);
              }
              ended = true;
              break;
            }
            case stream::Kind::kCatalog: reading.Damaged(ReaderFault::kBrokenStream);
          }
        }
        // A file that changed explains any failure: try again.
        if (!(reading.TakeStamp() == before)) return false;
        // The reader's own word on why it stopped counts, however it ended.
        if (error) reading.ThrowReaderError(*error);
        reading.ThrowFault(reader, ended);
        if (ended && reader.exit_status() != 0) reading.Damaged(ReaderFault::kCrashed);
        return true;
      },
      [&] { return sink.Restart(); });
  table_stamps_[table] = reading.TakeStamp();
}

}  // namespace

std::unique_ptr<JetFile> OpenIsolated(const std::string& path, const IsolationOptions& options,
                                      IsolationRecord* record) {
  IsolationRecord own_record;
  IsolationRecord& used_record = record != nullptr ? *record : own_record;
  platform::ReadOnlyFile file = OpenReadOnly(path);
  {
    Reading reading(path, file, options, used_record);
    std::vector<TableInfo> tables;
    reading.Run(
        {path, "catalog"},
        [&](ReaderProcess& reader, const Stamp& before) {
          bool have_catalog = false;
          bool ended = false;
          std::optional<DataError> error;
          while (std::optional<stream::MessageSplitter::Message> message = reader.Next()) {
            if (ended || error) reading.Damaged(ReaderFault::kBrokenStream);
            if (message->kind == stream::Kind::kCatalog && !have_catalog) {
              std::optional<std::vector<TableInfo>> got = stream::DecodeCatalog(message->body);
              if (!got) reading.Damaged(ReaderFault::kBrokenStream);
              tables = std::move(*got);
              have_catalog = true;
            } else if (message->kind == stream::Kind::kError) {
              error = stream::DecodeError(message->body);
              if (!error) reading.Damaged(ReaderFault::kBrokenStream);
            } else if (message->kind == stream::Kind::kEnd && have_catalog &&
                       stream::DecodeEnd(message->body) == std::uint64_t{0}) {
              ended = true;
            } else {
              reading.Damaged(ReaderFault::kBrokenStream);
            }
          }
          if (!(reading.TakeStamp() == before)) return false;
          if (error) reading.ThrowReaderError(*error);
          reading.ThrowFault(reader, ended);
          if (reader.exit_status() != 0) reading.Damaged(ReaderFault::kCrashed);
          return true;
        },
        [] { return true; });
    return std::make_unique<IsolatedJetFile>(path, std::move(tables), std::move(file), options, record);
  }
}

}  // namespace arrevance::jet
