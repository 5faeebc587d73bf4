// The reader program built for the tests (confined-jet-reader): the real
// reader, with what these variables ask done right after it has confined
// itself:
//
//   CONFINED_READER_CALL       a call to make (confined_reader_calls.h)
//   CONFINED_READER_FAIL_READ  "N:error" or "N:short": the Nth page read
//                              fails as on EIO, or comes back short
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "jet/page_file.h"
#include "reader/reader_hooks.h"
#include "tests/reader/confined_reader_calls.h"

namespace arrevance::jet {
namespace {

void PlanFailedRead(std::string_view plan) {
  const std::size_t colon = plan.find(':');
  std::uint64_t nth = 0;
  const auto [end, ec] = std::from_chars(plan.data(), plan.data() + colon, nth);
  if (colon == std::string_view::npos || ec != std::errc() || end != plan.data() + colon) {
    std::_Exit(test_support::kCallBadRequest);
  }
  const std::string_view how = plan.substr(colon + 1);
  if (how != "error" && how != "short") std::_Exit(test_support::kCallBadRequest);
  FailPageRead(nth, how == "error" ? PageReadFault::kError : PageReadFault::kShort);
}

}  // namespace

void AfterReaderConfined() {
  if (const char* call = std::getenv("CONFINED_READER_CALL")) test_support::MakeCall(call);
  if (const char* plan = std::getenv("CONFINED_READER_FAIL_READ")) PlanFailedRead(plan);
}

}  // namespace arrevance::jet
