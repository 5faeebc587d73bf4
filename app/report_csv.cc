#include "app/report_csv.h"

#include "data/cli/csv.h"

namespace arrevance {

std::string VarianceCsv(std::span<const TenancyCheck> checks) {
  std::string csv(kVarianceCsvHeader);
  csv += "\r\n";
  for (const TenancyCheck& check : checks) {
    if (!check.Differs()) continue;
    csv += CsvQuoted(check.reference);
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
