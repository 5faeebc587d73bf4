/*
 * Turns an error code into its number and finished message through one constant table.
 * MakeEngineError finds the row and copies its template, putting the caller's texts into the
 * blanks; MakeProgramError wraps that result, so both kinds of error made from one code carry the
 * same number and wording. Fills are used up from left to right, so callers must pass them in the
 * order the blanks stand in the text. Nothing is kept between calls.
 */
#include "errors/engine_error.h"

#include <cassert>
#include <cstddef>

namespace arrevance {
namespace {

// One row of the table. The code is the key; the number is not unique, as both kDamagedFile and
// kDamagedTable carry 3049, so a number cannot be turned back into a single code.
struct Entry {
  EngineErrorCode code;
  int number;
  // '|' marks a blank, filled in order.
  const char* text;
};

// Every EngineErrorCode needs a row here. Order matters only for the first row, which Find falls
// back to. Each '|' in a text is taken as a blank, so a template cannot contain one as ordinary
// text. Adding, removing or reordering blanks changes what callers must pass in fill.
constexpr Entry kErrors[] = {
    {EngineErrorCode::kFileNotFound, 3024, "Could not find file '|'."},
    {EngineErrorCode::kInvalidPath, 3044,
     "'|' isn't a valid path. Make sure that the path name is spelled correctly and that you are "
     "connected to the server on which the file resides."},
    {EngineErrorCode::kCannotOpenFile, 3051,
     "The database engine cannot open the file '|'. It is already opened exclusively by another "
     "user, or you need permission to view its data."},
    {EngineErrorCode::kUnrecognizedFormat, 3343, "Unrecognized database format '|'."},
    {EngineErrorCode::kDamagedFile, 3049,
     "Cannot open database '|'. It may not be a database that your application recognizes, or "
     "the file may be corrupt."},
    {EngineErrorCode::kDamagedTable, 3049,
     "Cannot open database '|'. It may not be a database that your application recognizes, or "
     "the file may be corrupt (the table '|' is damaged)."},
    {EngineErrorCode::kNotValidPassword, 3031, "Not a valid password."},
    {EngineErrorCode::kDatabaseChanging, 3197,
     "The database engine stopped reading '|' because another program was changing the file "
     "while it was being read. Try again when the other program has finished."},
    {EngineErrorCode::kUndecodableField, 3259,
     "Invalid field data type. The field '|' of table '|' is of type |, which this engine cannot "
     "read."},
    {EngineErrorCode::kTableNotFound, 3078, "The database engine cannot find the input table or query '|'."},
    {EngineErrorCode::kTooFewParameters, 3061, "Too few parameters. Expected |."},
    {EngineErrorCode::kExpressionSyntax, 3075, "| in query expression '|'."},
    {EngineErrorCode::kSelectSyntax, 3141,
     "The SELECT statement includes a reserved word or an argument name that is misspelled or "
     "missing, or the punctuation is incorrect."},
    {EngineErrorCode::kFromSyntax, 3131, "Syntax error in FROM clause."},
    {EngineErrorCode::kOrderBySyntax, 3138, "Syntax error in ORDER BY clause."},
    {EngineErrorCode::kNotAStatement, 3129,
     "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."},
    {EngineErrorCode::kCharactersAfterEnd, 3142, "Characters found after end of SQL statement."},
    {EngineErrorCode::kTypeMismatch, 3464, "Data type mismatch in criteria expression."},
    {EngineErrorCode::kNotInAggregate, 3122,
     "You tried to execute a query that does not include the specified expression '|' as part "
     "of an aggregate function."},
    {EngineErrorCode::kAggregateInWhere, 3096, "Can't have aggregate function in WHERE clause (|)."},
    {EngineErrorCode::kNestedAggregate, 3095, "Cannot have aggregate function in expression (|)."},
    {EngineErrorCode::kTooComplex, 3360, "Query is too complex."},
    {EngineErrorCode::kOverflow, 3349, "Numeric field overflow."},
    {EngineErrorCode::kDivisionByZero, 11, "Division by zero"},
    {EngineErrorCode::kOutOfMemory, 3035, "System resource exceeded."},
    {EngineErrorCode::kNoDatabase, 3420, "Object invalid or no longer set."},
    {EngineErrorCode::kNoCurrentRecord, 3021, "No current record."},
    {EngineErrorCode::kUnexpected, 3000, "Reserved error (|); there is no message for this error."},
    {EngineErrorCode::kObjectClosed, 3704, "Operation is not allowed when the object is closed."},
    {EngineErrorCode::kObjectNotSet, 91, "Object variable or With block variable not set"},
    {EngineErrorCode::kItemNotFound, 3265, "Item not found in this collection."},
    {EngineErrorCode::kProgramOutOfMemory, 7, "Out of memory"},
    {EngineErrorCode::kInternalError, 51, "Internal error|"},
};

// Linear search by code. The result refers into the constant table, so it stays valid after the
// call.
const Entry& Find(EngineErrorCode code) {
  for (const Entry& entry : kErrors) {
    if (entry.code == code) return entry;
  }
  // Reached only when a code has no row: debug builds stop here, and builds with NDEBUG go on to
  // return the first row, number 3024, so that the reference is still a real one.
  assert(false && "engine error missing from the table");
  return kErrors[0];
}

}  // namespace

// For example, kUndecodableField with {"Photo", "Items", "Attachment"} gives "The field 'Photo' of
// table 'Items' is of type Attachment, which this engine cannot read."
DataError MakeEngineError(EngineErrorCode code, std::initializer_list<std::string_view> fill) {
  const Entry& entry = Find(code);
  DataError error;
  error.number = entry.number;
  error.source = kEngineSource;
  const auto* next = fill.begin();
  // Only the template is scanned, never the inserted text, so a '|' inside a path or an expression
  // comes out unchanged.
  for (const char* p = entry.text; *p != '\0'; ++p) {
    if (*p == '|') {
      // A blank with no fill left vanishes, and surplus fills are ignored. kInternalError relies
      // on this: without a fill it reads "Internal error", and with ": bad state" it reads
      // "Internal error: bad state", the caller supplying the colon.
      if (next != fill.end()) error.description.append(*next++);
    } else {
      error.description.push_back(*p);
    }
  }
  return error;
}

int EngineErrorNumber(EngineErrorCode code) { return Find(code).number; }

// Passes on the number and the filled description only; the source set by MakeEngineError is
// dropped.
ProgramError MakeProgramError(EngineErrorCode code, std::initializer_list<std::string_view> fill) {
  const DataError error = MakeEngineError(code, fill);
  return ProgramError(error.number, error.description);
}

}  // namespace arrevance
