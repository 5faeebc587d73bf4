/*
 * Reads the aged report's options into the CommandLine one at a time, then, once all arguments are
 * in, settles them against the command. Both steps answer with a line of text saying what is
 * wrong, or with nothing.
 */
#include "app/aged_options.h"

namespace arrevance {

std::optional<std::string> ParseAgeingOption(std::string_view option, const std::string_view* value,
                                             CommandLine& line) {
  if (option == "--as-of") {
    constexpr const char* kForm = "--as-of needs a date written YYYY-MM-DD, such as 2024-03-31";
    if (value == nullptr) return std::string(kForm);
    if (line.as_of.has_value()) return std::string("--as-of is given twice");
    line.as_of = ParseAgeingDay(*value);
    if (!line.as_of.has_value()) return std::string(kForm) + ", not " + std::string(*value);
    return std::nullopt;
  }
  constexpr const char* kForm =
      "--buckets needs 1 to 4 whole numbers of days in ascending order, parted by commas, such as 30,60,90";
  if (value == nullptr) return std::string(kForm);
  // limits_given, not limits, records that the option was seen, and it is set only after the value
  // has parsed.
  if (line.limits_given) return std::string("--buckets is given twice");
  const std::optional<AgeingLimits> limits = AgeingLimits::Parse(*value);
  if (!limits.has_value()) return std::string(kForm) + ", not " + std::string(*value);
  line.limits = *limits;
  line.limits_given = true;
  return std::nullopt;
}

std::optional<std::string> SettleAgedCommand(CommandLine& line) {
  if (line.aged) {
    if (line.command == Command::kExplain) {
      return std::string("--aged goes with --check, not --explain (which ends with the tenancy's ageing)");
    }
    // Only kWindow changes: --aged --csv becomes kAged and passes the next test, while --check
    // --aged --csv stays kCheck and is refused there.
    if (line.command == Command::kWindow) line.command = Command::kAged;
    if (line.command == Command::kCheck && line.csv) {
      return std::string("--check --aged writes both reports for reading; --aged --csv writes the aged report alone");
    }
    return std::nullopt;
  }
  // Reached only without --aged, where --explain alone has an ageing to apply these options to.
  if ((line.as_of.has_value() || line.limits_given) && line.command != Command::kExplain) {
    return std::string("--as-of and --buckets go with --aged or --explain");
  }
  return std::nullopt;
}

}  // namespace arrevance
