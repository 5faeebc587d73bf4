// fuzz-isolated-check FILE: reads every table of FILE the way the program
// does, through the reader process, and says how it ended. For fuzz
// findings inside libmdb: the program must answer each with its damaged-file
// error (or read the file), within its limits. Exits 0 when it did.
#include <iostream>
#include <vector>

#include "errors/engine_error.h"
#include "reader/isolated_jet_file.h"

int main(int argc, char** argv) {
  using namespace arrevance;
  if (argc != 2) {
    std::cerr << "usage: fuzz-isolated-check FILE\n";
    return 2;
  }
  jet::IsolationRecord record;
  try {
    const auto file = jet::OpenIsolated(argv[1], {}, &record);
    for (std::size_t t = 0; t < file->tables().size(); ++t) {
      std::vector<std::size_t> columns;
      for (std::size_t c = 0; c < file->tables()[t].columns.size(); ++c) {
        columns.push_back(c);
      }
      struct : jet::RowSink {
        void AddRow(std::span<const jet::Field>) override {}
        bool Restart() override { return true; }
      } sink;
      try {
        file->ReadRows(t, columns, sink);
      } catch (const EngineFailure& failure) {
        std::cout << "table " << t << ": " << failure.error().number << " (" << jet::ReaderFaultName(record.last_fault)
                  << ")\n";
        if (failure.error().number != 3049) return 1;
      }
    }
    std::cout << "read\n";
  } catch (const EngineFailure& failure) {
    std::cout << "open: " << failure.error().number << " (" << jet::ReaderFaultName(record.last_fault) << ")\n";
    const int n = failure.error().number;
    if (n != 3049 && n != 3343) return 1;
  }
  return 0;
}
