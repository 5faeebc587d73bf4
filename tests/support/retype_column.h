// Changing what a table definition of a written Jet 4 file says, for tests
// of what the Jet writer does not write. A column's stored type, for types
// it does not write (Binary, OLE Object, Decimal): the column is written as a
// type with the same layout of bytes (Text for Binary, Memo for OLE Object)
// or of a fixed size (Currency for Decimal), then its type code in the table
// definition is replaced. The row count a definition records, for a file
// whose rows and definition disagree (rows lost from a page, or a file that
// was not closed properly and records 0).
#ifndef ARREVANCE_TESTS_SUPPORT_RETYPE_COLUMN_H_
#define ARREVANCE_TESTS_SUPPORT_RETYPE_COLUMN_H_

#include <cstdint>
#include <filesystem>
#include <string>

namespace arrevance::test_support {

inline constexpr std::uint8_t kBinaryType = 0x09;
inline constexpr std::uint8_t kOleType = 0x0B;
inline constexpr std::uint8_t kDecimalType = 0x10;
// An attachment or multi-valued column, stored as a Long.
inline constexpr std::uint8_t kComplexType = 0x12;

// Sets the type code of the column named column (ASCII) in the one table
// definition of the file that has a column of that name. Throws
// std::runtime_error when no table, or more than one, has it.
void RetypeColumn(const std::filesystem::path& path, const std::string& column, std::uint8_t type_code);

// Sets the row count recorded by the one table definition of the file that
// has a column named column (ASCII). Throws as RetypeColumn does.
void SetRecordedRowCount(const std::filesystem::path& path, const std::string& column, std::uint32_t rows);

}  // namespace arrevance::test_support

#endif  // ARREVANCE_TESTS_SUPPORT_RETYPE_COLUMN_H_
