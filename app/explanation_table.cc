/*
 * Turns a worked-out explanation into texts and lays these out for a terminal.
 * MakeExplanationTable sends the amounts through one AmountText, so that a table has one decimal
 * separator, and gathers facts, period rows, totals, receipts and notes. ExplanationText works on
 * those finished texts alone: it measures the widths of a block first and pads its lines
 * afterwards. Which figures differ is taken from the explanation, not decided here. The failure
 * sentences serve the tenancies for which there is no explanation to lay out.
 */
#include "app/explanation_table.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <optional>

#include "app/text_columns.h"
#include "base/ole_date.h"
#include "base/visible_text.h"

namespace arrevance {

namespace {

// Carries the separator, so that the row builders need not know it. An optional amount without a
// value becomes the text "Null", which the CSV later looks for to leave the field empty.
class AmountText {
 public:
  explicit AmountText(char separator) : separator_(separator) {}

  std::string operator()(Money amount) const { return amount.ToText(separator_); }
  std::string operator()(const std::optional<Money>& amount) const {
    return amount.has_value() ? amount->ToText(separator_) : std::string(kNullText);
  }

 private:
  char separator_;
};

// Sums of the table's amount columns.
struct ColumnTotals {
  Money rent_due, extra_charges, paid, extra_charges_paid, recorded_paid, recorded_extra_charges_paid;

  // A sum that leaves the range of Money throws OverflowError, and then there is no table at all
  // rather than one with a wrong total.
  void Add(const PeriodExplanation& period) {
    rent_due += period.calculated.rent_due;
    extra_charges += period.calculated.extra_charges;
    paid += period.calculated.paid;
    extra_charges_paid += period.calculated.extra_charges_paid;
    // A Null counts as zero here: recorded 10.00, Null and 5.00 total 15.00, and a column of
    // nothing but Nulls still totals to a figure.
    recorded_paid += period.recorded.paid.value_or(Money::Zero());
    recorded_extra_charges_paid += period.recorded.extra_charges_paid.value_or(Money::Zero());
  }
};

// Cells are addressed by column, so the enum's order decides where a figure stands, not the order
// of these lines. Flags are set on the three recorded columns alone; the calculated ones keep
// false.
ExplanationRow PeriodRow(const PeriodExplanation& period, const AmountText& amount) {
  ExplanationRow row;
  const RentPeriod& calculated = period.calculated;
  row.cells[kFromColumn] = ExplanationDate(calculated.period_from);
  row.cells[kToColumn] = ExplanationDate(calculated.period_to);
  row.cells[kRentDueColumn] = amount(calculated.rent_due);
  // The credit is kept in the cell's text and not as a flag: ExplanationText and the CSV find it
  // again by the cell's ending, so nothing may be appended after the mark.
  if (calculated.credit) row.cells[kRentDueColumn] += kCreditMark;
  row.cells[kExtraChargesColumn] = amount(calculated.extra_charges);
  row.cells[kPaidColumn] = amount(calculated.paid);
  row.cells[kExtraChargesPaidColumn] = amount(calculated.extra_charges_paid);
  row.cells[kBalanceColumn] = amount(calculated.balance);
  row.cells[kRecordedPaidColumn] = amount(period.recorded.paid);
  row.cells[kRecordedExtraChargesPaidColumn] = amount(period.recorded.extra_charges_paid);
  row.cells[kRecordedOwingColumn] = amount(period.recorded.owing);
  row.differs[kRecordedPaidColumn] = period.paid_differs;
  row.differs[kRecordedExtraChargesPaidColumn] = period.extra_charges_paid_differs;
  row.differs[kRecordedOwingColumn] = period.owing_differs;
  row.marked = period.Differs();
  return row;
}

// The To cell stays empty, and the rent due total bears no credit mark even when some of the
// periods do; a credit period enters the sum with the amount the calculation charges.
ExplanationRow TotalsRow(const TenancyExplanation& explanation, const AmountText& amount) {
  ColumnTotals totals;
  for (const PeriodExplanation& period : explanation.periods) totals.Add(period);
  ExplanationRow row;
  row.cells[kFromColumn] = "Total";
  row.cells[kRentDueColumn] = amount(totals.rent_due);
  row.cells[kExtraChargesColumn] = amount(totals.extra_charges);
  row.cells[kPaidColumn] = amount(totals.paid);
  row.cells[kExtraChargesPaidColumn] = amount(totals.extra_charges_paid);
  // The balances add up to the calculated owing, the rows' owing to the
  // recorded owing (a row with a Null adds nothing to it).
  row.cells[kBalanceColumn] = amount(explanation.calculated_owing);
  row.cells[kRecordedPaidColumn] = amount(totals.recorded_paid);
  row.cells[kRecordedExtraChargesPaidColumn] = amount(totals.recorded_extra_charges_paid);
  row.cells[kRecordedOwingColumn] = amount(explanation.recorded_owing);
  // Owing is the one total that is compared, so the totals line is marked for the tenancy's owing
  // alone, even if single periods above it are marked for a paid figure.
  row.differs[kRecordedOwingColumn] = explanation.Differs();
  row.marked = explanation.Differs();
  return row;
}

// Both parts are named as soon as one of them is not zero: a surplus of 25.00 on rent alone reads
// "rent 25.00, extra charges 0.00, added to the last period".
std::string LeftOver(const TenancyExplanation& explanation, const AmountText& amount) {
  const AllocationSurplus& surplus = explanation.receipts.surplus;
  if (surplus.rent == Money::Zero() && surplus.extra_charges == Money::Zero()) return "nothing";
  std::string text = "rent " + amount(surplus.rent) + ", extra charges " + amount(surplus.extra_charges);
  text += explanation.periods.empty() ? "; there is no period to add it to" : ", added to the last period";
  return text;
}

// What the receipts add up to by use.
struct ReceiptTotals {
  Money rent, extra_charges, not_counted;
  // Counted apart from the sum, since a receipt with a Null or zero amount adds nothing to it but
  // must still be reported: one such receipt gives "0.00 (1 receipt)", not "none".
  std::size_t not_counted_count = 0;
};

// Each receipt goes into the one sum its use names. Both the NotCounted fact and the receipts'
// totals line are made from this function, so they agree.
ReceiptTotals SumReceipts(const TenancyExplanation& explanation) {
  ReceiptTotals totals;
  for (const ExplainedReceipt& receipt : explanation.receipt_rows) {
    const Money amount = receipt.amount.value_or(Money::Zero());
    switch (receipt.use) {
      case ReceiptUse::kRent: totals.rent += amount; break;
      case ReceiptUse::kExtraCharges: totals.extra_charges += amount; break;
      case ReceiptUse::kNotCounted:
        totals.not_counted += amount;
        ++totals.not_counted_count;
        break;
    }
  }
  return totals;
}

// A missing date becomes an empty text, while a missing group or amount becomes "Null"; the CSV
// relies on this difference when it decides which fields to leave empty.
ReceiptRow MakeReceiptRow(const ExplainedReceipt& receipt, const AmountText& amount) {
  ReceiptRow row;
  row.cells[kReceiptDateColumn] = receipt.date ? ExplanationDate(*receipt.date) : std::string();
  row.cells[kReceiptNumberColumn] = receipt.number;
  row.cells[kReceiptGroupColumn] = receipt.group.value_or(std::string(kNullText));
  row.cells[kReceiptAmountColumn] = amount(receipt.amount);
  switch (receipt.use) {
    case ReceiptUse::kRent: row.cells[kReceiptUseColumn] = "rent"; break;
    case ReceiptUse::kExtraCharges: row.cells[kReceiptUseColumn] = "extra charges"; break;
    case ReceiptUse::kNotCounted: row.cells[kReceiptUseColumn] = "not counted: " + receipt.why_not_counted; break;
  }
  row.counted = receipt.use != ReceiptUse::kNotCounted;
  return row;
}

// The order of the pushes is the order in which ExplanationText prints the facts.
std::vector<ExplanationFact> Facts(const TenancyExplanation& explanation, const AmountText& amount) {
  const ScheduleReceipts& receipts = explanation.receipts;
  std::vector<ExplanationFact> facts;
  facts.push_back(
      {"Tenancy", "Tenancy",
       explanation.closed ? explanation.reference + " (closed: not part of the check)" : explanation.reference});
  facts.push_back({"RecordedOwing", "Recorded owing", amount(explanation.recorded_owing)});
  facts.push_back({"CalculatedOwing", "Calculated owing", amount(explanation.calculated_owing)});
  // Calculated less recorded: 150.00 calculated against 120.00 recorded gives 30.00, so a positive
  // difference means that the calculation finds more owing than the rows record.
  facts.push_back({"Difference", "Difference", amount(explanation.calculated_owing - explanation.recorded_owing)});
  facts.push_back({"RentGroup", "Rent group", explanation.rent_group.empty() ? "(none)" : explanation.rent_group});
  facts.push_back({"RentReceipts", "Rent receipts", amount(receipts.rent_receipts)});
  facts.push_back({"ExtraReceipts", "Extra-charge receipts",
                   receipts.rent_group_pays_extras ? std::string("none apart: the rent group pays extra charges")
                                                   : amount(receipts.extra_receipts)});
  const ReceiptTotals totals = SumReceipts(explanation);
  facts.push_back({"NotCounted", "Receipts not counted",
                   totals.not_counted_count == 0
                       ? std::string("none")
                       : amount(totals.not_counted) + " (" + std::to_string(totals.not_counted_count) +
                             (totals.not_counted_count == 1 ? " receipt)" : " receipts)")});
  facts.push_back({"LeftOver", "Left over", LeftOver(explanation, amount)});
  return facts;
}

// A note is added only where the explanation calls for it, so the list may be empty;
// ExplanationText then leaves out the blank line before it as well.
std::vector<std::string> Notes(const TenancyExplanation& explanation) {
  std::vector<std::string> notes;
  if (explanation.receipts.rent_group_pays_extras) {
    notes.push_back(
        "The rent group also pays extra charges: what the rent receipts leave over pays them, oldest first.");
  }
  // False for a tenancy without periods, so such a tenancy gets none of the notes on marks.
  const auto any = [&](auto test) { return std::any_of(explanation.periods.begin(), explanation.periods.end(), test); };
  if (any([](const PeriodExplanation& p) { return p.calculated.credit; })) {
    // Without the mark's leading space, which only parts it from the amount in a cell.
    notes.push_back(std::string(kCreditMark.substr(1)) +
                    ": the row records the rent due as negative; the calculation charges its amount.");
  }
  // One missing figure of the three is enough for the note, as each of them would show as "Null"
  // in the table.
  if (any([](const PeriodExplanation& p) {
        return !p.recorded.paid || !p.recorded.extra_charges_paid || !p.recorded.owing;
      })) {
    notes.push_back(std::string(kNullText) +
                    ": the row holds no figure; the row then adds nothing to the recorded owing.");
  }
  if (any([](const PeriodExplanation& p) { return p.Differs(); })) {
    notes.push_back("*: the row records other paid or owing figures than the calculation gives.");
  }
  return notes;
}

}  // namespace

// The reference is repeated to the user only where the outcome concerns that one tenancy; the
// unread tables are named instead. With asserts off, kExplained gives an empty text.
std::string ExplainFailureText(ExplainOutcome outcome, std::string_view reference) {
  switch (outcome) {
    case ExplainOutcome::kNoSuchTenancy: return "No open tenancy has the reference '" + VisibleText(reference) + "'.";
    case ExplainOutcome::kTenanciesNotRead: return ExplainUnreadTableText(CheckTable::kTenancy);
    case ExplainOutcome::kRentPeriodsNotRead: return ExplainUnreadTableText(CheckTable::kRentPeriods);
    case ExplainOutcome::kReceiptsNotRead: return ExplainUnreadTableText(CheckTable::kRevenues);
    case ExplainOutcome::kRowsNotMatched:
      return "The rent periods of '" + VisibleText(reference) +
             "' did not read the same twice (the database may be in use and changing); try again.";
    case ExplainOutcome::kExplained: break;
  }
  assert(false && "an explained tenancy has no failure");
  return {};
}

// Also called directly by the run without a window, when loading fails before there is any outcome
// to put into words.
std::string ExplainUnreadTableText(CheckTable table) {
  return "The tenancy could not be explained: the table '" + std::string(TableName(table)) + "' could not be read.";
}

std::string ExplanationDate(OleDate date) {
  std::string text = FormatOleDate(date.days);
  constexpr std::string_view kMidnight = " 00:00:00";
  // Drops the nine characters of a midnight time with their leading space; a text that ends in "
  // 14:30:00" stays whole.
  if (text.ends_with(kMidnight)) text.resize(text.size() - kMidnight.size());
  return text;
}

ExplanationTable MakeExplanationTable(const TenancyExplanation& explanation, char decimal_separator) {
  // A digit would merge with the amount: with '5', 12.34 would read 12534. The cast is needed
  // because std::isdigit is undefined for a negative char.
  assert(!std::isdigit(static_cast<unsigned char>(decimal_separator)));
  const AmountText amount(decimal_separator);
  ExplanationTable table;
  table.facts = Facts(explanation, amount);
  table.periods.reserve(explanation.periods.size());
  for (const PeriodExplanation& period : explanation.periods) table.periods.push_back(PeriodRow(period, amount));
  table.totals = TotalsRow(explanation, amount);
  table.receipts.reserve(explanation.receipt_rows.size());
  for (const ExplainedReceipt& receipt : explanation.receipt_rows) {
    table.receipts.push_back(MakeReceiptRow(receipt, amount));
  }
  // All three sums are written out, zeros too, unlike the NotCounted fact, which says "none".
  const ReceiptTotals totals = SumReceipts(explanation);
  table.receipt_totals = "Counted as rent: " + amount(totals.rent) +
                         "; as extra charges: " + amount(totals.extra_charges) +
                         "; not counted: " + amount(totals.not_counted) + ".";
  table.notes = Notes(explanation);
  return table;
}

std::string ExplanationText(const ExplanationTable& table) {
  std::string text;
  std::size_t label_width = 0;
  // The one more is for the colon added below. The longest label, "Extra-charge receipts", has 21
  // characters, so the column is 22 wide and, after two spaces, the values start in line.
  for (const ExplanationFact& fact : table.facts) label_width = std::max(label_width, ShownWidth(fact.label) + 1);
  for (const ExplanationFact& fact : table.facts) {
    text += Padded(fact.label + ":", label_width, false) + "  " + VisibleText(fact.value) + "\n";
  }

  // With a credit in the table, the other rent due figures leave room for
  // its mark, so that the digits stay in line.
  const bool any_credit = std::any_of(table.periods.begin(), table.periods.end(), [](const ExplanationRow& row) {
    return row.cells[kRentDueColumn].ends_with(kCreditMark);
  });
  // Measuring and printing both go through this, so that the widths fit what is printed. Beside
  // "95.00 CR", a plain "120.00" gets three blanks and its digits end where the other's do.
  auto cell = [&](const auto& cells, std::size_t c) {
    std::string shown(cells[c]);
    if (c == kRentDueColumn && any_credit && !shown.ends_with(kCreditMark))
      shown += std::string(kCreditMark.size(), ' ');
    return shown;
  };
  std::array<std::size_t, kExplanationColumnCount> widths{};
  auto widen = [&](const auto& cells) {
    for (std::size_t c = 0; c < kExplanationColumnCount; ++c)
      widths[c] = std::max(widths[c], ShownWidth(cell(cells, c)));
  };
  for (const ExplanationRow& row : table.periods) widen(row.cells);
  // A sum can be wider than each of the figures above it.
  widen(table.totals.cells);
  // Headings take no credit room.
  for (std::size_t c = 0; c < kExplanationColumnCount; ++c)
    widths[c] = std::max(widths[c], kExplanationHeadings[c].size());

  // A heading is taken as it stands: the credit room would make "Rent due" 11 characters long,
  // which its column may not have, and push the later headings out of line.
  auto line = [&](const auto& cells, bool marked, bool heading) {
    std::string out = marked ? "* " : "  ";
    for (std::size_t c = 0; c < kExplanationColumnCount; ++c) {
      if (c > 0) out += "  ";
      out += Padded(heading ? std::string(cells[c]) : cell(cells, c), widths[c], IsAmountColumn(c));
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + "\n";
  };
  text += "\n";
  text += line(kExplanationHeadings, false, true);
  for (const ExplanationRow& row : table.periods) text += line(row.cells, row.marked, false);
  text += line(table.totals.cells, table.totals.marked, false);

  text += "\nReceipts:";
  // Without receipts the line reads "Receipts: none", and no headings are printed; the totals line
  // below still follows, with its zeros.
  if (table.receipts.empty()) {
    text += " none\n";
  } else {
    text += "\n";
    std::array<std::size_t, kReceiptColumnCount> receipt_widths{};
    for (std::size_t c = 0; c < kReceiptColumnCount; ++c) receipt_widths[c] = kReceiptHeadings[c].size();
    for (const ReceiptRow& row : table.receipts) {
      for (std::size_t c = 0; c < kReceiptColumnCount; ++c) {
        receipt_widths[c] = std::max(receipt_widths[c], ShownWidth(row.cells[c]));
      }
    }
    // The use column is padded to its longest text, so shorter lines would end in blanks; these
    // are cut off, as in the period table.
    auto receipt_line = [&](const auto& cells) {
      std::string out = "  ";
      for (std::size_t c = 0; c < kReceiptColumnCount; ++c) {
        if (c > 0) out += "  ";
        out += Padded(std::string(cells[c]), receipt_widths[c], c == kReceiptAmountColumn);
      }
      while (!out.empty() && out.back() == ' ') out.pop_back();
      return out + "\n";
    };
    text += receipt_line(kReceiptHeadings);
    for (const ReceiptRow& row : table.receipts) text += receipt_line(row.cells);
  }
  text += table.receipt_totals + "\n";

  if (!table.notes.empty()) text += "\n";
  for (const std::string& note : table.notes) text += note + "\n";
  return text;
}

}  // namespace arrevance
