/*
 * Turns a JSON description of tables into TableData values, refusing whatever it does not
 * recognise instead of skipping it. ParseLayout walks the tables in order; for each one it reads
 * the columns first, because every row value is then converted according to the column at its
 * position. The helpers pass along a text saying where they are, which grows from table to row to
 * column and begins the error message. The first problem ends the parse with a JetWriteError, so a
 * caller gets either the whole layout or none of it.
 */
#include "tools/jetwrite/json_layout.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace arrevance::jetwriter {
namespace {

using nlohmann::json;

// Being noreturn, it lets callers use a value straight after their check, and lets cases in
// ParseValue end with a call to it without falling into the next case.
[[noreturn]] void Fail(const std::string& where, const std::string& why) { throw JetWriteError(where + ": " + why); }

// Catches misspelt optional members: "row" in place of "rows" would otherwise pass unnoticed and
// leave the table empty.
void OnlyKeys(const json& object, std::initializer_list<const char*> keys, const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (const char* k : keys) known = known || key == k;
    if (!known) Fail(where, "unknown key '" + key + "'");
  }
}

// The reference returned points into object and lives no longer than it does. The error text knows
// strings, arrays and whole numbers, so asking for another type needs a new wording here.
const json& Member(const json& object, const char* key, json::value_t type, const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end()) Fail(where, std::string("'") + key + "' is missing");
  // The parser stores a non-negative integer such as 50 as unsigned, a type of its own, so it has
  // to be accepted where an integer is asked for. 50.0 is a float and is refused.
  if (it->type() != type && !(type == json::value_t::number_integer && it->is_number_unsigned())) {
    Fail(where, std::string("'") + key + "' must be " +
                    (type == json::value_t::string  ? "a string"
                     : type == json::value_t::array ? "an array"
                                                    : "a whole number"));
  }
  return *it;
}

// An integer member from lo to hi, or the refusal `why`.
int IntegerIn(const json& object, const char* key, int lo, int hi, const std::string& where, const std::string& why) {
  const json& j = Member(object, key, json::value_t::number_integer, where);
  // An unsigned value beyond the int64_t range turns negative in get: 18446744073709551615 becomes
  // -1. It is still refused, because the lower bounds passed in are 0 or 1.
  if (!j.is_number_integer() || j.get<std::int64_t>() < lo || j.get<std::int64_t>() > hi) Fail(where, why);
  return j.get<int>();
}

Column ParseColumn(const json& j, const std::string& table_where) {
  if (!j.is_object()) Fail(table_where, "each column must be an object");
  // The name is read before the other checks so that their messages can name the column.
  const std::string name = Member(j, "name", json::value_t::string, table_where).get<std::string>();
  const std::string where = table_where + ", column '" + name + "'";
  OnlyKeys(j, {"name", "type", "size", "precision", "scale"}, where);
  const std::string type_name = Member(j, "type", json::value_t::string, where).get<std::string>();
  const auto type = ColumnTypeFromName(type_name);
  if (!type) Fail(where, "unknown type '" + type_name + "'");
  Column c{name, *type, 0};
  // A size is required for text and refused for other types, whose size stays 0.
  if (*type == ColumnType::kText) {
    c.size = IntegerIn(j, "size", 1, kMaxTextChars, where, "a text column's size is 1 to 255");
  } else if (j.contains("size")) {
    Fail(where, "only text columns take a size");
  }
  if (*type == ColumnType::kDecimal) {
    c.precision = IntegerIn(j, "precision", 1, kMaxDecimalPrecision, where,
                            "a decimal column's precision is 1 to " + std::to_string(kMaxDecimalPrecision));
    // The precision just read is the upper limit here, so it must be parsed first: a precision of
    // 5 allows scales 0 to 5.
    c.scale = IntegerIn(j, "scale", 0, c.precision, where,
                        "a decimal column's scale is 0 to its precision " + std::to_string(c.precision));
  } else if (j.contains("precision") || j.contains("scale")) {
    Fail(where, "only decimal columns take a precision and a scale");
  }
  return c;
}

// A JSON number that is a whole number, as an integer.
std::optional<std::int64_t> WholeNumber(const json& j) {
  // is_number_integer() holds for unsigned numbers too: ask about those first.
  if (j.is_number_unsigned()) {
    // Without this test the cast below would turn large values into negative ones.
    if (j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(j.get<std::uint64_t>());
  }
  if (j.is_number_integer()) return j.get<std::int64_t>();
  if (j.is_number_float()) {
    const double d = j.get<double>();
    // Accepts 3.0 as 3 and refuses 3.5. The bound lies a little below 2^63, about 9.223e18, so the
    // cast cannot overflow.
    if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.2e18) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

// The JSON type must suit the column's type, but null is accepted for every column. Whole numbers
// are held only to the int64_t range at this point, not to the width of the column.
Value ParseValue(const Column& c, const json& j, const std::string& where) {
  if (j.is_null()) return nullptr;
  switch (c.type) {
    case ColumnType::kText:
    case ColumnType::kMemo:
      if (!j.is_string()) Fail(where, "a " + std::string(ColumnTypeName(c.type)) + " value must be a string");
      return j.get<std::string>();
    case ColumnType::kBoolean:
      if (!j.is_boolean()) Fail(where, "a boolean value must be true or false");
      return j.get<bool>();
    case ColumnType::kByte:
    case ColumnType::kInteger:
    case ColumnType::kLong: {
      if (!j.is_number()) Fail(where, "a " + std::string(ColumnTypeName(c.type)) + " value must be a number");
      const auto whole = WholeNumber(j);
      if (!whole) Fail(where, j.dump() + " is not a whole number in range");
      return *whole;
    }
    case ColumnType::kSingle:
    case ColumnType::kDouble:
      if (!j.is_number()) Fail(where, "a " + std::string(ColumnTypeName(c.type)) + " value must be a number");
      if (j.is_number_float()) return j.get<double>();
      // A whole number is passed on as an integer; one too large for int64_t falls through to the
      // line below and becomes a double.
      if (const auto whole = WholeNumber(j)) return *whole;
      return j.get<double>();
    case ColumnType::kCurrency: {
      if (j.is_string()) {
        const auto amount = Currency::Parse(j.get<std::string>());
        if (!amount) Fail(where, "\"" + j.get<std::string>() + "\" is not a currency amount (up to 4 decimals)");
        return *amount;
      }
      if (j.is_number_integer()) {
        const auto whole = WholeNumber(j);
        if (!whole) Fail(where, j.dump() + " is outside the currency range");
        return *whole;
      }
      // Unquoted fractions end here: the parser holds 12.34 as a binary double, which cannot
      // represent it exactly, while "12.34" is read from its digits. 12.0 is a float too and is
      // refused.
      Fail(where, "a currency value must be a decimal string or a whole number");
    }
    case ColumnType::kDecimal: {
      if (j.is_string()) {
        auto number = Decimal::Parse(j.get<std::string>());
        if (!number) Fail(where, "\"" + j.get<std::string>() + "\" is not a decimal number such as \"-50.325\"");
        return std::move(*number);
      }
      // A whole number of any size, by its digits.
      if (j.is_number_integer()) return *Decimal::Parse(j.dump());
      Fail(where, "a decimal value must be a decimal string or a whole number");
    }
    case ColumnType::kGuid: {
      if (!j.is_string()) Fail(where, "a guid value must be a string");
      const auto guid = Guid::Parse(j.get<std::string>());
      if (!guid) Fail(where, "\"" + j.get<std::string>() + "\" is not a GUID {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
      return *guid;
    }
    case ColumnType::kDateTime: {
      if (!j.is_string()) Fail(where, "a datetime value must be a string");
      const auto date = DateTime::Parse(j.get<std::string>());
      if (!date) {
        Fail(where,
             "\"" + j.get<std::string>() + "\" is not a date YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS from year 100 to 9999");
      }
      return *date;
    }
  }
  // Reached only when the column's type matches none of the cases.
  Fail(where, "unknown column type");
}

}  // namespace

std::vector<TableData> ParseLayout(std::string_view text) {
  json layout;
  try {
    // Translates the JSON library's parse error, so that malformed text reaches the caller as the
    // same exception type as a bad layout.
    layout = json::parse(text);
  } catch (const json::parse_error& e) {
    throw JetWriteError("the layout is not JSON: " + std::string(e.what()));
  }
  if (!layout.is_object()) throw JetWriteError("the layout must be a JSON object with \"tables\"");
  OnlyKeys(layout, {"tables"}, "the layout");
  const json& tables = Member(layout, "tables", json::value_t::array, "the layout");
  std::vector<TableData> out;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const json& jt = tables[t];
    // Tables and rows are counted from 1 in messages. The position serves until the table's name
    // is known.
    const std::string index_where = "table " + std::to_string(t + 1);
    if (!jt.is_object()) Fail(index_where, "each table must be an object");
    TableData table;
    table.name = Member(jt, "name", json::value_t::string, index_where).get<std::string>();
    const std::string where = "table '" + table.name + "'";
    OnlyKeys(jt, {"name", "columns", "rows"}, where);
    for (const json& jc : Member(jt, "columns", json::value_t::array, where))
      table.columns.push_back(ParseColumn(jc, where));
    // The rows member may be left out, which gives a table with columns and no rows.
    if (jt.contains("rows")) {
      const json& rows = Member(jt, "rows", json::value_t::array, where);
      for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string row_where = where + ", row " + std::to_string(r + 1);
        if (!rows[r].is_array()) Fail(row_where, "a row must be an array of values");
        // The loop below uses one index for both the columns and the row's values, so the counts
        // must be equal before it starts.
        if (rows[r].size() != table.columns.size()) {
          Fail(row_where,
               std::to_string(rows[r].size()) + " values for " + std::to_string(table.columns.size()) + " columns");
        }
        std::vector<Value> row;
        row.reserve(table.columns.size());
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
          row.push_back(
              ParseValue(table.columns[c], rows[r][c], row_where + ", column '" + table.columns[c].name + "'"));
        }
        table.rows.push_back(std::move(row));
      }
    }
    out.push_back(std::move(table));
  }
  return out;
}

}  // namespace arrevance::jetwriter
