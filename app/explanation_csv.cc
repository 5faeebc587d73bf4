/*
 * Writes a tenancy's explanation as CSV by building the table of display texts first, with '.' as
 * the separator, and then turning its cells into fields. Period rows and totals go through
 * AddLine, which changes the display marks for credit and Null into spreadsheet form; the receipts
 * follow in a loop of their own.
 */
#include "app/explanation_csv.h"

#include "app/explanation_table.h"
#include "app/report_csv.h"

namespace arrevance {

namespace {

void AddLine(const ExplanationRow& row, std::string& csv) {
  bool credit = false;
  for (std::size_t column = 0; column < kExplanationColumnCount; ++column) {
    std::string cell = row.cells[column];
    // The mark is three characters with its space: "120.50 CR" leaves 120.50 as a plain number
    // here and "CR" for the Credit field.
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
  csv += "\r\n";
  for (std::size_t c = 0; c < kReceiptColumnCount; ++c) {
    csv += (c > 0 ? "," : "") + SpreadsheetTextField(kReceiptHeadings[c]);
  }
  csv += "\r\n";
  for (const ReceiptRow& row : table.receipts) {
    for (std::size_t c = 0; c < kReceiptColumnCount; ++c) {
      if (c > 0) csv += ',';
      const std::string& cell = row.cells[c];
      if (c == kReceiptAmountColumn) {
        // A receipt without a revenue group, unlike one without an amount, keeps the text "Null".
        if (cell != kNullText) csv += cell;
      } else if (cell.empty()) {
        // No date or number: an empty field.
      } else {
        csv += SpreadsheetTextField(cell);
      }
    }
    csv += "\r\n";
  }
  return csv;
}

}  // namespace arrevance
