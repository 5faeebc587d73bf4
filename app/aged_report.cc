/*
 * Turns an AgeingReport into a table of cells, an aligned plain text and a CSV, and one tenancy's
 * ageing into a short passage. The table and the plain text share TableFrame for headings,
 * alignment and totals, and the two cell writers for their rows, so a column changed in TableFrame
 * must change in AddArrearsCells too. The CSV sets out its own columns. Cells are handed on as
 * views that may point at short-lived text, so the receiver has to copy them at once.
 */
#include "app/aged_report.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "app/report_csv.h"
#include "app/text_columns.h"
#include "platform/system.h"

namespace arrevance {

namespace {

// The text of a day, remembered for the next ask: the rows of a report
// mostly share their oldest unpaid days.
class DayTexts {
 public:
  // The reference stays good, but its text is replaced when another day is asked for.
  const std::string& Of(AgeingDay day) {
    if (!last_ || *last_ != day) {
      last_ = day;
      text_ = AgeingDayText(day);
    }
    return text_;
  }

 private:
  std::optional<AgeingDay> last_;
  std::string text_;
};

// The oldest unpaid day and the days in arrears as cells: empty for a
// tenancy with no oldest unpaid day.
std::string_view OldestText(const TenancyAgeing& ageing, DayTexts& days) {
  // The view points into days, so it must be used before the next ask.
  return ageing.oldest_unpaid_from ? std::string_view(days.Of(*ageing.oldest_unpaid_from)) : std::string_view();
}

// A tenancy without an oldest unpaid day gets an empty cell rather than a 0, which would read as a
// count of days.
std::string DaysText(const TenancyAgeing& ageing) {
  return ageing.oldest_unpaid_from ? std::to_string(ageing.days_in_arrears) : std::string();
}

// A row's cells as MakeAgedTable sets them out, handed to add one by one:
// the table keeps them as strings, the text end to end in one buffer.
template <typename Add>
void AddArrearsCells(const TenancyAgeing& ageing, bool names, char separator, DayTexts& days, Add&& add) {
  // The order must match the headings in TableFrame. The amounts are temporaries that end with
  // their statement, so add may not keep the view it is given.
  add(ageing.reference);
  if (names) add(ageing.tenant_name);
  add(ageing.calculated_owing.ToText(separator));
  add(OldestText(ageing, days));
  add(DaysText(ageing));
  for (const Money bucket : ageing.buckets) add(bucket.ToText(separator));
  add(ageing.not_yet_due.ToText(separator));
}

template <typename Add>
void AddCreditCells(const TenancyAgeing& ageing, bool names, char separator, Add&& add) {
  // Two cells, or three with names; the FlatRows that takes them must be made with the same number
  // of columns.
  add(ageing.reference);
  if (names) add(ageing.tenant_name);
  add(ageing.Credit().ToText(separator));
}

// The table without its rows: the headings, the alignment, the totals.
AgedTable TableFrame(const AgeingReport& report, char separator) {
  // With names and four buckets this makes ten columns: reference, tenant, owing, oldest unpaid,
  // days, the four buckets and not yet due.
  AgedTable table;
  const bool names = report.has_tenant_names;
  table.headings = {"Reference"};
  if (names) table.headings.emplace_back("Tenant");
  for (const char* heading : {"Owing", "Oldest unpaid", "Days"}) table.headings.emplace_back(heading);
  for (std::size_t b = 0; b < report.limits.bucket_count(); ++b) {
    table.headings.push_back(report.limits.BucketLabel(b));
  }
  table.headings.emplace_back("Not yet due");
  // Columns start right-aligned, as most hold figures, and the text columns are then switched. The
  // date follows Reference and Owing at index 2, or at 3 when Tenant comes between.
  table.right_aligned.assign(table.headings.size(), true);
  table.right_aligned[0] = false;
  if (names) table.right_aligned[1] = false;
  table.right_aligned[names ? 3 : 2] = false;  // the date

  // The empty cells stand for the tenant, the oldest unpaid day and the days, which have no total;
  // without them the later totals would slip under the wrong headings.
  table.totals.emplace_back("Total");
  if (names) table.totals.emplace_back();
  table.totals.push_back(report.totals.calculated_owing.ToText(separator));
  table.totals.emplace_back();
  table.totals.emplace_back();
  for (const Money bucket : report.totals.buckets) table.totals.push_back(bucket.ToText(separator));
  table.totals.push_back(report.totals.not_yet_due.ToText(separator));
  return table;
}

// Rows of cells kept end to end in one text (a report has thousands), each
// row columns wide, with the widest cell of each column.
class FlatRows {
 public:
  // REQUIRES: columns is not 0, as Add and row_count divide by it.
  explicit FlatRows(std::size_t columns) : widths_(columns, 0) {}

  void Add(std::string_view cell) {
    // The count of cells so far gives the column: with 7 columns and 9 cells held, the next goes
    // to column 2. A row given too few cells would therefore shift all rows after it.
    const std::size_t column = ends_.size() % widths_.size();
    widths_[column] = std::max(widths_[column], ShownWidth(cell));
    text_ += cell;
    ends_.push_back(text_.size());
  }
  void AddRow(const std::vector<std::string>& cells) {
    for (const std::string& cell : cells) Add(cell);
  }
  std::size_t row_count() const { return ends_.size() / widths_.size(); }
  std::string_view Cell(std::size_t row, std::size_t column) const {
    // A cell begins where the one before it ended. After "Ab", "" and "xyz", ends_ holds 2, 2 and
    // 5, so cell 1 is empty and cell 2 is the 3 bytes from 2. The view lasts until the next Add,
    // which may move text_.
    const std::size_t i = row * widths_.size() + column;
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }
  const std::vector<std::size_t>& widths() const { return widths_; }
  std::size_t WidthsTogether() const {
    std::size_t sum = 0;
    // The 2 is the gap between columns; counted for the last column too, it leaves a little to
    // spare.
    for (const std::size_t width : widths_) sum += width + 2;
    return sum;
  }

 private:
  std::string text_;
  std::vector<std::size_t> ends_;
  std::vector<std::size_t> widths_;
};

// Appends one line of row's cells to text, columns padded to widths (the
// last one not padded on the right), without trailing spaces.
void AppendAlignedLine(std::string& text, const FlatRows& rows, std::size_t row, const std::vector<std::size_t>& widths,
                       const std::vector<bool>& right) {
  // Trimming stops here, so a row of blank cells cannot eat into the indent or the line before it.
  const std::size_t start = text.size();
  const std::size_t columns = widths.size();
  for (std::size_t c = 0; c < columns; ++c) {
    if (c > 0) text += "  ";
    const std::string_view cell = rows.Cell(row, c);
    if (right[c] || c + 1 < columns) {
      AppendPadded(text, cell, widths[c], right[c]);
    } else {
      text += cell;
    }
  }
  while (text.size() > start && text.back() == ' ') text.pop_back();
  text += '\n';
}

}  // namespace

AgeingDay TodayOf(const Clock& clock) {
  // tm_year counts from 1900 and tm_mon from 0: 31 March 2024 arrives as 124, 2 and 31.
  const std::tm local = platform::LocalTime(clock.Now());
  const std::optional<AgeingDay> day = AgeingDayOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return day.value_or(AgeingDay{});
}

AgedTable MakeAgedTable(const AgeingReport& report, char separator) {
  AgedTable table = TableFrame(report, separator);
  const bool names = report.has_tenant_names;
  DayTexts days;
  for (const TenancyAgeing& ageing : report.arrears) {
    std::vector<std::string>& row = table.rows.emplace_back();
    AddArrearsCells(ageing, names, separator, days, [&](std::string_view cell) { row.emplace_back(cell); });
    // Notes are gathered from the arrears alone and keep the order of their rows.
    if (ageing.undated_unpaid) table.notes.push_back(UndatedNote(ageing, report.limits));
  }
  for (const TenancyAgeing& ageing : report.credits) {
    std::vector<std::string>& line = table.credits.emplace_back();
    AddCreditCells(ageing, names, separator, [&](std::string_view cell) { line.emplace_back(cell); });
  }
  return table;
}

std::string AgedReportText(const AgeingReport& report, char separator) {
  // The table's headings and totals as MakeAgedTable gives them; its rows
  // made here end to end, for a report of thousands of lines.
  AgedTable table = TableFrame(report, separator);
  const bool names = report.has_tenant_names;
  const std::size_t columns = table.headings.size();
  FlatRows rows(columns);
  // The headings go in as row 0 and the totals as the last row, so that they widen their columns
  // like any other cell.
  rows.AddRow(table.headings);
  DayTexts days;
  for (const TenancyAgeing& ageing : report.arrears) {
    AddArrearsCells(ageing, names, separator, days, [&](std::string_view cell) { rows.Add(cell); });
    if (ageing.undated_unpaid) table.notes.push_back(UndatedNote(ageing, report.limits));
  }
  rows.AddRow(table.totals);
  FlatRows credits(names ? 3 : 2);
  for (const TenancyAgeing& ageing : report.credits) {
    AddCreditCells(ageing, names, separator, [&](std::string_view cell) { credits.Add(cell); });
  }

  std::string text;
  // Room for the lines in one go: 1 more for the line end, or 3 for a credit's line end and its
  // indent of two. It is only an estimate, and the text still grows if cells take more bytes than
  // their width.
  text.reserve(rows.row_count() * (rows.WidthsTogether() + 1) + credits.row_count() * (credits.WidthsTogether() + 3));
  for (std::size_t r = 0; r < rows.row_count(); ++r) {
    AppendAlignedLine(text, rows, r, rows.widths(), table.right_aligned);
  }
  text += "\nIn credit:\n";
  // The amount is the last column with or without names, and the only one set to the right.
  std::vector<bool> credit_right(credits.widths().size(), false);
  credit_right.back() = true;
  for (std::size_t r = 0; r < credits.row_count(); ++r) {
    text += "  ";
    AppendAlignedLine(text, credits, r, credits.widths(), credit_right);
  }
  if (!table.notes.empty()) {
    text += "\n";
    for (const std::string& note : table.notes) text += note + "\n";
  }
  text += "\n" + AgeingSummaryLine(report, separator) + "\n";
  return text;
}

std::string AgedCsv(const AgeingReport& report) {
  // tenant_name has its column even when the report has no names, so the columns after it do not
  // move. Amounts use a point whatever separator the other texts use, since a comma would split
  // the field.
  std::string csv = "reference,tenant_name,calculated_owing,oldest_unpaid_from,days_in_arrears";
  for (std::size_t b = 0; b < report.limits.bucket_count(); ++b) csv += "," + report.limits.BucketColumn(b);
  csv += ",not_yet_due\r\n";
  DayTexts days;
  for (const TenancyAgeing& ageing : report.arrears) {
    csv += SpreadsheetTextField(ageing.reference) + "," + SpreadsheetTextField(ageing.tenant_name) + ",";
    csv += ageing.calculated_owing.ToText('.') + ",";
    csv += OldestText(ageing, days);
    csv += "," + DaysText(ageing);
    for (const Money bucket : ageing.buckets) csv += "," + bucket.ToText('.');
    csv += "," + ageing.not_yet_due.ToText('.') + "\r\n";
  }
  for (const TenancyAgeing& ageing : report.credits) {
    csv += SpreadsheetTextField(ageing.reference) + "," + SpreadsheetTextField(ageing.tenant_name) + ",";
    // A credit row gives calculated_owing itself, not Credit() as the table does, and leaves the
    // ageing fields empty. Its commas must add up to the heading's: with four buckets, 2 after the
    // texts, 2 here, 4 from the loop and 1 at the end make 9, for ten columns.
    csv += ageing.calculated_owing.ToText('.') + ",,";
    for (std::size_t b = 0; b < report.limits.bucket_count(); ++b) csv += ",";
    csv += ",\r\n";
  }
  return csv;
}

std::string TenancyAgeingText(const TenancyAgeing& ageing, const AgeingLimits& limits, AgeingDay as_of,
                              char separator) {
  std::string text = "Ageing as of " + AgeingDayText(as_of) + ":\n";
  // Credit and nothing owed are answered first, so the buckets are listed only for a tenancy in
  // arrears. limits must be those the ageing was made with, as its bucket count indexes
  // ageing.buckets.
  if (ageing.InCredit()) return text + "  In credit by " + ageing.Credit().ToText(separator) + ": nothing is owed.\n";
  if (!ageing.InArrears()) return text + "  Nothing is owed.\n";
  // This space and the one before the first label make the indent of two; later labels get a
  // single space after the semicolon.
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
