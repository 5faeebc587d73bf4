// The fuzz targets' entry functions: each takes any bytes and must neither
// crash, hang, leak nor trip a sanitizer, whatever they are. libFuzzer calls
// them through libfuzzer_main.cc; the regression test replays the inputs of
// regressions/<target>/ through the same functions.
//
//   jet_reader     the bytes as a Jet file, every table's rows read through
//                  the file reader on libmdb, in this process
//   sql            the bytes as a statement, run by the engine on a small
//                  property database written with the Jet writer
//   settings       the bytes as a registry file, parsed
//   reader_stream  the bytes as what a reader process sends back
#ifndef ARREVANCE_TESTS_FUZZ_FUZZ_ENTRY_H_
#define ARREVANCE_TESTS_FUZZ_FUZZ_ENTRY_H_

#include <cstddef>
#include <cstdint>

namespace arrevance::fuzz {

// Where the targets leave a figure computed from what they read, so that
// the reading is not optimized away.
inline volatile std::uint64_t g_kept = 0;

int FuzzJetReader(const std::uint8_t* data, std::size_t size);
int FuzzSql(const std::uint8_t* data, std::size_t size);
int FuzzSettings(const std::uint8_t* data, std::size_t size);
int FuzzReaderStream(const std::uint8_t* data, std::size_t size);

}  // namespace arrevance::fuzz

#endif  // ARREVANCE_TESTS_FUZZ_FUZZ_ENTRY_H_
