// The libFuzzer entry point of one target; ARREVANCE_FUZZ_ENTRY names its
// entry function (fuzz_entry.h).
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return arrevance::fuzz::ARREVANCE_FUZZ_ENTRY(data, size);
}
