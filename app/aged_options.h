// The command line's options of the aged report: --aged, --as-of DATE and
// --buckets LIMITS, read into a CommandLine (command_line.h) and checked
// against the command they go with.
#ifndef ARREVANCE_APP_AGED_OPTIONS_H_
#define ARREVANCE_APP_AGED_OPTIONS_H_

#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.h"

namespace arrevance {

// Reads option ("--as-of" or "--buckets") with its value (null when the
// command line ends after the option) into line; what is wrong with them,
// one line naming the option, or nothing.
[[nodiscard]] std::optional<std::string> ParseAgeingOption(std::string_view option, const std::string_view* value,
                                                           CommandLine& line);

// Once every argument is read: --aged alone becomes kAged, --check --aged
// stays kCheck with aged; what does not go together, or nothing.
[[nodiscard]] std::optional<std::string> SettleAgedCommand(CommandLine& line);

}  // namespace arrevance

#endif  // ARREVANCE_APP_AGED_OPTIONS_H_
