// make-demo-db OUT.mdb EXPECTED.txt: writes the demo property database (40
// tenancies, two years of monthly rent periods, a rent group and two
// extra-charge groups, refunds, a credit period and five tenancies whose
// recorded paid figures are wrong) and the exact report the variance check
// must give for it (CR LF lines, tenancy order, "." as decimal separator).
// The same build always writes the same bytes.
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <set>

#include "tools/jetwriter/jet_writer.h"
#include "tools/property/expected_report.h"
#include "tools/property/property_schema.h"

namespace arrevance::property {
namespace {

using namespace jetwriter;

constexpr int kTenancies = 40;
// The numbers in these sets are loop indices from 0, not the numbers in the references: 13 is the
// fourteenth tenancy, whose reference ends in 14.
const std::set<int> kClosed = {5, 13, 20, 27, 34, 39};
constexpr int kCreditTenancy = 8;
// Open tenancies whose recorded figures are wrong, and how; a closed one is
// wrong too but is not checked.
const std::set<int> kWrong = {3, 11, 17, 24, 31};
// This index must also be in kClosed, since only the closed test in Main keeps its spoilt figure
// out of the report.
constexpr int kWrongButClosed = 13;
// For these tenancies the rent_periods rows are appended in reverse, while each row keeps the
// period number it has in date order.
const std::set<int> kPeriodsNewestFirst = {2, 22};

const std::array<const char*, kTenancies> kSurnames = {
    "Abbott",    "Bennett", "Chowdhury", "D'Arcy", "Evans",   "Fitzgerald", "García", "Hughes",  "Iqbal",  "Jones",
    "Kowalski",  "Lewis",   "MacDonald", "Nowak",  "O'Brien", "Patel",      "Quinn",  "Roberts", "Singh",  "Thompson",
    "Underwood", "Vaughan", "Williams",  "Xu",     "Young",   "Zieliński",  "Ahmed",  "Byrne",   "Clarke", "Davies",
    "Ellis",     "Foster",  "Griffiths", "Harris", "Islam",   "Jenkins",    "Khan",   "Lloyd",   "Murphy", "Øberg"};
const std::array<const char*, 12> kFirstNames = {"Aisha",  "Ben",    "Chloé", "Dylan",   "Eilidh", "Farah",
                                                 "George", "Hannah", "Ivan",  "Jessica", "Kofi",   "Lucy"};
const std::array<const char*, 8> kStreets = {"Albert Road", "Beech Grove", "Canal Street", "Dean's Walk",
                                             "Elm Terrace", "Fore Street", "Granby Place", "High Street"};
const std::array<const char*, 4> kTowns = {"Bristol", "Leeds", "Cardiff", "Norwich"};

// Currency counts ten-thousandths, so a penny is 100 of them: Pence(4550) is 455000, or 45.50.
Currency Pence(std::int64_t p) { return Currency{p * 100}; }
// The result of FromCivil is dereferenced without a test, so the arguments must form a real date.
// Callers get month ends from LastDay for that reason.
DateTime Day(int y, int m, int d) { return *DateTime::FromCivil(y, m, d); }
// The divisible-by-four rule is enough for the years used here: February has 28 days in 2023 and
// 29 in 2024.
int LastDay(int y, int m) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && y % 4 == 0 ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// std::mt19937's sequence is fixed by the standard; the distributions are
// not, so draws are made here.
class Draw {
 public:
  // Every Draw built from the same seed yields the same sequence, and each call below uses up one
  // number of it. Adding, dropping or moving a call therefore changes the values drawn after it,
  // and with them the database and the report.
  explicit Draw(std::uint32_t seed) : engine_(seed) {}
  // Gives 0 to n - 1; n must be above zero.
  int Below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

 private:
  std::mt19937 engine_;
};

// A credit period leaves year and month at 0, so a search by calendar month does not find it.
struct Period {
  DateTime from, to;
  int year = 0, month = 0;
  StoredPeriod figures;
  std::string description;
};

// The tenant field holds a Tenancy's reference and is the only link between a receipt and its
// tenancy.
struct Receipt {
  DateTime date;
  std::string group;
  Currency amount;
  std::string method, narrative;
  std::string tenant;
};

// The end date has a meaning only when closed is true; for an open tenancy it stays default and
// null is written in its place.
struct Tenancy {
  std::string reference, name, address, postcode, phone, notes;
  DateTime start, end;
  bool closed = false;
  Currency rent;
  std::vector<Period> periods;  // oldest first
};

// Takes up to four ASCII bytes of the surname in upper case and adds the index plus one. Bytes
// from 0x80 up are skipped, so both bytes of a UTF-8 letter such as Ø drop out: index 39, "Øberg",
// gives "BERG40". An apostrophe is ASCII and stays, as in "D'AR04". The number keeps references
// distinct even where surnames begin alike.
std::string Reference(int i) {
  std::string s;
  for (const char* p = kSurnames[static_cast<std::size_t>(i)]; *p && s.size() < 4; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) s.push_back(static_cast<char>(std::toupper(c)));
  }
  char n[16];
  std::snprintf(n, sizeof n, "%02d", i + 1);
  return s + n;
}

// Uses one draw, for the payment method, so whether a receipt is made at all shifts the draws that
// follow. A day past the end of the month is brought back to its last day.
Receipt MakeReceipt(Draw& draw, const Tenancy& t, int y, int m, int day, const char* group, Currency amount,
                    const std::string& narrative) {
  static constexpr std::array<const char*, 4> kMethods = {"Standing order", "Cheque", "Card", "Cash"};
  return {Day(y, m, std::min(day, LastDay(y, m))),           group,     amount,
          kMethods[static_cast<std::size_t>(draw.Below(4))], narrative, t.reference};
}

}  // namespace

// Works in four passes: invent tenancies and receipts, sort the receipts by date, allocate them
// and spoil the chosen figures while building the report, then write the database and the report.
// Returns 2 for wrong usage and 1 when an output fails.
int Main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make-demo-db OUT.mdb EXPECTED.txt\n";
    return 2;
  }
  Draw draw(20240131);
  std::vector<Tenancy> tenancies;
  std::vector<Receipt> receipts;
  for (int i = 0; i < kTenancies; ++i) {
    Tenancy t;
    t.reference = Reference(i);
    t.name = std::string(kFirstNames[static_cast<std::size_t>(i % 12)]) + " " + kSurnames[static_cast<std::size_t>(i)];
    t.address = "Flat " + std::to_string(1 + draw.Below(12)) + ", " + std::to_string(2 + draw.Below(140)) + " " +
                kStreets[static_cast<std::size_t>(draw.Below(8))] + ", " + kTowns[static_cast<std::size_t>(i % 4)];
    // Indexed by i % 4 like kTowns, so the two arrays must stay in the same order for the postcode
    // area to match the town.
    static constexpr std::array<const char*, 4> kAreas = {"BS", "LS", "CF", "NR"};
    t.postcode = std::string(kAreas[static_cast<std::size_t>(i % 4)]) + std::to_string(1 + i % 9) + " " +
                 std::to_string(draw.Below(10)) + "AB";
    t.phone = "0117 496 0" + std::to_string(100 + i * 7);
    // Applies to indices 6, 13, 20, 27 and 34, and gives a month from 1 to 9. The draw is made
    // only for these.
    const int start_month = i % 7 == 6 ? 1 + draw.Below(9) : 1;  // a few start later in 2023
    t.start = Day(2023, start_month, 1);
    t.closed = kClosed.count(i) > 0;
    // A closed tenancy ends in month 13 to 20, January to August 2024. As no start is later than
    // month 9, it has at least five periods.
    const int last_month = t.closed ? 13 + draw.Below(8) : 24;  // months from January 2023
    // Subtracting one before dividing keeps December in its own year. Month 15 gives 2023 + 14 /
    // 12 = 2024 and 14 % 12 + 1 = 3, so the tenancy ends on 31 March 2024.
    t.end = t.closed ? Day(2023 + (last_month - 1) / 12, (last_month - 1) % 12 + 1,
                           LastDay(2023 + (last_month - 1) / 12, (last_month - 1) % 12 + 1))
                     : DateTime{};
    // Rents run from 650.00 to 1425.00 in steps of 25.00. Every fifth tenancy has 0.83 more, so
    // that taking a share of the rent has to round.
    t.rent = Pence(65000 + 2500 * draw.Below(32) + (i % 5 == 0 ? 83 : 0));
    // Zero stands for no such charge, and the tests further down then make no receipts for it.
    const Currency service = draw.Chance(50) ? Pence(4550) : Pence(0);
    const Currency insurance = draw.Chance(35) ? Pence(1275) : Pence(0);
    t.notes = i % 3 == 0 ? "Tenant's deposit held in the protection scheme; gas check due each spring."
                         : (i % 4 == 1 ? "" : "Pets allowed – see clause 14.");
    // Behaviour: 0 pays on time, 1 a month behind, 2 short some months, 3
    // stops paying for the last months, 4 pays too much once (and a refund).
    const int habit = draw.Below(5);
    for (int month = start_month; month <= last_month; ++month) {
      const int y = 2023 + (month - 1) / 12, m = (month - 1) % 12 + 1;
      Period p;
      p.year = y;
      p.month = m;
      p.from = Day(y, m, 1);
      p.to = Day(y, m, LastDay(y, m));
      p.figures.rent_due = t.rent;
      // A period holds one figure for both extra charges, although they are paid by separate
      // receipts in the groups SERV and INS.
      p.figures.extra_charges = Currency{service.scaled + insurance.scaled};
      char text[40];
      std::snprintf(text, sizeof text, "Rent %04d-%02d", y, m);
      p.description = text;
      t.periods.push_back(p);
      const int pay_day = 1 + draw.Below(6);
      // With last_month 24, habit 1 misses month 24 and habit 3 misses months 22 to 24. Service
      // charges under habit 3 stop one month later, at 23.
      const bool skip = (habit == 1 && month == last_month) || (habit == 3 && month > last_month - 3);
      if (!skip) {
        Currency amount = t.rent;
        // Dividing by 100 first gives pence, so the nine tenths are cut to a whole penny. A rent
        // of 650.83 is 65083 pence; times 9 / 10 that is 58574, or 585.74.
        if (habit == 2 && draw.Chance(30)) amount = Currency{t.rent.scaled / 100 * 9 / 10 * 100};  // whole pence
        if (habit == 4 && month == start_month + 5) amount = Currency{t.rent.scaled * 2};
        receipts.push_back(MakeReceipt(draw, t, y, m, pay_day, "RENT", amount, "Rent " + std::string(text + 5)));
      }
      if (service.scaled != 0 && !(habit == 3 && month > last_month - 2)) {
        receipts.push_back(MakeReceipt(draw, t, y, m, pay_day, "SERV", service, "Service charge"));
      }
      if (insurance.scaled != 0 && draw.Chance(90)) {
        receipts.push_back(MakeReceipt(draw, t, y, m, pay_day + 1, "INS", insurance, "Contents insurance"));
      }
    }
    // Neither RENT nor an extra-charge group, so the deposit is left out of the sums that are
    // allocated and does not lower what is owed.
    receipts.push_back(MakeReceipt(draw, t, 2023, start_month, 1, "DEP", t.rent, "Deposit"));
    if (habit == 4) {
      // The minimum keeps the refund within the tenancy's months when it closes early.
      const int month = std::min(start_month + 7, last_month);
      receipts.push_back(MakeReceipt(draw, t, 2023 + (month - 1) / 12, (month - 1) % 12 + 1, 20, "RENT",
                                     Currency{-(t.rent.scaled / 200) * 100}, "Refund of overpayment"));
    }
    if (i % 11 == 4 && service.scaled != 0) {
      receipts.push_back(MakeReceipt(draw, t, 2024, 3, 28, "SERV", Pence(-2000), "Service charge refund"));
    }
    if (i % 9 == 2) receipts.push_back(MakeReceipt(draw, t, 2024, 5, 14, "MISC", Pence(2500), "Replacement key"));
    if (i == kCreditTenancy) {
      // The credit overlaps the March 2024 period and has a negative rent due. Inserting it before
      // April keeps the periods in order of their start, and makes it number 16 and April number
      // 17. The tenancy must have an April 2024 period, so it has to be an open one.
      Period credit;
      credit.from = Day(2024, 3, 15);
      credit.to = Day(2024, 3, 31);
      credit.figures.rent_due = Pence(-12000);
      credit.description = "Credit: boiler out of order";
      const auto april = std::find_if(t.periods.begin(), t.periods.end(),
                                      [](const Period& p) { return p.year == 2024 && p.month == 4; });
      t.periods.insert(april, credit);
    }
    tenancies.push_back(std::move(t));
  }
  // Receipts of the same day keep the order they were made in. An unstable sort would leave that
  // order open, and the receipt numbers given out below depend on it.
  std::stable_sort(receipts.begin(), receipts.end(),
                   [](const Receipt& a, const Receipt& b) { return a.date.ole < b.date.ole; });

  // Record what each period was paid as the allocation gives it, then spoil
  // the chosen tenancies; work out the report from the figures as written.
  std::string report;
  for (int i = 0; i < kTenancies; ++i) {
    Tenancy& t = tenancies[static_cast<std::size_t>(i)];
    Currency rent_receipts, extra_receipts;
    // All of a tenancy's receipts count, whatever their date, and refunds reduce the sums because
    // their amounts are negative.
    for (const Receipt& r : receipts) {
      if (r.tenant != t.reference) continue;
      if (r.group == "RENT") rent_receipts.scaled += r.amount.scaled;
      if (r.group == "SERV" || r.group == "INS") extra_receipts.scaled += r.amount.scaled;
    }
    std::vector<StoredPeriod> figures;
    for (const Period& p : t.periods) figures.push_back(p.figures);
    const Allocation a = AllocateReceipts(figures, rent_receipts, extra_receipts);
    // The allocation's results are matched to periods by position, so figures must be built in the
    // order of t.periods.
    for (std::size_t k = 0; k < t.periods.size(); ++k) {
      t.periods[k].figures.paid = a.paid[k];
      t.periods[k].figures.extra_charges_paid = a.extra_charges_paid[k];
    }
    auto& f = t.periods;
    // Any other index becomes -1 and takes the default. An index added to kWrong changes nothing
    // until it has a case of its own here.
    switch (kWrong.count(i) || i == kWrongButClosed ? i : -1) {
      case 3: f[4].figures.paid.scaled += 500000; break;                 // 50 recorded that never came
      case 11: f.back().figures.paid.scaled += 1; break;                 // off by 0.0001
      case 17: f[2].figures.extra_charges_paid.scaled += 127500; break;  // an extra charge paid twice over
      case 24: f[7].figures.paid = Currency{0}; break;                   // a receipt never posted
      case 31: f[5].figures.paid.scaled -= 333300; break;
      case 13: f[1].figures.paid.scaled += 1000000; break;
      default: break;
    }
    // Must come after the switch, so that a closed tenancy's wrong figure still reaches the
    // database but gives no report line.
    if (t.closed) continue;
    std::vector<StoredPeriod> stored;
    for (const Period& p : t.periods) stored.push_back(p.figures);
    const Currency recorded = StoredOwing(stored);
    // a.owing comes from the receipts and recorded from the figures after spoiling. The comparison
    // has no tolerance.
    if (recorded != a.owing) report += VarianceLine(t.reference, recorded, a.owing);
  }

  try {
    JetWriter w(argv[1]);
    const auto options = w.AddTable("options", OptionsColumns());
    const auto glcodes = w.AddTable("glcodes", GlcodesColumns());
    const auto tenancy = w.AddTable("tenancy", TenancyColumns());
    const auto periods = w.AddTable("rent_periods", RentPeriodsColumns());
    const auto revenues = w.AddTable("revenues", RevenuesColumns());
    // The last value is one more than the highest receipt number, as the receipts are numbered
    // from 1 below.
    w.AppendRow(options, {"RENT", "Harbourside Lettings Ltd", "Unit 4, Quay Point, Bristol BS1 6AA", Day(2023, 4, 6),
                          static_cast<std::int64_t>(receipts.size() + 1)});
    w.AppendRow(glcodes, {"RENT", "Rent", false, "4000"});
    // The true marks SERV and INS, the same two groups that were summed into extra_receipts; the
    // two places must agree.
    w.AppendRow(glcodes, {"SERV", "Service charge", true, "4010"});
    w.AppendRow(glcodes, {"INS", "Contents insurance", true, "4020"});
    w.AppendRow(glcodes, {"DEP", "Deposit held", false, "2100"});
    w.AppendRow(glcodes, {"MISC", "Sundry income", false, "4900"});
    for (std::size_t i = 0; i < tenancies.size(); ++i) {
      const Tenancy& t = tenancies[i];
      w.AppendRow(tenancy, {t.reference, t.name, t.address, t.postcode, t.phone, t.start,
                            t.closed ? Value(t.end) : Value(nullptr), t.closed, t.rent, t.notes});
    }
    for (std::size_t i = 0; i < tenancies.size(); ++i) {
      const Tenancy& t = tenancies[i];
      std::vector<std::size_t> order(t.periods.size());
      for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
      if (kPeriodsNewestFirst.count(static_cast<int>(i))) std::reverse(order.begin(), order.end());
      // The number written is k + 1 and not the row's position: with 24 periods in reverse, the
      // first row appended is number 24.
      for (std::size_t k : order) {
        const Period& p = t.periods[k];
        w.AppendRow(periods, {t.reference, static_cast<std::int64_t>(k + 1), p.from, p.to, p.figures.rent_due,
                              p.figures.extra_charges, p.figures.paid, p.figures.extra_charges_paid, p.description});
      }
    }
    // Numbers follow the sorted list, so they rise with the date across all tenancies.
    std::int64_t receipt_no = 1;
    for (const Receipt& r : receipts) {
      w.AppendRow(revenues, {r.tenant, r.group, r.amount, r.date, receipt_no++, r.method, r.narrative});
    }
    w.Finish();
  } catch (const JetWriteError& e) {
    std::cerr << "make-demo-db: " << e.what() << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << ReportText(report);
  // Output is buffered, so a failed write may show only once it is flushed; testing the stream
  // earlier could miss it.
  if (!out.flush()) {
    std::cerr << "make-demo-db: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}

}  // namespace arrevance::property

int main(int argc, char** argv) { return arrevance::property::Main(argc, argv); }
