// Clock tells the local date and time. Anything dated takes one, so tests
// can stand at a month's end without waiting for it.
#ifndef ARREVANCE_BASE_CLOCK_H_
#define ARREVANCE_BASE_CLOCK_H_

#include <ctime>

namespace arrevance {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::time_t Now() const = 0;
};

// The machine's clock.
class SystemClock : public Clock {
 public:
  std::time_t Now() const override { return std::time(nullptr); }
};

}  // namespace arrevance

#endif  // ARREVANCE_BASE_CLOCK_H_
