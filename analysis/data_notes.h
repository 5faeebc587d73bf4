// Notes on the data: facts about the database that the check's figures
// depend on and that make a figure worth a second look, although the
// check itself follows its rules exactly. They are found after the check,
// by statements of their own through the same engine (the check's
// statements and their order are not touched), and are:
//
//   - a table of the check's whose rows read differ from the count its
//     definition records (row_count_check.h): the file may be damaged; this
//     note is given with one tenancy's notes too;
//   - no rent group: options has no row, or its rent_group is Null or
//     empty; or a rent group that no glcodes row names and no receipt uses;
//   - an open tenancy whose reference is Null (it is not checked), and an
//     open reference that appears more than once (each is checked, and
//     listed, with all of the reference's rows);
//   - an open tenancy with receipts but no rent periods: its receipts count
//     towards no period;
//   - receipts whose tenant code belongs to no tenancy, or is Null;
//   - codes that would match only if trailing blanks were ignored: a
//     receipt's tenant code or revenue group, a rent-period row's tenant
//     code. The engine compares text without regard to letter case, as Jet
//     does, so letter case alone never keeps a code from matching; a code
//     that differs in letter case and trailing blanks is noted as one that
//     differs in trailing blanks;
//   - receipts of an open tenancy whose revenue group is Null;
//   - rent periods of an open tenancy with a negative rent due (a credit),
//     which the calculation charges at its size, making the calculated
//     owing twice the credit higher than a ledger that credits it;
//   - Null figures: a rent-period row's rent due, extra charges, paid or
//     extra charges paid (the calculation counts a Null charge as 0, the
//     recorded owing leaves the whole row out), a receipt's amount (counted
//     as 0).
//
// Each note is one line; a note about one tenancy begins with its
// reference and a colon. Notes that are about no one tenancy come first,
// then each open tenancy's, in the order of the tenancy rows.
//
// Most questions are whole-table statements over the columns the check has
// already loaded, which the engine keeps in memory, so they cost a pass
// over those columns. Whether any receipt has a tenant code of no tenancy
// is told by those columns themselves (TextsHeldWithin), without a
// statement that lists every reference. Rows are walked one by one only
// where a count or that answer says there is something to name.
//
// A statement that cannot be read has been reported by the data-access
// routines; the notes it would have given are missing and complete is
// false.
#ifndef ARREVANCE_ANALYSIS_DATA_NOTES_H_
#define ARREVANCE_ANALYSIS_DATA_NOTES_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/variance_check.h"
#include "data/database.h"

namespace arrevance {

struct DataNote {
  // The open tenancy the note is about, as its row holds it; empty for a
  // note about none.
  std::string reference;
  std::string text;  // one line, without a line end
};

struct DataNotes {
  bool complete = true;
  std::vector<DataNote> notes;
};

// The notes on the database after a check whose checks are given (every
// open tenancy checked, with the number of its rent-period rows). context
// is the one the check ran on. Amounts are written by the Money text rule
// with decimal_separator.
// REQUIRES: database has been started; decimal_separator is not a digit.
DataNotes FindDataNotes(SharedDatabase& database, const AnalysisContext& context, std::span<const TenancyCheck> checks,
                        char decimal_separator);

// The notes about one open tenancy (and those about none), for its
// explanation: reference as its row holds it, with period_count rent-period
// rows.
DataNotes FindTenancyNotes(SharedDatabase& database, const AnalysisContext& context, std::string_view reference,
                           std::size_t period_count, char decimal_separator);

// The line "Notes on the data:" that heads the notes where they are
// listed, and what is said when there are none.
inline constexpr std::string_view kNotesHeading = "Notes on the data:";
inline constexpr std::string_view kNoNotes = "Nothing to note.";
inline constexpr std::string_view kNotesIncomplete =
    "Some notes could not be found: a table could not be read (see the message shown).";

}  // namespace arrevance

#endif  // ARREVANCE_ANALYSIS_DATA_NOTES_H_
