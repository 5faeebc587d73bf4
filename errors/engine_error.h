// The failures the database engine raises, with DAO's numbers and
// descriptions so that users and the error log see the familiar figures.
// Every number and text is in the one table of engine_error.cc; code
// raises them by EngineErrorCode with the texts that fill the blanks.
#ifndef ARREVANCE_ERRORS_ENGINE_ERROR_H_
#define ARREVANCE_ERRORS_ENGINE_ERROR_H_

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/program_error.h"
#include "errors/data_error.h"

namespace arrevance {

enum class EngineErrorCode {
  kFileNotFound,        // 3024 Could not find file '{path}'.
  kInvalidPath,         // 3044 '{path}' isn't a valid path.
  kCannotOpenFile,      // 3051 cannot open the file '{path}'.
  kUnrecognizedFormat,  // 3343 Unrecognized database format '{path}'.
  kDamagedFile,         // 3049 Cannot open database '{path}'. ... may be corrupt.
  kDamagedTable,        // 3049 the same, naming the table '{table}' found damaged
  kNotValidPassword,    // 3031 Not a valid password.
  kDatabaseChanging,    // 3197 ... stopped reading '{path}' because another program was changing it
  kUndecodableField,    // 3259 Invalid field data type.
  kTableNotFound,       // 3078 cannot find the input table or query '{name}'.
  kTooFewParameters,    // 3061 Too few parameters. Expected {n}.
  kExpressionSyntax,    // 3075 {what} in query expression '{text}'.
  kSelectSyntax,        // 3141 The SELECT statement includes a reserved word ...
  kFromSyntax,          // 3131 Syntax error in FROM clause.
  kOrderBySyntax,       // 3138 Syntax error in ORDER BY clause.
  kNotAStatement,       // 3129 Invalid SQL statement; expected 'DELETE', ...
  kCharactersAfterEnd,  // 3142 Characters found after end of SQL statement.
  kTypeMismatch,        // 3464 Data type mismatch in criteria expression.
  kNotInAggregate,      // 3122 ... does not include the specified expression '{text}' ...
  kAggregateInWhere,    // 3096 Can't have aggregate function in WHERE clause ({text}).
  kNestedAggregate,     // 3095 Cannot have aggregate function in expression ({text}).
  kTooComplex,          // 3360 Query is too complex.
  kOverflow,            // 3349 Numeric field overflow.
  kDivisionByZero,      // 11 Division by zero
  kOutOfMemory,         // 3035 System resource exceeded.
  kNoDatabase,          // 3420 Object invalid or no longer set.
  kNoCurrentRecord,     // 3021 No current record.
  kUnexpected,          // 3000 Reserved error ({what}); there is no message for this error.
  // The failures of the data-access routines and of the program itself
  // that stop a run (ProgramError), numbered as the runtime numbers them.
  kObjectClosed,        // 3704 Operation is not allowed when the object is closed.
  kObjectNotSet,        // 91 Object variable or With block variable not set
  kItemNotFound,        // 3265 Item not found in this collection.
  kProgramOutOfMemory,  // 7 Out of memory
  kInternalError,       // 51 Internal error{: what}
};

// The error of code with its blanks filled in order.
DataError MakeEngineError(EngineErrorCode code, std::initializer_list<std::string_view> fill = {});

// The DAO number of code.
int EngineErrorNumber(EngineErrorCode code);

// The failure of code that stops a run, its blanks filled in order.
ProgramError MakeProgramError(EngineErrorCode code, std::initializer_list<std::string_view> fill = {});

// A failure raised inside the engine; the data-access routines catch it and
// report its error.
class EngineFailure : public std::exception {
 public:
  explicit EngineFailure(DataError error) : error_(std::move(error)) {}
  EngineFailure(EngineErrorCode code, std::initializer_list<std::string_view> fill = {})
      : error_(MakeEngineError(code, fill)) {}
  const DataError& error() const { return error_; }
  const char* what() const noexcept override { return error_.description.c_str(); }

 private:
  DataError error_;
};

}  // namespace arrevance

#endif  // ARREVANCE_ERRORS_ENGINE_ERROR_H_
