/*
 * Writes a result set to a stream as CSV, header first and then the rows in order. WriteCsv places
 * separators and line ends, CsvField chooses the text form from the value's type, and CsvQuoted
 * serves both column names and text values.
 */
#include "data/cli/csv.h"

#include <charconv>

namespace arrevance {
namespace {

template <typename T>
std::string Shortest(T number) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  // to_chars writes no terminating zero, so the end comes from result.ptr.
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string CsvQuoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    out.push_back(c);
    // The text a"b comes out as "a""b".
    if (c == '"') out.push_back('"');
  }
  out.push_back('"');
  return out;
}

std::string CsvField(const Value& value) {
  // Tested before any accessor is called. Empty text still gets its pair of quotes, so it stays
  // distinct from Null.
  if (value.IsNull()) return {};
  switch (value.type()) {
    case ValueType::kText:
    case ValueType::kMemo: return CsvQuoted(value.AsText());
    case ValueType::kCurrency: return value.AsCurrency().ToText('.');
    case ValueType::kDecimal: return value.AsDecimal().ToText('.');
    case ValueType::kBoolean:
    case ValueType::kByte:
    case ValueType::kInteger:
    case ValueType::kLong:
    case ValueType::kLargeNumber:
    case ValueType::kDateTime:
    case ValueType::kDateTimeExtended:
      // Whole numbers and dates read as text the one way, in CSV as anywhere.
      return ValueText(value);
    // Narrowed first so that the shortest form is sought among floats: 0.1 prints as 0.1, where
    // the widened value would print as 0.10000000149011612.
    case ValueType::kSingle: return Shortest(static_cast<float>(value.AsDouble()));
    case ValueType::kDouble: return Shortest(value.AsDouble());
    case ValueType::kBinary: {
      static constexpr char kDigits[] = "0123456789abcdef";
      std::string out = "0x";
      out.reserve(2 + 2 * value.AsBytes().size());
      for (const char c : value.AsBytes()) {
        // char may be signed, and a negative value shifted right would index before kDigits.
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0xF]);
      }
      return out;
    }
    case ValueType::kUndecodable: break;  // only ever Null
  }
  return {};
}

void WriteCsv(const sql::ResultSet& results, std::ostream& out) {
  const auto& columns = results.columns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) out << ',';
    out << CsvQuoted(columns[c].name);
  }
  // Written even when no rows follow, so an empty result is still a complete header line.
  out << "\r\n";
  for (std::size_t row = 0; row < results.row_count(); ++row) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (c > 0) out << ',';
      out << CsvField(results.Get(row, c));
    }
    out << "\r\n";
  }
}

}  // namespace arrevance
