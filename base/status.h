// Status is the outcome of an operation that either succeeds or fails with a
// reason a user can read ("No such file or directory", ...), for operations
// whose failure the caller shows rather than handles. It must be looked at:
// a failure dropped unread is a report silently not written.
//
// Thread-safety: a value; copies may be used on any thread.
#ifndef ARREVANCE_BASE_STATUS_H_
#define ARREVANCE_BASE_STATUS_H_

#include <cassert>
#include <string>
#include <utility>

namespace arrevance {

class [[nodiscard]] Status {
 public:
  static Status Ok() { return Status(); }
  // REQUIRES: reason is not empty.
  static Status Failed(std::string reason) {
    assert(!reason.empty());
    Status status;
    status.reason_ = std::move(reason);
    return status;
  }

  bool ok() const { return reason_.empty(); }
  // What kept the operation from succeeding.
  // REQUIRES: !ok().
  const std::string& reason() const {
    assert(!ok());
    return reason_;
  }

 private:
  Status() = default;
  std::string reason_;  // empty: succeeded
};

}  // namespace arrevance

#endif  // ARREVANCE_BASE_STATUS_H_
