#include "app/aged_report.h"

#include <algorithm>
#include <cstddef>

#include "app/report_csv.h"
#include "app/text_columns.h"
#include "platform/system.h"

namespace arrevance {

namespace {

std::string OldestText(const TenancyAgeing& ageing) {
  return ageing.oldest_unpaid_from ? AgeingDayText(*ageing.oldest_unpaid_from) : std::string();
}

std::string DaysText(const TenancyAgeing& ageing) {
  return ageing.oldest_unpaid_from ? std::to_string(ageing.days_in_arrears) : std::string();
}

// One line of cells, columns padded to widths (the last one not padded on
// the right).
std::string AlignedLine(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths,
                        const std::vector<bool>& right) {
  std::string line;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (c > 0) line += "  ";
    const bool last = c + 1 == cells.size();
    line += last && !right[c] ? cells[c] : Padded(cells[c], widths[c], right[c]);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

}  // namespace

AgeingDay TodayOf(const Clock& clock) {
  const std::tm local = platform::LocalTime(clock.Now());
  const std::optional<AgeingDay> day = AgeingDayOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return day.value_or(AgeingDay{});
}

AgedTable MakeAgedTable(const AgeingReport& report, char separator) {
  AgedTable table;
  const bool names = report.has_tenant_names;
  table.headings = {"Reference"};
  if (names) table.headings.emplace_back("Tenant");
  for (const char* heading : {"Owing", "Oldest unpaid", "Days"}) table.headings.emplace_back(heading);
  for (std::size_t b = 0; b < report.limits.bucket_count(); ++b) {
    table.headings.push_back(report.limits.BucketLabel(b));
  }
  table.headings.emplace_back("Not yet due");
  table.right_aligned.assign(table.headings.size(), true);
  table.right_aligned[0] = false;
  if (names) table.right_aligned[1] = false;
  table.right_aligned[names ? 3 : 2] = false;  // the date

  for (const TenancyAgeing& ageing : report.arrears) {
    std::vector<std::string>& row = table.rows.emplace_back();
    row.push_back(ageing.reference);
    if (names) row.push_back(ageing.tenant_name);
    row.push_back(ageing.calculated_owing.ToText(separator));
    row.push_back(OldestText(ageing));
    row.push_back(DaysText(ageing));
    for (const Money bucket : ageing.buckets) row.push_back(bucket.ToText(separator));
    row.push_back(ageing.not_yet_due.ToText(separator));
    if (ageing.undated_unpaid) table.notes.push_back(UndatedNote(ageing, report.limits));
  }
  table.totals.emplace_back("Total");
  if (names) table.totals.emplace_back();
  table.totals.push_back(report.totals.calculated_owing.ToText(separator));
  table.totals.emplace_back();
  table.totals.emplace_back();
  for (const Money bucket : report.totals.buckets) table.totals.push_back(bucket.ToText(separator));
  table.totals.push_back(report.totals.not_yet_due.ToText(separator));

  for (const TenancyAgeing& ageing : report.credits) {
    std::vector<std::string>& line = table.credits.emplace_back();
    line.push_back(ageing.reference);
    if (names) line.push_back(ageing.tenant_name);
    line.push_back(ageing.Credit().ToText(separator));
  }
  return table;
}

std::string AgedReportText(const AgeingReport& report, char separator) {
  const AgedTable table = MakeAgedTable(report, separator);
  std::vector<std::size_t> widths(table.headings.size(), 0);
  auto widen = [&](const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c) widths[c] = std::max(widths[c], ShownWidth(cells[c]));
  };
  widen(table.headings);
  for (const std::vector<std::string>& row : table.rows) widen(row);
  widen(table.totals);

  std::string text = AlignedLine(table.headings, widths, table.right_aligned);
  for (const std::vector<std::string>& row : table.rows) text += AlignedLine(row, widths, table.right_aligned);
  text += AlignedLine(table.totals, widths, table.right_aligned);

  text += "\nIn credit:\n";
  std::vector<std::size_t> credit_widths(report.has_tenant_names ? 3 : 2, 0);
  for (const std::vector<std::string>& line : table.credits) {
    for (std::size_t c = 0; c < line.size(); ++c) credit_widths[c] = std::max(credit_widths[c], ShownWidth(line[c]));
  }
  std::vector<bool> credit_right(credit_widths.size(), false);
  credit_right.back() = true;
  for (const std::vector<std::string>& line : table.credits) {
    text += "  " + AlignedLine(line, credit_widths, credit_right);
  }
  if (!table.notes.empty()) {
    text += "\n";
    for (const std::string& note : table.notes) text += note + "\n";
  }
  text += "\n" + AgeingSummaryLine(report, separator) + "\n";
  return text;
}

std::string AgedCsv(const AgeingReport& report) {
  std::string csv = "reference,tenant_name,calculated_owing,oldest_unpaid_from,days_in_arrears";
  for (std::size_t b = 0; b < report.limits.bucket_count(); ++b) csv += "," + report.limits.BucketColumn(b);
  csv += ",not_yet_due\r\n";
  for (const TenancyAgeing& ageing : report.arrears) {
    csv += SpreadsheetTextField(ageing.reference) + "," + SpreadsheetTextField(ageing.tenant_name) + ",";
    csv += ageing.calculated_owing.ToText('.') + "," + OldestText(ageing) + "," + DaysText(ageing);
    for (const Money bucket : ageing.buckets) csv += "," + bucket.ToText('.');
    csv += "," + ageing.not_yet_due.ToText('.') + "\r\n";
  }
  for (const TenancyAgeing& ageing : report.credits) {
    csv += SpreadsheetTextField(ageing.reference) + "," + SpreadsheetTextField(ageing.tenant_name) + ",";
    csv += ageing.calculated_owing.ToText('.') + ",,";
    for (std::size_t b = 0; b < report.limits.bucket_count(); ++b) csv += ",";
    csv += ",\r\n";
  }
  return csv;
}

std::string TenancyAgeingText(const TenancyAgeing& ageing, const AgeingLimits& limits, AgeingDay as_of,
                              char separator) {
  std::string text = "Ageing as of " + AgeingDayText(as_of) + ":\n";
  if (ageing.InCredit()) return text + "  In credit by " + ageing.Credit().ToText(separator) + ": nothing is owed.\n";
  if (!ageing.InArrears()) return text + "  Nothing is owed.\n";
  text += " ";
  for (std::size_t b = 0; b < limits.bucket_count(); ++b) {
    text += " " + limits.BucketLabel(b) + " days: " + ageing.buckets[b].ToText(separator) + ";";
  }
  text += " not yet due: " + ageing.not_yet_due.ToText(separator) + ".\n";
  if (ageing.oldest_unpaid_from) {
    text += "  Oldest unpaid period from " + AgeingDayText(*ageing.oldest_unpaid_from) + ", " +
            std::to_string(ageing.days_in_arrears) + " days.\n";
  }
  if (ageing.undated_unpaid) text += "  " + UndatedNote(ageing, limits) + "\n";
  return text;
}

}  // namespace arrevance
