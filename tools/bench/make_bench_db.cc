// make-bench-db: writes a large property database for benchmarks, streaming
// tenancy by tenancy, deterministic from a seed, and optionally the exact
// report the variance check must give for it.
//
//   make-bench-db --out FILE.mdb [--expected REPORT.txt] [--seed N]
//                 [--open N] [--closed N] [--periods N] [--receipts N]
//                 [--extra-share PERCENT] [--wrong N] [--credits N]
//
// --periods is monthly rent periods per tenancy (ending December 2024),
// --receipts the receipts per period (rent paid in instalments; where the
// tenancy has extra charges one of them pays those), --extra-share the
// percentage of tenancies with extra charges, --wrong the open tenancies
// whose recorded paid figures are spoilt and --credits the open tenancies
// given a credit period (negative rent due). Both kinds show in the report.
// Prints what it wrote and how fast.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>

#include "tools/jetwriter/jet_writer.h"
#include "tools/property/expected_report.h"
#include "tools/property/property_schema.h"

namespace arrevance::property {
namespace {

using namespace jetwriter;

struct Options {
  std::string out, expected;
  std::uint64_t seed = 1;
  std::int64_t open = 30000, closed = 2000, periods = 60, receipts = 10, extra_share = 30, wrong = 5, credits = 2;
};

constexpr const char* kUsage =
    "usage: make-bench-db --out FILE.mdb [--expected REPORT.txt] [--seed N] [--open N] [--closed N]\n"
    "                     [--periods N] [--receipts N] [--extra-share PERCENT] [--wrong N] [--credits N]\n";

// Accepts both "--open 40" and "--open=40". Returns nothing on the first bad argument, after which
// Main prints the usage and exits with 2. When an option is repeated, the last value holds.
std::optional<Options> ParseArgs(int argc, char** argv) {
  Options o;
  // Each count option maps to the field it fills, so a new one needs only a field and an entry
  // here. The pointers refer to the local o and are used only within this function.
  const std::map<std::string, std::int64_t*> numbers = {
      {"--open", &o.open},         {"--closed", &o.closed},           {"--periods", &o.periods},
      {"--receipts", &o.receipts}, {"--extra-share", &o.extra_share}, {"--wrong", &o.wrong},
      {"--credits", &o.credits}};
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i], value;
    // Only the first equals sign splits, so a file name given this way may contain others.
    if (const auto eq = flag.find('='); eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag.resize(eq);
    } else if (i + 1 < argc) {
      // The next argument is taken as the value even when it looks like an option itself.
      value = argv[++i];
    } else {
      std::cerr << "make-bench-db: " << flag << " needs a value\n";
      return std::nullopt;
    }
    if (flag == "--out") {
      o.out = value;
      continue;
    }
    if (flag == "--expected") {
      o.expected = value;
      continue;
    }
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The end check refuses trailing text such as "12x". An empty value or one too large for 64
    // bits sets ec, and negative numbers are refused separately.
    if (ec != std::errc() || end != value.data() + value.size() || n < 0) {
      std::cerr << "make-bench-db: " << flag << " takes a whole number, not '" << value << "'\n";
      return std::nullopt;
    }
    if (flag == "--seed") {
      o.seed = static_cast<std::uint64_t>(n);
      continue;
    }
    const auto it = numbers.find(flag);
    if (it == numbers.end()) {
      std::cerr << "make-bench-db: unknown option " << flag << "\n";
      return std::nullopt;
    }
    *it->second = n;
  }
  if (o.out.empty()) return std::nullopt;
  // The last condition also lets PickOpen finish: it draws until it has enough distinct open
  // tenancies, and would loop forever if there were too few.
  if (o.periods < 1 || o.receipts < 1 || o.extra_share > 100 || o.wrong + o.credits > o.open) {
    std::cerr << "make-bench-db: need --periods and --receipts of at least 1, --extra-share up to 100 and no more "
                 "--wrong plus --credits than --open\n";
    return std::nullopt;
  }
  return o;
}

// std::mt19937_64's sequence is fixed by the standard; the draws are made here.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : engine_(seed) {}
  // Gives 0 to n - 1 as a remainder, so n must be above zero. The standard library's distributions
  // may give different numbers from one implementation to another, which would make the file
  // depend on the build.
  std::int64_t Below(std::int64_t n) { return static_cast<std::int64_t>(engine_() % static_cast<std::uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

 private:
  std::mt19937_64 engine_;
};

// The month runs from 1 to 12. The leap rule gives February 29 days in 2024 and 2000 but 28 in
// 1900.
int DaysIn(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) ? 29 : kDays[m - 1];
}

// Distinct open tenancy numbers, as many as asked.
std::set<std::int64_t> PickOpen(Draw& draw, std::int64_t count, std::int64_t total,
                                const std::function<bool(std::int64_t)>& closed, const std::set<std::int64_t>& taken) {
  // Draws that hit a closed, taken or already picked tenancy are thrown away, so the number of
  // draws used varies. A count of zero draws nothing, which also keeps Below from seeing a total
  // of zero.
  std::set<std::int64_t> picked;
  while (static_cast<std::int64_t>(picked.size()) < count) {
    const std::int64_t i = draw.Below(total);
    if (!closed(i) && !taken.count(i)) picked.insert(i);
  }
  return picked;
}

// The group is a plain pointer, so it must point at text that outlives the receipt; the string
// literals used below do.
struct Receipt {
  const char* group;
  Currency amount;
  DateTime date;
};

}  // namespace

// Builds one tenancy at a time: its periods and receipts, the allocation of the receipts, any
// spoiling, its report line, and then its rows. Only the report text and the picked numbers grow
// with the database. Exits with 2 for bad arguments and 1 when a file cannot be written.
int Main(int argc, char** argv) {
  const auto parsed = ParseArgs(argc, argv);
  if (!parsed) {
    std::cerr << kUsage;
    return 2;
  }
  const Options& o = *parsed;
  // This only warns; the database is still written.
  if (o.open > 32766 || o.periods > 32766) {
    std::cerr << "make-bench-db: note: the variance check handles at most 32,766 open tenancies and 32,766 "
                 "periods a tenancy\n";
  }
  const auto started = std::chrono::steady_clock::now();
  const std::int64_t total = o.open + o.closed;
  // Spreads the closed tenancies evenly and yields exactly o.closed of them, since the quotient
  // rises from 0 to o.closed over the whole range. With 3 open and 1 closed, only i = 3 is closed:
  // 4 * 1 / 4 is 1 while 3 * 1 / 4 is 0.
  auto closed = [&](std::int64_t i) { return (i + 1) * o.closed / total > i * o.closed / total; };
  // All random choices come from this one sequence, so adding, removing or reordering a draw
  // anywhere changes everything after it for the same seed.
  Draw draw(o.seed);
  const std::set<std::int64_t> wrong = PickOpen(draw, o.wrong, total, closed, {});
  // Passing wrong as the taken set keeps the two kinds apart, so each picked tenancy has one
  // reason to show in the report.
  const std::set<std::int64_t> credits = PickOpen(draw, o.credits, total, closed, wrong);

  std::string report;
  std::int64_t period_rows = 0, receipt_rows = 0;
  try {
    JetWriter w(o.out);
    const auto options = w.AddTable("options", OptionsColumns());
    const auto glcodes = w.AddTable("glcodes", GlcodesColumns());
    const auto tenancy = w.AddTable("tenancy", TenancyColumns());
    const auto periods = w.AddTable("rent_periods", RentPeriodsColumns());
    const auto revenues = w.AddTable("revenues", RevenuesColumns());
    w.AppendRow(options, {"RENT", "Benchmark Estates", nullptr, *DateTime::FromCivil(2024, 4, 6), nullptr});
    w.AppendRow(glcodes, {"RENT", "Rent", false, "4000"});
    w.AppendRow(glcodes, {"SERV", "Service charge", true, "4010"});
    w.AppendRow(glcodes, {"INS", "Insurance", true, "4020"});

    // Counting months as one number makes year ends plain arithmetic. With 14 periods it starts at
    // 24299 - 13 = 24286, which is year 2023, remainder 10: November 2023.
    const int first_month = 2024 * 12 + 11 - static_cast<int>(o.periods - 1);  // months since year 0
    // These vectors are shared by all tenancies and cleared for each, which reuses their memory.
    std::vector<StoredPeriod> figures;
    std::vector<DateTime> from, to;
    std::vector<Receipt> receipts;
    std::int64_t receipt_no = 1;
    for (std::int64_t i = 0; i < total; ++i) {
      char code[32];
      std::snprintf(code, sizeof code, "T%06lld", static_cast<long long>(i + 1));
      const std::string reference = code;
      const bool is_closed = closed(i);
      // Amounts are worked out in pence and multiplied by 100 for Currency's four decimals. Rent
      // runs from 500.00 to 1,495.00 in steps of 5.00.
      const Currency rent{(50000 + 500 * draw.Below(200)) * 100};
      // Chance draws for every tenancy, but the amount, 10.00 to 59.99, is drawn only when there
      // are extra charges.
      const Currency extra{draw.Chance(static_cast<int>(o.extra_share)) ? (1000 + draw.Below(5000)) * 100 : 0};
      const int habit = static_cast<int>(draw.Below(10));  // 0: short payer, 1: overpayer, else on time
      figures.clear();
      from.clear();
      to.clear();
      receipts.clear();
      Currency rent_receipts, extra_receipts;
      for (std::int64_t k = 0; k < o.periods; ++k) {
        const int month = first_month + static_cast<int>(k);
        const int y = month / 12, m = month % 12 + 1, days = DaysIn(y, m);
        from.push_back(*DateTime::FromCivil(y, m, 1));
        to.push_back(*DateTime::FromCivil(y, m, days));
        StoredPeriod p{rent, extra, {}, {}};
        // The middle period gets minus a quarter of the rent: -125.00 for a rent of 500.00. With a
        // single period, that one is the credit.
        if (credits.count(i) && k == o.periods / 2) p.rent_due = Currency{-rent.scaled / 4};
        figures.push_back(p);
        // One receipt is set aside for the extra charges when there are some. With only one
        // receipt a period it goes to rent, and the extra charges stay unpaid.
        const std::int64_t rent_parts = extra.scaled != 0 && o.receipts > 1 ? o.receipts - 1 : o.receipts;
        std::int64_t paid_this_month = rent.scaled;
        // The habit is tested first, so only short payers use up a draw here, and only overpayers
        // on the next line.
        if (habit == 0 && draw.Chance(20)) paid_this_month -= rent.scaled / 5;
        if (habit == 1 && draw.Chance(5)) paid_this_month += rent.scaled;
        for (std::int64_t r = 0; r < o.receipts; ++r) {
          // Receipts are spread over the month: three in a 30-day month fall on days 1, 11 and 21.
          // Since r is below o.receipts, the offset stays below days and the date within the
          // period.
          const DateTime date{from.back().ole + static_cast<double>(r * days / o.receipts)};
          if (r < rent_parts) {
            // Instalments in whole pence; the last takes the remainder.
            const std::int64_t part = paid_this_month / rent_parts / 100 * 100;
            // A rent of 500.00 in three parts gives 166.66, 166.66 and 166.68, so the parts always
            // add up to the month's payment.
            const Currency amount{r + 1 == rent_parts ? paid_this_month - part * (rent_parts - 1) : part};
            receipts.push_back({"RENT", amount, date});
            rent_receipts.scaled += amount.scaled;
          } else {
            receipts.push_back({"SERV", extra, date});
            extra_receipts.scaled += extra.scaled;
          }
        }
        // The refund is a negative receipt on the last day of the last period, and it lowers the
        // rent total that is allocated below.
        if (habit == 1 && k + 1 == o.periods) {
          receipts.push_back({"RENT", Currency{-rent.scaled / 2}, to.back()});  // a refund
          rent_receipts.scaled -= rent.scaled / 2;
        }
      }
      // Works from the tenancy's receipt totals, so it must follow the period loop. It must also
      // come before the spoiling, so that a.owing keeps the figure the report expects.
      const Allocation a = AllocateReceipts(figures, rent_receipts, extra_receipts);
      for (std::size_t k = 0; k < figures.size(); ++k) {
        figures[k].paid = a.paid[k];
        figures[k].extra_charges_paid = a.extra_charges_paid[k];
      }
      if (wrong.count(i)) {
        // Adds between 0.01 and 1,000.00 to one period's paid figure, never zero, while the
        // receipts stay as they were.
        figures[static_cast<std::size_t>(draw.Below(o.periods))].paid.scaled += (1 + draw.Below(100000)) * 100;
      }
      // Closed tenancies get no report line, whatever their figures. Lines follow the order in
      // which the tenancy rows are written.
      if (!is_closed) {
        const Currency stored = StoredOwing(figures);
        if (stored != a.owing) report += VarianceLine(reference, stored, a.owing);
      }
      w.AppendRow(tenancy, {reference, "Tenant " + std::to_string(i + 1), nullptr, nullptr, nullptr, from.front(),
                            is_closed ? Value(to.back()) : Value(nullptr), is_closed, rent, nullptr});
      for (std::size_t k = 0; k < figures.size(); ++k) {
        const StoredPeriod& p = figures[k];
        w.AppendRow(periods, {reference, static_cast<std::int64_t>(k + 1), from[k], to[k], p.rent_due, p.extra_charges,
                              p.paid, p.extra_charges_paid, nullptr});
      }
      for (const Receipt& r : receipts) {
        // Receipt numbers run on across tenancies, so each is unique in the file.
        w.AppendRow(revenues, {reference, r.group, r.amount, r.date, receipt_no++, nullptr, nullptr});
      }
      period_rows += static_cast<std::int64_t>(figures.size());
      receipt_rows += static_cast<std::int64_t>(receipts.size());
    }
    w.Finish();
  } catch (const JetWriteError& e) {
    std::cerr << "make-bench-db: " << e.what() << "\n";
    return 1;
  }
  if (!o.expected.empty()) {
    std::ofstream out(o.expected, std::ios::binary);
    out << ReportText(report);
    // A failed open or write leaves the stream in error, so this one check after the flush covers
    // them all.
    if (!out.flush()) {
      std::cerr << "make-bench-db: cannot write " << o.expected << "\n";
      return 1;
    }
  }
  // The time covers the report as well as the database, and the size is read only after Finish has
  // run.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const auto bytes = static_cast<double>(std::filesystem::file_size(o.out));
  std::printf(
      "%s: %lld tenancies (%lld closed), %lld rent periods, %lld receipts; %.1f MB in %.2f s (%.0f MB/s); "
      "%lld variance lines expected\n",
      o.out.c_str(), static_cast<long long>(total), static_cast<long long>(o.closed),
      static_cast<long long>(period_rows), static_cast<long long>(receipt_rows), bytes / 1e6, seconds,
      bytes / 1e6 / seconds, static_cast<long long>(std::count(report.begin(), report.end(), '\n')));
  return 0;
}

}  // namespace arrevance::property

int main(int argc, char** argv) { return arrevance::property::Main(argc, argv); }
