// ProgramError is a failure that the program does not handle where it
// happens: a value that does not convert, an overflow of Money, a field read
// on a broken record set. It carries the number and description the user is
// shown before the program ends. Data-access failures that the database
// routines trap are DataError (data_error.h) instead. On its way out of the
// variance check it is given the reference of the tenancy being checked, so
// that the user is told which one it was.
#ifndef ARREVANCE_BASE_PROGRAM_ERROR_H_
#define ARREVANCE_BASE_PROGRAM_ERROR_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace arrevance {

class ProgramError : public std::runtime_error {
 public:
  ProgramError(std::int32_t number, const std::string& description)
      : std::runtime_error(description), number_(number) {}
  std::int32_t number() const { return number_; }
  std::string description() const { return what(); }

  // The tenancy being checked when it happened; empty when not known.
  const std::string& tenancy() const { return tenancy_; }
  void set_tenancy(std::string reference) { tenancy_ = std::move(reference); }

 private:
  std::int32_t number_;
  std::string tenancy_;
};

// 13 "Type mismatch": a value that cannot become the type asked for.
class ConversionError : public ProgramError {
 public:
  ConversionError() : ProgramError(13, "Type mismatch") {}
};

// 6 "Overflow": a result outside the range of its type.
class OverflowError : public ProgramError {
 public:
  OverflowError() : ProgramError(6, "Overflow") {}
};

}  // namespace arrevance

#endif  // ARREVANCE_BASE_PROGRAM_ERROR_H_
