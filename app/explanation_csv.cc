#include "app/explanation_csv.h"

#include "app/explanation_table.h"
#include "app/report_csv.h"

namespace arrevance {

namespace {

void AddLine(const ExplanationRow& row, std::string& csv) {
  bool credit = false;
  for (std::size_t column = 0; column < kExplanationColumnCount; ++column) {
    std::string cell = row.cells[column];
    if (column == kRentDueColumn && cell.ends_with(kCreditMark)) {
      cell.resize(cell.size() - kCreditMark.size());
      credit = true;
    }
    if (IsAmountColumn(column)) {
      if (cell != kNullText) csv += cell;
    } else {
      csv += SpreadsheetTextField(cell);
    }
    csv += ',';
  }
  csv += credit ? "\"CR\"" : "";
  csv += ',';
  csv += row.marked ? "\"*\"" : "";
  csv += "\r\n";
}

}  // namespace

std::string ExplanationCsv(const TenancyExplanation& explanation) {
  const ExplanationTable table = MakeExplanationTable(explanation, '.');
  std::string csv;
  for (const std::string_view heading : kExplanationHeadings) csv += SpreadsheetTextField(heading) + ",";
  csv += "\"Credit\",\"Differs\"\r\n";
  for (const ExplanationRow& row : table.periods) AddLine(row, csv);
  AddLine(table.totals, csv);
  return csv;
}

}  // namespace arrevance
