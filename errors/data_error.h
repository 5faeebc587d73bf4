// DataError is the failure a database routine has just trapped: its number
// (0 means no error), the component that raised it and its description.
#ifndef ARREVANCE_ERRORS_DATA_ERROR_H_
#define ARREVANCE_ERRORS_DATA_ERROR_H_

#include <cstdint>
#include <string>

namespace arrevance {

// The source of every failure raised by the database engine.
inline constexpr const char* kEngineSource = "Microsoft JET Database Engine";

struct DataError {
  std::int32_t number = 0;
  std::string source;
  std::string description;
};

}  // namespace arrevance

#endif  // ARREVANCE_ERRORS_DATA_ERROR_H_
