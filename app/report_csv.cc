/*
 * Builds the variance report as CSV text, passing references through the formula guard and leaving
 * amounts unquoted.
 */
#include "app/report_csv.h"

#include "data/cli/csv.h"

namespace arrevance {

std::string SpreadsheetTextField(std::string_view text) {
  constexpr std::string_view kFormulaStarts = "=+-@\t\r";
  // The apostrophe goes inside the quotes, so =A1 is written as "'=A1".
  if (!text.empty() && kFormulaStarts.find(text.front()) != std::string_view::npos) {
    return CsvQuoted("'" + std::string(text));
  }
  return CsvQuoted(text);
}

std::string VarianceCsv(std::span<const TenancyCheck> checks) {
  std::string csv(kVarianceCsvHeader);
  csv += "\r\n";
  for (const TenancyCheck& check : checks) {
    // Tenancies that agree are skipped, so every line after the header is a variance.
    if (!check.Differs()) continue;
    csv += SpreadsheetTextField(check.reference);
    csv += ',';
    csv += check.stored.ToText('.');
    csv += ',';
    csv += check.calculated.ToText('.');
    csv += ',';
    csv += (check.calculated - check.stored).ToText('.');
    csv += "\r\n";
  }
  return csv;
}

}  // namespace arrevance
