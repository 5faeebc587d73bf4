// The real Access files of the shared folder, through the engine: Jet 3
// (nwind.mdb), Jet 4 (DateTestDatabase.mdb) and ACE (ASampleDatabase.accdb).
#include <gtest/gtest.h>

#include <string>

#include "tests/data/fixture.h"

namespace arrevance {
namespace {

using test_support::RunCsv;
using test_support::SamplePath;

// Runs statements on sample database files and compares the CSV text of each answer with the
// expected one, byte for byte. OpenSample returns null when the file has no path, and each test
// must check for that and skip before it dereferences the engine. ExpectAll then takes the test's
// cases through that one engine, each statement with the default fast paths, with none and with
// each alone, so later runs meet whatever state the earlier ones left in it.
std::unique_ptr<sql::Engine> OpenSample(const std::string& file) {
  const std::string path = SamplePath(file);
  if (path.empty()) return nullptr;
  return test_support::OpenEngine(path);
}

struct Case {
  const char* statement;
  // The whole answer: a header line of quoted names, then one line a row, each ended by \n, the
  // last one too. Texts are quoted, while numbers and dates are not.
  const char* csv;
};

void ExpectAll(sql::Engine& engine, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(RunCsv(engine, c.statement), c.csv) << c.statement;
    // The same by the plain scan and by each fast path alone: they only
    // narrow the rows looked at or answer from what the scan would find.
    EXPECT_EQ(RunCsv(engine, c.statement, false), c.csv) << c.statement << " (scan)";
    // The case's name goes into the message, since the same statement and expected text are used
    // for each path and would not tell which one failed.
    for (const test_support::FastPathCase& path : test_support::EachFastPath()) {
      EXPECT_EQ(RunCsv(engine, c.statement, path.paths), c.csv) << c.statement << " (" << path.name << ")";
    }
  }
}

TEST(SamplesTest, Jet3Northwind) {
  auto engine = OpenSample("nwind.mdb");
  // GTEST_SKIP returns from the test, so the dereference below is not reached with a null engine.
  if (!engine) GTEST_SKIP() << "ARREVANCE_SHARED not set";
  // Columns without an alias show the naming rule: an aggregate of a plain column is named after
  // it, as in SumOfFreight, while count(*) or a sum over an expression becomes Expr1000. The two
  // ShipRegion counts check each other: 507 Nulls and 323 texts make the 830 orders.
  ExpectAll(
      *engine,
      {
          {"select count(*) as n, sum(Freight) as freight from Orders", "\"n\",\"freight\"\n830,64942.69\n"},
          {"select count(*) from [Order Details]", "\"Expr1000\"\n2155\n"},
          // OrderID cubed is too large for Long: every row widens to Double.
          {"select sum(OrderID*OrderID*OrderID + Freight) from Orders", "\"Expr1000\"\n1007656776773567.8\n"},
          {"select sum(UnitPrice) from [Order Details]", "\"SumOfUnitPrice\"\n56500.91\n"},
          {"select count(*) from Orders where ShipRegion is null", "\"Expr1000\"\n507\n"},
          {"select count(ShipRegion) from Orders", "\"CountOfShipRegion\"\n323\n"},
          // A sum selected by a text value written in another letter case than stored.
          {"select sum(Freight) as paid from Orders where CustomerID = 'vinet'", "\"paid\"\n58.41\n"},
          {"select count(*), sum(Freight) from [Umsätze] where ShipCountry = 'GERMANY'",
           "\"Expr1000\",\"SumOfFreight\"\n122,11283.28\n"},
          {"select CompanyName from Customers where CompanyName = 'bon app'''", "\"CompanyName\"\n\"Bon app'\"\n"},
          {"select count(*) from Products where Discontinued = true", "\"Expr1000\"\n8\n"},
          {"select ProductName, UnitPrice from Products where UnitPrice > 100 order by UnitPrice desc",
           "\"ProductName\",\"UnitPrice\"\n\"C\xC3\xB4te de Blaye\",263.5\n\"Th\xC3\xBCringer "
           "Rostbratwurst\",123.79\n"},
          {"select Address from Employees where EmployeeID = 1", "\"Address\"\n\"507 - 20th Ave. E.\r\nApt. 2A\"\n"},
      });
}

TEST(SamplesTest, Jet4DatesAndLineBreaks) {
  auto engine = OpenSample("DateTestDatabase.mdb");
  if (!engine) GTEST_SKIP() << "ARREVANCE_SHARED not set";
  // Rows 3 and 4 have dates before the OLE epoch, whose day numbers are negative. The second
  // statement needs them compared and sorted correctly: year 633 (row 4) comes before 1899 (row
  // 3). A line break inside a text stays as stored, within the quotes.
  ExpectAll(*engine,
            {
                {"select IDCol, DateTimeCol, DateCol, TimeCol from DateTest order by IDCol",
                 "\"IDCol\",\"DateTimeCol\",\"DateCol\",\"TimeCol\"\n"
                 "1,2021-12-02 00:00:00,2021-12-02 00:00:00,2021-12-02 00:00:00\n"
                 "2,9999-01-01 00:00:00,9999-01-01 00:00:00,9999-01-01 00:00:00\n"
                 "3,1898-01-01 00:00:00,1899-01-01 00:00:00,1900-01-01 00:00:00\n"
                 "4,0632-01-01 00:00:00,0633-01-01 00:00:00,0634-01-01 00:00:00\n"
                 "5,2021-12-02 00:00:00,2021-12-02 00:00:00,2021-12-02 00:00:00\n"
                 "6,2021-12-02 00:00:00,2021-12-02 00:00:00,2021-12-02 00:00:00\n"},
                {"select IDCol from DateTest where DateCol < #1/1/1900# order by DateCol", "\"IDCol\"\n4\n3\n"},
                {"select LongTextCol, ShortTextCol from DateTest where IDCol = 6",
                 "\"LongTextCol\",\"ShortTextCol\"\n\"New line\r\nin field\",\"No new line\"\n"},
            });
}

TEST(SamplesTest, AceFile) {
  auto engine = OpenSample("ASampleDatabase.accdb");
  if (!engine) GTEST_SKIP() << "ARREVANCE_SHARED not set";
  // Four aggregates over one table in a single statement, so all of them come back in one row; the
  // minimum and maximum keep the date type of their column.
  ExpectAll(*engine, {
                         {"select count(*), sum(Cost), min(Acquired), max(Acquired) from [Asset Items]",
                          "\"Expr1000\",\"SumOfCost\",\"MinOfAcquired\",\"MaxOfAcquired\"\n65,98164.5,1997-09-02 "
                          "00:00:00,1999-10-27 00:00:00\n"},
                     });
}

}  // namespace
}  // namespace arrevance
