// Every database at hand read three ways and compared: by the reader
// (jet::JetFile::Open), by libmdb (tests/support/libmdb_jet_file.h) and by
// the npm package mdb-reader (tests/node/dump-mdb.mjs --lossless). The files
// are the sample databases of the shared folder (every one of them: a new
// sample fails the test until it is listed here), the demo database the
// build writes, and files written with the Jet writer: one with every column
// type it writes, one with the types it does not (made by retyping written
// columns), one with moved and deleted rows.
//
// Each reader's table names, column names and types, row counts and every
// value are compared, each value as one text that means the same whoever
// read it:
//   Null; a Yes/No as true/false; whole numbers in decimal; Currency and
//   Decimal as their exact decimal text without needless zeros (12.5, -7,
//   0); Single and Double as the shortest text of the double; Text and Memo
//   as their UTF-8; Replication ID as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX};
//   Binary and OLE Object as hex.
// A Date/Time is an OLE date (days since 1899-12-30, the time of day as the
// fraction's magnitude) in the reader and libmdb, compared exactly; mdb-reader
// gives milliseconds since 1970, Math.round((ole - 25569) * 86400000), which
// is compared with the instant the OLE date means within kDateToleranceMillis.
//
// A disagreement is reported with the file, table, row, column and the three
// values. The ones known are listed per file with their number, each checked
// to be what it is said to be (mdb-reader's date equals its own conversion,
// ...), so that one going away or a new one appearing both fail.
//
// The samples are read from samples/ in $ARREVANCE_SHARED, else in the
// shared folder beside the checkout; without them their cases are skipped.
//
// Where the reader behaves otherwise than libmdb by design (database
// passwords and encryption refused with 3031, Decimal decoded at the
// column's scale) the expectations are in ReaderOwnWaysTest.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "errors/engine_error.h"
#include "jet/jet_file.h"
#include "tests/data/fixture.h"
#include "tests/support/libmdb_jet_file.h"
#include "tests/support/retype_column.h"
#include "tests/support/row_places.h"
#include "tests/tools/mdb_readers.h"
#include "tools/jetwriter/jet_types.h"

namespace arrevance {
namespace {

using jet::ColumnKind;
using nlohmann::json;

// mdb-reader rounds its conversion to the millisecond, in one double
// expression: it may be a millisecond away from the exact instant.
constexpr double kDateToleranceMillis = 1.0;
constexpr double kMillisPerDay = 86400000.0;
constexpr double kUnixEpochOle = 25569.0;  // 1970-01-01 as an OLE date
// Type codes the writer and retype_column.h have no name for.
constexpr std::uint8_t kGuidType = 0x0F;
constexpr std::uint8_t kLargeNumberType = 0x13;

// ---------------------------------------------------------------------------
// Values as comparable texts.

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

// The shortest text that reads back as the same double.
std::string NumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// A decimal text without needless zeros or sign: "0012.500" gives "12.5",
// "-0.00" gives "0". Anything that is not a decimal number comes back
// marked, so that it never equals a number's text.
std::string CanonicalDecimal(std::string_view text) {
  std::string_view rest = text;
  const bool negative = !rest.empty() && rest[0] == '-';
  if (negative) rest.remove_prefix(1);
  const std::size_t point = rest.find('.');
  std::string whole(rest.substr(0, point));
  std::string fraction(point == std::string_view::npos ? std::string_view() : rest.substr(point + 1));
  const auto all_digits = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || !all_digits(whole) || !all_digits(fraction) ||
      (point != std::string_view::npos && fraction.empty())) {
    return "not a decimal: " + std::string(text);
  }
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string out = whole;
  if (!fraction.empty()) out += "." + fraction;
  if (negative && out != "0") out.insert(0, "-");
  return out;
}

std::string CurrencyText(std::int64_t scaled) {
  const bool negative = scaled < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::string fraction = std::to_string(magnitude % 10000);
  fraction.insert(0, 4 - fraction.size(), '0');
  return CanonicalDecimal((negative ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction);
}

// The instant an OLE date means, in milliseconds since 1970: the whole days
// (towards zero) and the fraction's magnitude as the time of that day.
double OleInstantMillis(double ole) {
  const double days = std::trunc(ole);
  return (days - kUnixEpochOle) * kMillisPerDay + std::fabs(ole - days) * kMillisPerDay;
}

// mdb-reader's conversion of an OLE date, which takes it as a plain number
// of days: Math.round((ole - 25569) * 86400 * 1000).
double MdbReaderMillis(double ole) {
  const double x = (ole - kUnixEpochOle) * 86400 * 1000;
  const double f = std::floor(x);
  return x - f >= 0.5 ? f + 1 : f;
}

// "YYYY-MM-DD HH:MM:SS.mmm" (proleptic Gregorian, UTC) of milliseconds since
// 1970, for reports.
std::string CivilText(double millis) {
  if (!std::isfinite(millis) || std::fabs(millis) > 1e17) return "out of range";
  const auto ms = static_cast<std::int64_t>(std::llround(millis));
  std::int64_t days = ms / 86400000;
  std::int64_t in_day = ms % 86400000;
  if (in_day < 0) {
    in_day += 86400000;
    --days;
  }
  // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%03lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(in_day / 3600000),
                static_cast<long long>(in_day / 60000 % 60), static_cast<long long>(in_day / 1000 % 60),
                static_cast<long long>(in_day % 1000));
  return buffer;
}

// One field, as one comparable text.
struct Cell {
  bool null = true;
  std::string text;
  std::optional<double> ole;     // a date as its OLE double (the reader, libmdb)
  std::optional<double> millis;  // a date's instant, ms since 1970 (all three)

  std::string Show() const {
    if (null) return "Null";
    constexpr std::size_t kShown = 80;
    std::string shown =
        text.size() > kShown ? text.substr(0, kShown) + "... (" + std::to_string(text.size()) + " bytes)" : text;
    if (millis) shown += " = " + CivilText(*millis);
    return shown;
  }
};

Cell NullCell() { return Cell{}; }
Cell TextCell(std::string text) { return Cell{false, std::move(text), std::nullopt, std::nullopt}; }

bool SameCell(const Cell& a, const Cell& b) {
  if (a.null || b.null) return a.null == b.null;
  if (a.ole && b.ole) return a.text == b.text;  // the same double, exactly
  if (a.millis && b.millis) return std::fabs(*a.millis - *b.millis) <= kDateToleranceMillis;
  return a.text == b.text && a.millis.has_value() == b.millis.has_value();
}

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";  // U+FEFF in UTF-8

// What the reader and libmdb give for a field they do not decode.
constexpr const char* kNotDecoded = "(not decoded)";

Cell CellOfField(ColumnKind kind, const jet::Field& field) {
  if (field.null) return NullCell();
  switch (kind) {
    case ColumnKind::kBoolean: return TextCell(field.integer != 0 ? "true" : "false");
    case ColumnKind::kByte:
    case ColumnKind::kInteger:
    case ColumnKind::kLong:
    case ColumnKind::kBigInt: return TextCell(std::to_string(field.integer));
    case ColumnKind::kCurrency: return TextCell(CurrencyText(field.integer));
    case ColumnKind::kSingle:
    case ColumnKind::kDouble: return TextCell(NumberText(field.number));
    case ColumnKind::kDateTime: {
      Cell cell = TextCell("OLE " + NumberText(field.number));
      cell.ole = field.number;
      cell.millis = OleInstantMillis(field.number);
      return cell;
    }
    case ColumnKind::kText:
    case ColumnKind::kMemo:
    case ColumnKind::kGuid:
    case ColumnKind::kDateTimeExtended: return TextCell(std::string(field.text));
    case ColumnKind::kBinary: return TextCell(Hex(field.text));
    case ColumnKind::kDecimal: return TextCell(CanonicalDecimal(field.text));
    case ColumnKind::kUnsupported: return TextCell(kNotDecoded);
  }
  return TextCell("unknown kind");
}

std::string KindName(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::kBoolean: return "Boolean";
    case ColumnKind::kByte: return "Byte";
    case ColumnKind::kInteger: return "Integer";
    case ColumnKind::kLong: return "Long";
    case ColumnKind::kCurrency: return "Currency";
    case ColumnKind::kSingle: return "Single";
    case ColumnKind::kDouble: return "Double";
    case ColumnKind::kDateTime: return "DateTime";
    case ColumnKind::kText: return "Text";
    case ColumnKind::kMemo: return "Memo";
    case ColumnKind::kGuid: return "Guid";
    case ColumnKind::kBinary: return "Binary";
    case ColumnKind::kDecimal: return "Decimal";
    case ColumnKind::kBigInt: return "BigInt";
    case ColumnKind::kDateTimeExtended: return "DateTimeExtended";
    case ColumnKind::kUnsupported: return "Unsupported";
  }
  return "kind " + std::to_string(static_cast<int>(kind));
}

// Access's names of mdb-reader's column types, as the reader names them.
std::string AccessTypeName(const std::string& mdb_reader_type) {
  static const std::map<std::string, std::string> kNames = {{"boolean", "Yes/No"},
                                                            {"byte", "Byte"},
                                                            {"integer", "Integer"},
                                                            {"long", "Long Integer"},
                                                            {"currency", "Currency"},
                                                            {"float", "Single"},
                                                            {"double", "Double"},
                                                            {"datetime", "Date/Time"},
                                                            {"binary", "Binary"},
                                                            {"text", "Text"},
                                                            {"ole", "OLE Object"},
                                                            {"memo", "Memo"},
                                                            {"repid", "Replication ID"},
                                                            {"numeric", "Decimal"},
                                                            {"bigint", "Large Number"},
                                                            {"datetimeextended", "Date/Time Extended"},
                                                            {"complex", "Attachment or multi-valued"}};
  const auto it = kNames.find(mdb_reader_type);
  return it == kNames.end() ? "mdb-reader's " + mdb_reader_type : it->second;
}

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

Cell CellOfJson(const std::string& type, const json& v) {
  if (v.is_null()) return NullCell();
  if (v.is_boolean()) return TextCell(v.get<bool>() ? "true" : "false");
  if (v.is_number_integer()) {
    if (type == "float" || type == "double") return TextCell(NumberText(v.get<double>()));
    return TextCell(v.is_number_unsigned() ? std::to_string(v.get<std::uint64_t>())
                                           : std::to_string(v.get<std::int64_t>()));
  }
  if (v.is_number_float()) return TextCell(NumberText(v.get<double>()));
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if (type == "currency" || type == "numeric") return TextCell(CanonicalDecimal(s));
    if (type == "repid") return TextCell("{" + Upper(s) + "}");
    return TextCell(s);
  }
  if (v.is_object()) {
    if (v.contains("date")) {
      if (!v["date"].is_number()) return TextCell("mdb-reader's date " + v["date"].dump());
      Cell cell = TextCell("ms " + std::to_string(v["date"].get<std::int64_t>()));
      cell.millis = v["date"].get<double>();
      return cell;
    }
    if (v.contains("bigint")) return TextCell(v["bigint"].get<std::string>());
    if (v.contains("hex")) return TextCell(v["hex"].get<std::string>());
    if (v.contains("number")) return TextCell(v["number"].get<std::string>());
    if (v.contains("attachments")) {
      std::string text = "attachments:";
      for (const json& a : v["attachments"]) {
        text += " " + a.value("name", std::string()) + " (" + std::to_string(a.value("hex", std::string()).size() / 2) +
                " bytes)";
      }
      return TextCell(text);
    }
  }
  return TextCell("mdb-reader's " + v.dump());
}

// ---------------------------------------------------------------------------
// A file as one reader read it.

struct ColumnRead {
  std::string name;
  std::string type;                // Access's name of the type
  std::optional<ColumnKind> kind;  // the reader's and libmdb's kind
  int precision = 0;               // a Decimal column's, as mdb-reader reads them
  int scale = 0;
};

struct TableRead {
  std::string name;
  std::optional<std::string> error;  // the table could not be read
  std::uint64_t declared_rows = 0;
  std::vector<ColumnRead> columns;
  std::vector<std::vector<Cell>> rows;
};

struct FileRead {
  bool opened = false;
  int error_number = 0;  // the reader, libmdb
  std::string error;     // the message it failed with
  std::vector<TableRead> tables;
};

std::string FailureText(const EngineFailure& failure) {
  return std::to_string(failure.error().number) + " " + failure.error().description;
}

using Opener = std::function<std::unique_ptr<jet::JetFile>(const std::string&)>;

struct CellSink : jet::RowSink {
  const std::vector<ColumnRead>* columns = nullptr;
  std::vector<std::vector<Cell>>* rows = nullptr;
  void AddRow(std::span<const jet::Field> fields) override {
    std::vector<Cell> row;
    row.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      row.push_back(CellOfField(*(*columns)[i].kind, fields[i]));
    }
    rows->push_back(std::move(row));
  }
};

FileRead ReadWithJetFile(const Opener& open, const std::string& path) {
  FileRead out;
  std::unique_ptr<jet::JetFile> file;
  try {
    file = open(path);
  } catch (const EngineFailure& failure) {
    out.error_number = failure.error().number;
    out.error = FailureText(failure);
    return out;
  }
  out.opened = true;
  for (std::size_t t = 0; t < file->tables().size(); ++t) {
    const jet::TableInfo& info = file->tables()[t];
    TableRead table;
    table.name = info.name;
    table.declared_rows = info.declared_rows;
    for (const jet::ColumnInfo& column : info.columns) {
      table.columns.push_back({column.name, column.type_name, column.kind});
    }
    std::vector<std::size_t> all(info.columns.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    CellSink sink;
    sink.columns = &table.columns;
    sink.rows = &table.rows;
    try {
      file->ReadRows(t, all, sink);
    } catch (const EngineFailure& failure) {
      table.error = FailureText(failure);
    }
    out.tables.push_back(std::move(table));
  }
  return out;
}

FileRead ReadWithReader(const std::string& path) {
  return ReadWithJetFile([](const std::string& p) { return jet::JetFile::Open(p); }, path);
}

FileRead ReadWithLibmdb(const std::string& path) { return ReadWithJetFile(&test_support::OpenWithLibmdb, path); }

// Nothing when mdb-reader could not be run at all (the test has failed).
std::optional<FileRead> ReadWithMdbReader(const std::string& path) {
  const std::optional<json> dump = test_support::ReadWithMdbReaderLossless(path);
  if (!dump) return std::nullopt;
  FileRead out;
  if (dump->contains("error")) {
    out.error = (*dump)["error"].get<std::string>();
    return out;
  }
  out.opened = true;
  for (const json& t : (*dump)["tables"]) {
    TableRead table;
    table.name = t["name"].get<std::string>();
    if (t.contains("error")) {
      table.error = t["error"].get<std::string>();
      out.tables.push_back(std::move(table));
      continue;
    }
    table.declared_rows = t["rowCount"].get<std::uint64_t>();
    std::vector<std::string> types;
    for (const json& c : t["columns"]) {
      types.push_back(c["type"].get<std::string>());
      table.columns.push_back({c["name"].get<std::string>(), AccessTypeName(types.back()), std::nullopt,
                               c.value("precision", 0), c.value("scale", 0)});
    }
    for (const json& r : t["rows"]) {
      std::vector<Cell> row;
      for (std::size_t c = 0; c < r.size() && c < types.size(); ++c) row.push_back(CellOfJson(types[c], r[c]));
      table.rows.push_back(std::move(row));
    }
    out.tables.push_back(std::move(table));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Disagreements.

// A disagreement the readers are known to have, each checked to be that.
enum class Quirk {
  // mdb-reader takes an OLE date as a plain number of days, so a date
  // before 1899-12-30 with a time of day comes out the time before the
  // day's midnight instead of after it (-1.25, 1899-12-29 06:00, as
  // 1899-12-28 18:00). The reader and libmdb agree on the double.
  kMdbReaderNegativeDateWithTime,
  // The reader and libmdb give an Attachment (complex) field's Null flag
  // only; mdb-reader gives the attachments.
  kAttachmentNullFlagOnly,
  // A text stored as the two bytes FF FE: the reader and libmdb take them
  // for the compressed form's marker with nothing after it (the empty
  // text); mdb-reader reads two bytes or fewer as plain UCS-2, U+FEFF.
  kMdbReaderBareCompressionMarker,
  // libmdb 1.0 takes a Decimal column's scale from the byte that holds its
  // precision (offset 11 of the column's entry; the scale is at 12), so it
  // divides the stored integer by 10^precision. mdb-reader reads both where
  // Access writes them (a real file's Decimal column of precision 18 has 18
  // at offset 11), and the reader agrees with mdb-reader.
  kLibmdbDecimalScaleFromPrecision,
};

const char* QuirkName(Quirk quirk) {
  switch (quirk) {
    case Quirk::kMdbReaderNegativeDateWithTime:
      return "mdb-reader takes a date before 1899-12-30 with a time as days minus the time";
    case Quirk::kAttachmentNullFlagOnly: return "the reader and libmdb give an attachment field's Null flag only";
    case Quirk::kLibmdbDecimalScaleFromPrecision: return "libmdb takes a Decimal's scale from its precision";
    case Quirk::kMdbReaderBareCompressionMarker:
      return "mdb-reader reads a text of the bytes FF FE as U+FEFF, the others as the empty text";
  }
  return "?";
}

// A known disagreement: count values of table.column disagree by quirk.
struct Known {
  std::string table;
  std::string column;
  Quirk quirk;
  int count;
};

// The canonical decimal text of a stored integer (the digits of a decimal
// text of scale from, its point taken away) read at scale to.
std::string Rescaled(const std::string& canonical, int from, int to) {
  std::string digits = canonical;
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  const std::size_t point = digits.find('.');
  std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
  std::string whole = digits.substr(0, point);
  if (static_cast<int>(fraction.size()) > from) return "more digits than the scale: " + canonical;
  fraction.append(static_cast<std::size_t>(from) - fraction.size(), '0');
  std::string integer = whole + fraction;
  if (static_cast<int>(integer.size()) <= to) integer.insert(0, static_cast<std::size_t>(to) + 1 - integer.size(), '0');
  std::string text = integer.substr(0, integer.size() - static_cast<std::size_t>(to));
  if (to > 0) text += "." + integer.substr(integer.size() - static_cast<std::size_t>(to));
  return CanonicalDecimal((negative ? "-" : "") + text);
}

// Whether a disagreement on one value is quirk: it must be exactly what the
// quirk says, down to the value the odd reader gives, and the others agree.
// column is as mdb-reader read it.
bool IsQuirk(Quirk quirk, const ColumnRead& column, const Cell* reader, const Cell& libmdb, const Cell& mdb_reader) {
  switch (quirk) {
    case Quirk::kMdbReaderNegativeDateWithTime: {
      if (reader != nullptr && !SameCell(*reader, libmdb)) return false;
      if (!libmdb.ole || mdb_reader.null || !mdb_reader.millis) return false;
      const double ole = *libmdb.ole;
      return ole < 0 && ole != std::trunc(ole) && !SameCell(libmdb, mdb_reader) &&
             std::fabs(*mdb_reader.millis - MdbReaderMillis(ole)) <= kDateToleranceMillis;
    }
    case Quirk::kAttachmentNullFlagOnly:
      if (reader != nullptr && !SameCell(*reader, libmdb)) return false;
      return column.type == "Attachment or multi-valued" && !libmdb.null && libmdb.text == kNotDecoded &&
             !mdb_reader.null && mdb_reader.text.starts_with("attachments:");
    case Quirk::kMdbReaderBareCompressionMarker:
      if (reader != nullptr && !SameCell(*reader, libmdb)) return false;
      return !libmdb.null && libmdb.text.empty() && !mdb_reader.null && mdb_reader.text == kByteOrderMark;
    case Quirk::kLibmdbDecimalScaleFromPrecision:
      if (reader != nullptr && !SameCell(*reader, mdb_reader)) return false;
      return column.type == "Decimal" && column.precision != column.scale && !libmdb.null && !mdb_reader.null &&
             libmdb.text == Rescaled(mdb_reader.text, column.scale, column.precision);
  }
  return false;
}

// Compares the reads of one file and collects what disagrees.
class Comparison {
 public:
  Comparison(std::string file, std::vector<Known> known) : file_(std::move(file)), known_(std::move(known)) {}

  // reader may be null: only libmdb and mdb-reader are compared.
  void Compare(const FileRead* reader, const FileRead& libmdb, const FileRead& mdb_reader);

  // The disagreements no Known entry accounts for.
  const std::vector<std::string>& unexpected() const { return unexpected_; }
  // The Known entries whose count was not met, and the ones met, as text.
  std::vector<std::string> KnownMismatches() const;
  // (table/column: quirk, the disagreement) for each known one seen.
  const std::vector<std::pair<std::string, std::string>>& known_seen() const { return known_seen_; }
  // Columns of the reader left out of the comparison, and why.
  const std::vector<std::string>& notes() const { return notes_; }
  // Values compared: each field libmdb read, once.
  std::size_t values() const { return values_; }

 private:
  void CompareTable(const TableRead* reader, const TableRead& libmdb, const TableRead& mdb_reader);
  void Report(const std::string& where, const std::string& what, const std::string& reader, const std::string& libmdb,
              const std::string& mdb_reader) {
    unexpected_.push_back(file_ + where + ": " + what + ": reader " + reader + " | libmdb " + libmdb +
                          " | mdb-reader " + mdb_reader);
  }

  std::string file_;
  std::vector<Known> known_;
  std::map<std::size_t, int> known_counts_;
  std::vector<std::string> unexpected_;
  std::vector<std::pair<std::string, std::string>> known_seen_;
  std::vector<std::string> notes_;
  std::size_t values_ = 0;
};

std::string Joined(const std::vector<std::string>& parts) {
  std::string out = "[";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i > 0 ? ", " : "") + parts[i];
  return out + "]";
}

std::vector<std::string> TableNames(const FileRead& read) {
  std::vector<std::string> names;
  for (const TableRead& t : read.tables) names.push_back(t.name);
  return names;
}

const TableRead* FindTable(const FileRead& read, const std::string& name) {
  for (const TableRead& t : read.tables) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The tables come in the catalog's order. The reader reads a moved catalog
// row at its own place, libmdb and mdb-reader where it now lies (nwind.mdb's
// catalog has such rows), so the reader's order may differ from theirs: its
// names are compared as a set, theirs in order.
void Comparison::Compare(const FileRead* reader, const FileRead& libmdb, const FileRead& mdb_reader) {
  const std::vector<std::string> names = TableNames(libmdb);
  const std::string reader_names = reader ? Joined(TableNames(*reader)) : "(not compared)";
  if ((reader && Sorted(TableNames(*reader)) != Sorted(names)) || TableNames(mdb_reader) != names) {
    Report("", "table names", reader_names, Joined(names), Joined(TableNames(mdb_reader)));
  }
  for (const TableRead& table : libmdb.tables) {
    const TableRead* own = reader ? FindTable(*reader, table.name) : nullptr;
    const TableRead* other = FindTable(mdb_reader, table.name);
    if ((reader && own == nullptr) || other == nullptr) continue;  // reported with the names
    CompareTable(own, table, *other);
  }
}

void Comparison::CompareTable(const TableRead* reader, const TableRead& libmdb, const TableRead& mdb_reader) {
  const std::string where = "/" + libmdb.name;
  auto error_of = [](const TableRead* t) {
    return t == nullptr ? std::string("(not compared)") : t->error.value_or("read");
  };
  if ((reader && reader->error) || libmdb.error || mdb_reader.error) {
    Report(where, "table read", error_of(reader), error_of(&libmdb), error_of(&mdb_reader));
    return;
  }
  // Columns: names and types, in order.
  auto columns_of = [](const TableRead* t, bool types) {
    if (t == nullptr) return std::string("(not compared)");
    std::vector<std::string> parts;
    for (const ColumnRead& c : t->columns) parts.push_back(types ? c.name + ":" + c.type : c.name);
    return Joined(parts);
  };
  const bool same_count = (!reader || reader->columns.size() == libmdb.columns.size()) &&
                          mdb_reader.columns.size() == libmdb.columns.size();
  if (!same_count || columns_of(&libmdb, true) != columns_of(&mdb_reader, true) ||
      (reader && columns_of(reader, true) != columns_of(&libmdb, true))) {
    Report(where, "columns", columns_of(reader, true), columns_of(&libmdb, true), columns_of(&mdb_reader, true));
  }
  if (!same_count) return;
  std::vector<bool> reader_compared(libmdb.columns.size(), reader != nullptr);
  for (std::size_t c = 0; reader && c < libmdb.columns.size(); ++c) {
    if (reader->columns[c].kind != libmdb.columns[c].kind) {
      Report(where + "/" + libmdb.columns[c].name, "kind", KindName(*reader->columns[c].kind),
             KindName(*libmdb.columns[c].kind), "-");
    }
  }
  if ((reader && reader->declared_rows != libmdb.declared_rows) || libmdb.declared_rows != mdb_reader.declared_rows) {
    Report(where, "declared row count", reader ? std::to_string(reader->declared_rows) : "(not compared)",
           std::to_string(libmdb.declared_rows), std::to_string(mdb_reader.declared_rows));
  }
  if ((reader && reader->rows.size() != libmdb.rows.size()) || libmdb.rows.size() != mdb_reader.rows.size()) {
    Report(where, "rows", reader ? std::to_string(reader->rows.size()) : "(not compared)",
           std::to_string(libmdb.rows.size()), std::to_string(mdb_reader.rows.size()));
  }
  std::size_t rows = std::min(libmdb.rows.size(), mdb_reader.rows.size());
  if (reader) rows = std::min(rows, reader->rows.size());
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < libmdb.columns.size(); ++c) {
      const Cell* own = reader_compared[c] ? &reader->rows[r][c] : nullptr;
      const Cell& l = libmdb.rows[r][c];
      const Cell& m = mdb_reader.rows[r][c];
      ++values_;
      if ((own == nullptr || SameCell(*own, l)) && SameCell(l, m)) continue;
      const std::string& column = libmdb.columns[c].name;
      const std::string at = where + "/row " + std::to_string(r + 1) + "/" + column;
      const std::string shown_reader = own ? own->Show() : std::string("(not compared)");
      bool known = false;
      for (std::size_t k = 0; k < known_.size() && !known; ++k) {
        if (known_[k].table != libmdb.name || known_[k].column != column) continue;
        if (!IsQuirk(known_[k].quirk, mdb_reader.columns[c], own, l, m)) continue;
        ++known_counts_[k];
        known_seen_.emplace_back(
            file_ + where + "/" + column + ": " + QuirkName(known_[k].quirk),
            file_ + at + ": reader " + shown_reader + " | libmdb " + l.Show() + " | mdb-reader " + m.Show());
        known = true;
      }
      if (!known) Report(at, "value", shown_reader, l.Show(), m.Show());
    }
  }
}

std::vector<std::string> Comparison::KnownMismatches() const {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < known_.size(); ++k) {
    const auto it = known_counts_.find(k);
    const int seen = it == known_counts_.end() ? 0 : it->second;
    if (seen != known_[k].count) {
      out.push_back(file_ + "/" + known_[k].table + "/" + known_[k].column + ": " + QuirkName(known_[k].quirk) +
                    ": expected on " + std::to_string(known_[k].count) + " values, seen on " + std::to_string(seen));
    }
  }
  return out;
}

// Fails the test for every disagreement the comparison did not expect and
// every known one that did not occur as often as said; lists the known ones
// and the notes on the output.
void ExpectAgreement(const Comparison& comparison) {
  constexpr std::size_t kReported = 40;
  const auto& unexpected = comparison.unexpected();
  std::string listing;
  for (std::size_t i = 0; i < unexpected.size() && i < kReported; ++i) listing += "\n  " + unexpected[i];
  if (unexpected.size() > kReported) {
    listing += "\n  ... and " + std::to_string(unexpected.size() - kReported) + " more";
  }
  EXPECT_TRUE(unexpected.empty()) << unexpected.size() << " disagreements:" << listing;
  for (const std::string& mismatch : comparison.KnownMismatches()) ADD_FAILURE() << mismatch;
  // The known ones on the output, the first few of each.
  std::map<std::string, int> shown;
  constexpr int kShownPerKind = 5;
  for (const auto& [kind, seen] : comparison.known_seen()) {
    if (++shown[kind] <= kShownPerKind) std::cout << "[ known    ] " << seen << "\n";
  }
  for (const auto& [kind, count] : shown) {
    std::cout << "[ known    ] " << kind << ": " << count << " values\n";
  }
  for (const std::string& note : comparison.notes()) std::cout << "[ note     ] " << note << "\n";
  std::cout << "[ compared ] " << comparison.values() << " values\n";
}

// ---------------------------------------------------------------------------
// The reader that reads the file itself, told apart from the libmdb-based
// one by what only it does: refuse a database password.

// The folder of sample databases: samples/ in $ARREVANCE_SHARED (CTest sets
// it), else in the shared folder the build was configured with (beside the
// checkout). Empty when there is none.
std::string SamplesFolder() {
  const char* shared = std::getenv("ARREVANCE_SHARED");
  for (const char* folder : {shared, ARREVANCE_SHARED_DEFAULT}) {
    if (folder == nullptr || *folder == '\0') continue;
    const std::filesystem::path samples = std::filesystem::path(folder) / "samples";
    if (std::filesystem::is_directory(samples)) return samples.string();
  }
  return {};
}

std::string SamplePath(const std::string& file) {
  const std::string folder = SamplesFolder();
  return folder.empty() ? std::string() : (std::filesystem::path(folder) / file).string();
}

constexpr const char* kNoSamples =
    "no folder of sample databases: neither $ARREVANCE_SHARED/samples nor " ARREVANCE_SHARED_DEFAULT "/samples";

// Reads path three ways (the reader only when with_reader) and compares.
void ExpectThreeReadersAgree(const std::string& label, const std::string& path, std::vector<Known> known,
                             bool with_reader = true) {
  const FileRead libmdb = ReadWithLibmdb(path);
  ASSERT_TRUE(libmdb.opened) << label << ": libmdb: " << libmdb.error;
  const std::optional<FileRead> mdb_reader = ReadWithMdbReader(path);
  ASSERT_TRUE(mdb_reader.has_value());
  ASSERT_TRUE(mdb_reader->opened) << label << ": mdb-reader: " << mdb_reader->error;
  std::optional<FileRead> reader;
  if (with_reader) {
    reader = ReadWithReader(path);
    ASSERT_TRUE(reader->opened) << label << ": the reader: " << reader->error;
  }
  Comparison comparison(label, std::move(known));
  comparison.Compare(reader ? &*reader : nullptr, libmdb, *mdb_reader);
  ExpectAgreement(comparison);
  EXPECT_GT(comparison.values(), 0u) << label << ": nothing compared";
}

// ---------------------------------------------------------------------------
// The comparison itself.

TEST(DifferentialTextTest, EveryValueBecomesOneComparableText) {
  EXPECT_EQ(CanonicalDecimal("0012.500"), "12.5");
  EXPECT_EQ(CanonicalDecimal("-0.00"), "0");
  EXPECT_EQ(CanonicalDecimal("-7"), "-7");
  EXPECT_EQ(CanonicalDecimal("0.0001"), "0.0001");
  EXPECT_EQ(CanonicalDecimal("1."), "not a decimal: 1.");
  EXPECT_EQ(CanonicalDecimal("1e5"), "not a decimal: 1e5");
  EXPECT_EQ(CurrencyText(std::numeric_limits<std::int64_t>::min()), "-922337203685477.5808");
  EXPECT_EQ(CurrencyText(-1), "-0.0001");
  EXPECT_EQ(CurrencyText(125000), "12.5");
  EXPECT_EQ(NumberText(-0.0), "-0");
  EXPECT_EQ(NumberText(0.1), "0.1");
  EXPECT_EQ(NumberText(static_cast<double>(0.1f)), "0.10000000149011612");
  EXPECT_EQ(Rescaled("12345.6789", 4, 28), "0.0000000000000000000123456789");
  EXPECT_EQ(Rescaled("-50000", 0, 4), "-5");
  EXPECT_EQ(CellOfJson("repid", "89abcdef-4567-0123-1032-547698badcfe").text, "{89ABCDEF-4567-0123-1032-547698BADCFE}");
  EXPECT_EQ(CellOfJson("currency", "14.0000").text, "14");
  EXPECT_EQ(CellOfJson("bigint", json{{"bigint", "-9223372036854775808"}}).text, "-9223372036854775808");
  EXPECT_EQ(CellOfJson("binary", json{{"hex", "00ff"}}).text, "00ff");
  EXPECT_EQ(CellOfJson("double", json{{"number", "-0"}}).text, NumberText(-0.0));
  EXPECT_EQ(CellOfJson("float", 0).text, "0");

  // Dates: the instant an OLE date means, and mdb-reader's reading of it.
  EXPECT_EQ(CivilText(OleInstantMillis(-1.25)), "1899-12-29 06:00:00.000");
  EXPECT_EQ(CivilText(MdbReaderMillis(-1.25)), "1899-12-28 18:00:00.000");
  EXPECT_EQ(CivilText(OleInstantMillis(36526.5)), "2000-01-01 12:00:00.000");
  EXPECT_EQ(OleInstantMillis(36526.5), MdbReaderMillis(36526.5));
  EXPECT_EQ(CivilText(0), "1970-01-01 00:00:00.000");
  EXPECT_EQ(CivilText(-1), "1969-12-31 23:59:59.999");
  jet::Field date;
  date.null = false;
  date.number = 36526.5;
  const Cell ole = CellOfField(ColumnKind::kDateTime, date);
  const Cell near = CellOfJson("datetime", json{{"date", 946728000000 + 1}});
  const Cell far = CellOfJson("datetime", json{{"date", 946728000000 + 2}});
  EXPECT_TRUE(SameCell(ole, near));
  EXPECT_FALSE(SameCell(ole, far));
  jet::Field other = date;
  other.number = std::nextafter(36526.5, 0.0);
  EXPECT_FALSE(SameCell(ole, CellOfField(ColumnKind::kDateTime, other))) << "OLE dates compare exactly";

  // Null, the empty text and a text apart.
  jet::Field empty;
  empty.null = false;
  EXPECT_FALSE(SameCell(CellOfField(ColumnKind::kText, empty), NullCell()));
  EXPECT_TRUE(SameCell(CellOfField(ColumnKind::kText, empty), CellOfJson("text", "")));
  EXPECT_FALSE(SameCell(TextCell("1"), CellOfJson("datetime", json{{"date", 1}})));
}

// Two columns and three rows as all three readers give them.
FileRead SmallRead(bool jet_file) {
  FileRead read;
  read.opened = true;
  TableRead table;
  table.name = "t";
  table.declared_rows = 3;
  table.columns = {{"id", "Long Integer", jet_file ? std::optional(ColumnKind::kLong) : std::nullopt},
                   {"when", "Date/Time", jet_file ? std::optional(ColumnKind::kDateTime) : std::nullopt}};
  for (int r = 0; r < 3; ++r) {
    const double ole = r == 2 ? -1.25 : 45000.5 + r;
    Cell date;
    if (jet_file) {
      jet::Field field;
      field.null = false;
      field.number = ole;
      date = CellOfField(ColumnKind::kDateTime, field);
    } else {
      date = CellOfJson("datetime", json{{"date", static_cast<std::int64_t>(MdbReaderMillis(ole))}});
    }
    table.rows.push_back({TextCell(std::to_string(r)), date});
  }
  read.tables.push_back(std::move(table));
  return read;
}

TEST(DifferentialComparisonTest, ReportsEachDisagreementWithItsPlaceAndTheThreeValues) {
  const FileRead reader = SmallRead(true);
  const FileRead libmdb = SmallRead(true);
  const FileRead mdb_reader = SmallRead(false);
  const Known date_quirk{"t", "when", Quirk::kMdbReaderNegativeDateWithTime, 1};
  {
    Comparison comparison("f", {date_quirk});
    comparison.Compare(&reader, libmdb, mdb_reader);
    EXPECT_TRUE(comparison.unexpected().empty()) << Joined(comparison.unexpected());
    EXPECT_TRUE(comparison.KnownMismatches().empty()) << Joined(comparison.KnownMismatches());
    EXPECT_EQ(comparison.known_seen().size(), 1u);
    EXPECT_EQ(comparison.values(), 6u);
  }
  {
    // Without the quirk listed it is a disagreement; listed twice as often
    // as it occurs, the count is wrong.
    Comparison unlisted("f", {});
    unlisted.Compare(&reader, libmdb, mdb_reader);
    ASSERT_EQ(unlisted.unexpected().size(), 1u);
    EXPECT_EQ(unlisted.unexpected()[0],
              "f/t/row 3/when: value: reader OLE -1.25 = 1899-12-29 06:00:00.000 | libmdb OLE -1.25 = "
              "1899-12-29 06:00:00.000 | mdb-reader ms -2209269600000 = 1899-12-28 18:00:00.000");
    Comparison overcounted("f", {{"t", "when", Quirk::kMdbReaderNegativeDateWithTime, 2}});
    overcounted.Compare(&reader, libmdb, mdb_reader);
    EXPECT_EQ(overcounted.KnownMismatches().size(), 1u);
  }
  {
    // A value of any one reader changed, a column renamed, a row more.
    FileRead changed_reader = reader;
    changed_reader.tables[0].rows[1][0] = TextCell("7");
    FileRead changed_libmdb = libmdb;
    changed_libmdb.tables[0].rows[0][0] = NullCell();
    FileRead changed_mdb_reader = mdb_reader;
    changed_mdb_reader.tables[0].rows[1][1] = CellOfJson("datetime", json{{"date", 1678968000002}});
    Comparison comparison("f", {date_quirk});
    comparison.Compare(&changed_reader, changed_libmdb, changed_mdb_reader);
    const std::vector<std::string> expected = {
        "f/t/row 1/id: value: reader 0 | libmdb Null | mdb-reader 0",
        "f/t/row 2/id: value: reader 7 | libmdb 1 | mdb-reader 1",
        "f/t/row 2/when: value: reader OLE 45001.5 = 2023-03-16 12:00:00.000 | libmdb OLE 45001.5 = "
        "2023-03-16 12:00:00.000 | mdb-reader ms 1678968000002 = 2023-03-16 12:00:00.002"};
    EXPECT_EQ(comparison.unexpected(), expected);

    FileRead renamed = mdb_reader;
    renamed.tables[0].columns[1].name = "When";
    renamed.tables[0].rows.push_back(renamed.tables[0].rows[0]);
    Comparison structure("f", {date_quirk});
    structure.Compare(&reader, libmdb, renamed);
    const std::vector<std::string> structural = {
        "f/t: columns: reader [id:Long Integer, when:Date/Time] | libmdb [id:Long Integer, "
        "when:Date/Time] | mdb-reader [id:Long Integer, When:Date/Time]",
        "f/t: rows: reader 3 | libmdb 3 | mdb-reader 4"};
    EXPECT_EQ(structure.unexpected(), structural);
  }
}

// ---------------------------------------------------------------------------
// The sample databases.

struct SampleCase {
  const char* file;
  // How libmdb and mdb-reader end when they do not read the file (the start
  // of their message); nullptr when they read it.
  const char* libmdb_refusal;
  const char* mdb_reader_refusal;
  // A database password or encryption: the reader refuses the file (3031,
  // ReaderOwnWaysTest); libmdb and mdb-reader are compared where both read it.
  bool password;
  std::vector<Known> known;
};

const std::vector<SampleCase>& SampleCases() {
  static const std::vector<SampleCase> cases = {
      {"nwind.mdb", nullptr, nullptr, false, {}},
      {"DateTestDatabase.mdb", nullptr, nullptr, false, {}},
      {"ASampleDatabase.accdb", nullptr, nullptr, false, {}},
      {"V2016-currency.accdb", nullptr, nullptr, false, {}},
      {"V2016-bigint.accdb", nullptr, nullptr, false, {}},
      {"V2016-longtext.accdb", nullptr, nullptr, false, {}},
      {"V2016-attachments.accdb",
       nullptr,
       nullptr,
       false,
       {{"Table1", "Attachments", Quirk::kAttachmentNullFlagOnly, 3}}},
      {"V2016-withdeletedcol.accdb", nullptr, nullptr, false, {}},
      {"V2016-withinsertedcol.accdb", nullptr, nullptr, false, {}},
      // A Jet 4 database password only guards the file in Access: libmdb and
      // mdb-reader read Table1 (1 One, 2 Two, 3 Three) alike.
      {"V2000_with-password.mdb", nullptr, nullptr, true, {}},
      {"V2003_with-password.mdb", nullptr, nullptr, true, {}},
      // Encrypted: libmdb finds no catalog on page 2, mdb-reader wants the
      // password.
      {"V2010_with-password.accdb", "3049", "Wrong password", true, {}},
      {"encrypted-office-agile-4.2.accdb", "3049", "Wrong password", true, {}},
  };
  return cases;
}

void PrintTo(const SampleCase& sample, std::ostream* out) { *out << sample.file; }

class DifferentialSampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(DifferentialSampleTest, ThreeReadersAgree) {
  const SampleCase& sample = GetParam();
  if (SamplesFolder().empty()) GTEST_SKIP() << kNoSamples;
  const std::string path = SamplePath(sample.file);
  ASSERT_TRUE(std::filesystem::exists(path)) << path;

  const FileRead libmdb = ReadWithLibmdb(path);
  if (sample.libmdb_refusal == nullptr) {
    EXPECT_TRUE(libmdb.opened) << "libmdb: " << libmdb.error;
  } else {
    EXPECT_FALSE(libmdb.opened);
    EXPECT_TRUE(libmdb.error.starts_with(sample.libmdb_refusal)) << "libmdb: " << libmdb.error;
  }
  const std::optional<FileRead> mdb_reader = ReadWithMdbReader(path);
  ASSERT_TRUE(mdb_reader.has_value());
  if (sample.mdb_reader_refusal == nullptr) {
    EXPECT_TRUE(mdb_reader->opened) << "mdb-reader: " << mdb_reader->error;
  } else {
    EXPECT_FALSE(mdb_reader->opened);
    EXPECT_TRUE(mdb_reader->error.starts_with(sample.mdb_reader_refusal)) << "mdb-reader: " << mdb_reader->error;
  }
  std::optional<FileRead> reader;
  if (!sample.password) {
    reader = ReadWithReader(path);
    ASSERT_TRUE(reader->opened) << "the reader: " << reader->error;
  }
  if (!libmdb.opened || !mdb_reader->opened) return;
  Comparison comparison(sample.file, sample.known);
  comparison.Compare(reader ? &*reader : nullptr, libmdb, *mdb_reader);
  ExpectAgreement(comparison);
  EXPECT_GT(comparison.values(), 0u) << "nothing compared";
}

std::string SampleName(const ::testing::TestParamInfo<SampleCase>& info) {
  std::string name;
  for (const char* p = info.param.file; *p != '\0'; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Samples, DifferentialSampleTest, ::testing::ValuesIn(SampleCases()), SampleName);

// Every database of the samples folder is one of the cases above.
TEST(DifferentialSamplesTest, EverySampleIsCompared) {
  const std::string folder = SamplesFolder();
  if (folder.empty()) GTEST_SKIP() << kNoSamples;
  std::vector<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".mdb" || ext == ".accdb") present.push_back(entry.path().filename().string());
  }
  std::vector<std::string> listed;
  for (const SampleCase& c : SampleCases()) listed.push_back(c.file);
  std::sort(present.begin(), present.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(present, listed) << "a sample without a case in differential_test.cc, or a case without its sample";
}

// ---------------------------------------------------------------------------
// The demo database.

TEST(DifferentialTest, DemoDatabase) { ExpectThreeReadersAgree("property.mdb (demo)", ARREVANCE_DEMO_DATABASE, {}); }

// ---------------------------------------------------------------------------
// Written files.

using jetwriter::Currency;
using jetwriter::DateTime;
using WValue = jetwriter::Value;

// A row's values, one list per column, cycled through: list sizes without
// common factors make every row a new combination.
WValue Pick(const std::vector<WValue>& values, std::size_t row) { return values[row % values.size()]; }

struct EveryTypeFile {
  std::string path;
  int negative_dates_with_time = 0;  // the rows mdb-reader's date quirk shows on
  int bare_markers = 0;              // the rows of the text U+FEFF
};

// Every column type the Jet writer writes, with values at their edges: the
// extremes of each whole-number type and of Currency, floating values that
// need all their digits, -0, the smallest subnormals, dates before
// 1899-12-30 with and without a time, the first and last days Jet allows,
// the empty text beside Null, text that cannot be compressed (characters
// beyond U+00FF, a surrogate pair), line breaks, and memos kept in the row,
// in one long-value row and chained over several pages. The text U+FEFF
// alone is stored as the bytes FF FE, which is also the compressed form of
// the empty text. A second table has a name beyond ASCII.
EveryTypeFile WriteEveryWriterType(const std::filesystem::path& folder) {
  using namespace jetwriter;
  const std::vector<WValue> bytes = {0, 1, 127, 128, 255, nullptr};
  const std::vector<WValue> integers = {-32768, -1, 0, 1, 32767, 12345, nullptr};
  const std::vector<WValue> longs = {std::numeric_limits<std::int32_t>::min(), -1,     0, 1,
                                     std::numeric_limits<std::int32_t>::max(), 100000, 7, nullptr};
  const std::vector<WValue> currencies = {Currency{std::numeric_limits<std::int64_t>::min()},
                                          Currency{-1},
                                          Currency{0},
                                          Currency{1},
                                          *Currency::Parse("12.5"),
                                          *Currency::Parse("-120.75"),
                                          Currency{std::numeric_limits<std::int64_t>::max()},
                                          *Currency::Parse("922337203685477"),
                                          *Currency::Parse("0.3"),
                                          nullptr,
                                          *Currency::Parse("-0.0001")};
  const std::vector<WValue> singles = {0.0,
                                       -0.0,
                                       0.1,
                                       -1.5,
                                       3.4028234663852886e38,
                                       1.401298464324817e-45,
                                       1.1754943508222875e-38,
                                       16777217.0,
                                       3.14159265358979,
                                       nullptr,
                                       -2.5e-10,
                                       1e10,
                                       0.3};
  const std::vector<WValue> doubles = {0.0,
                                       -0.0,
                                       0.1,
                                       1.7976931348623157e308,
                                       4.9406564584124654e-324,
                                       2.2250738585072014e-308,
                                       -2.5,
                                       3.141592653589793,
                                       1e21,
                                       1e-7,
                                       9007199254740993.0,
                                       nullptr,
                                       123456.789,
                                       -0.3,
                                       2.0 / 3.0,
                                       1e300};
  const std::vector<WValue> dates = {DateTime{0.0},
                                     DateTime{1.5},
                                     DateTime{-1.25},
                                     DateTime{-0.5},
                                     DateTime{-700.75},
                                     *DateTime::FromCivil(100, 1, 1),
                                     *DateTime::FromCivil(9999, 12, 31, 23, 59, 59),
                                     *DateTime::FromCivil(1899, 12, 29, 6, 0, 0),
                                     *DateTime::FromCivil(2024, 2, 29, 12, 30, 15),
                                     DateTime{45292.999988425923},
                                     nullptr,
                                     DateTime{-2.0},
                                     *DateTime::FromCivil(1700, 3, 1, 0, 0, 1),
                                     DateTime{36525.1234567},
                                     DateTime{-36525.75},
                                     DateTime{-657433.5},
                                     DateTime{0.000011574074}};
  const std::vector<WValue> texts = {"",
                                     "plain",
                                     "caf\xC3\xA9 \xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC",
                                     "O'Brien \"quoted\", semi;colon",
                                     "line\r\nbreak\ttab",
                                     std::string(255, 'w'),
                                     nullptr,
                                     "\xC4\x80\xCE\xA9\xD0\x96",
                                     " leading and trailing ",
                                     "\xC3\xBF\xC3\xBE",
                                     kByteOrderMark};
  std::string long_unicode;
  for (int i = 0; i < 900; ++i) long_unicode += "\xE2\x82\xAC\xC3\xA9" + std::to_string(i % 10);
  const std::vector<WValue> memos = {nullptr,
                                     "",
                                     "short memo",
                                     std::string(3000, 'm') + "end",
                                     std::string(20000, 'c') + "chained",
                                     long_unicode,
                                     "memo\r\nwith\r\nlines"};
  const std::vector<WValue> short_texts = {nullptr, "", "x", "0123456789"};

  test_support::FixtureTable every{
      "every_type",
      {LongColumn("id"), BooleanColumn("yes_no"), ByteColumn("byte"), IntegerColumn("integer"), LongColumn("long"),
       CurrencyColumn("currency"), SingleColumn("single"), DoubleColumn("double"), DateTimeColumn("date"),
       TextColumn("text", 255), MemoColumn("memo"), TextColumn("short_text", 10)},
      {}};
  EveryTypeFile file;
  constexpr int kRows = 400;
  for (int i = 0; i < kRows; ++i) {
    const auto r = static_cast<std::size_t>(i);
    const WValue date = Pick(dates, r);
    if (date.date() && date.date()->ole < 0 && date.date()->ole != std::trunc(date.date()->ole)) {
      ++file.negative_dates_with_time;
    }
    if (const WValue text = Pick(texts, r); text.text() && *text.text() == kByteOrderMark) ++file.bare_markers;
    every.rows.push_back({i, i % 3 == 0, Pick(bytes, r), Pick(integers, r), Pick(longs, r), Pick(currencies, r),
                          Pick(singles, r), Pick(doubles, r), date, Pick(texts, r), Pick(memos, r),
                          Pick(short_texts, r)});
  }
  test_support::FixtureTable second{"Z\xC3\xA4hler \xE2\x82\xAC",
                                    {TextColumn("N\xC3\xA4me", 20), CurrencyColumn("Betrag")},
                                    {{"eins", *Currency::Parse("1.5")}, {nullptr, nullptr}, {"", Currency{0}}}};
  file.path = (folder / "every-type.mdb").string();
  test_support::WriteDatabase(file.path, {every, second});
  return file;
}

TEST(DifferentialTest, WrittenFileOfEveryWriterType) {
  test_support::TempDir dir;
  const EveryTypeFile file = WriteEveryWriterType(dir.path());
  ASSERT_GT(file.negative_dates_with_time, 0);
  ASSERT_GT(file.bare_markers, 0);
  ExpectThreeReadersAgree("every-type.mdb", file.path,
                          {{"every_type", "date", Quirk::kMdbReaderNegativeDateWithTime, file.negative_dates_with_time},
                           {"every_type", "text", Quirk::kMdbReaderBareCompressionMarker, file.bare_markers}});
}

// Merges consecutive fixed columns of a written file (their fixed areas
// adjoining, in this order) into one column of type code type as wide as
// they were together, named as the first: so a written file gets fixed-size
// types the writer has no values for (Replication ID, Decimal), their bytes
// the merged columns' values. The other columns leave the definition as
// columns Access deleted do, their bytes left in the rows; precision and
// scale are a Decimal column's. Only one table may have the first column.
void MergeFixedColumns(const std::filesystem::path& path, const std::vector<std::string>& names, std::uint8_t type,
                       std::uint8_t precision = 0, std::uint8_t scale = 0) {
  constexpr std::size_t kPage = 4096;
  constexpr std::size_t kEntries = 63;
  constexpr std::size_t kEntry = 25;
  std::string file;
  {
    std::ifstream in(path, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  auto get16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(file[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(file[at + 1])) << 8;
  };
  auto put16 = [&](std::size_t at, unsigned v) {
    file[at] = static_cast<char>(v & 0xFF);
    file[at + 1] = static_cast<char>(v >> 8);
  };
  int merged = 0;
  for (std::size_t base = 3 * kPage; base + kPage <= file.size(); base += kPage) {
    if (file[base] != 0x02 || file[base + 1] != 0x01) continue;
    const unsigned columns = get16(base + 45);
    const unsigned length = get16(base + 8);
    ASSERT_EQ(get16(base + 51), 0u) << "a written definition has no indexes";
    ASSERT_EQ(get16(base + 4) | get16(base + 6), 0u) << "the definition fits one page";
    // The names, each an int16 byte length and UCS-2.
    std::vector<std::string> stored;
    std::vector<std::string> ascii;
    std::size_t at = base + kEntries + kEntry * columns;
    for (unsigned c = 0; c < columns; ++c) {
      const unsigned n = get16(at);
      stored.push_back(file.substr(at, 2 + n));
      std::string name;
      for (unsigned k = 0; k < n; k += 2) name.push_back(file[at + 2 + k]);
      ascii.push_back(name);
      at += 2 + n;
    }
    const auto first = std::find(ascii.begin(), ascii.end(), names[0]);
    if (first == ascii.end()) continue;
    const auto index = static_cast<std::size_t>(first - ascii.begin());
    ASSERT_LE(index + names.size(), columns);
    std::vector<std::string> entries;
    for (unsigned c = 0; c < columns; ++c) entries.push_back(file.substr(base + kEntries + kEntry * c, kEntry));
    auto entry16 = [&](std::size_t c, std::size_t off) {
      return static_cast<unsigned>(static_cast<unsigned char>(entries[c][off])) |
             static_cast<unsigned>(static_cast<unsigned char>(entries[c][off + 1])) << 8;
    };
    unsigned width = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
      ASSERT_EQ(ascii[index + k], names[k]);
      ASSERT_TRUE((entries[index + k][15] & 0x01) != 0) << names[k] << " is not fixed";
      ASSERT_EQ(entry16(index + k, 21), entry16(index, 21) + width) << names[k] << " does not adjoin";
      width += entry16(index + k, 23);
    }
    std::string& entry = entries[index];
    entry[0] = static_cast<char>(type);
    entry[11] = static_cast<char>(precision);
    entry[12] = static_cast<char>(scale);
    entry[23] = static_cast<char>(width & 0xFF);
    entry[24] = static_cast<char>(width >> 8);
    const std::string tail = file.substr(at, base + length - at);
    std::string definition = file.substr(base, kEntries);
    for (unsigned c = 0; c < columns; ++c) {
      if (c <= index || c >= index + names.size()) definition += entries[c];
    }
    for (unsigned c = 0; c < columns; ++c) {
      if (c <= index || c >= index + names.size()) definition += stored[c];
    }
    definition += tail;
    definition.resize(kPage, '\0');
    file.replace(base, kPage, definition);
    const auto new_length = static_cast<unsigned>(length - (names.size() - 1) * kEntry - [&] {
      std::size_t bytes = 0;
      for (std::size_t k = 1; k < names.size(); ++k) bytes += stored[index + k].size();
      return bytes;
    }());
    put16(base + 8, new_length);
    put16(base + 10, 0);
    put16(base + 2, static_cast<unsigned>(kPage - 8 - new_length));
    put16(base + 45, static_cast<unsigned>(columns - (names.size() - 1)));
    ++merged;
  }
  ASSERT_EQ(merged, 1) << names[0];
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
}

// The 17 bytes of a Decimal field as two Currency values and a Byte: the
// sign byte, then the 128-bit magnitude as four 32-bit words, the most
// significant first, each little-endian.
struct DecimalParts {
  WValue sign;
  WValue high;  // words 0 and 1
  WValue low;   // words 2 and 3
};

struct Magnitude {
  bool negative;
  std::uint32_t words[4];  // the most significant first
};

DecimalParts DecimalOf(const Magnitude& m) {
  const auto half = [&](int w) {
    return Currency{static_cast<std::int64_t>(static_cast<std::uint64_t>(m.words[w]) |
                                              static_cast<std::uint64_t>(m.words[w + 1]) << 32)};
  };
  return {m.negative ? 0x80 : 0, half(0), half(2)};
}

bool IsZero(const Magnitude& m) { return (m.words[0] | m.words[1] | m.words[2] | m.words[3]) == 0; }

struct RetypedFile {
  std::string path;
  // The values libmdb reads at a scale other than theirs: those not Null or 0.
  int scaled_decimals = 0;  // column dec (precision 28, scale 4)
  int whole_decimals = 0;   // column whole (precision 28, scale 0)
};

// The types the writer does not write, made from written columns: Binary
// (written as Text) and OLE Object (as Memo) retyped, Large Number (as
// Currency) retyped, Replication ID and Decimal merged from adjoining
// fixed columns.
RetypedFile WriteRetypedFile(const std::filesystem::path& folder) {
  RetypedFile file;
  using namespace jetwriter;
  const std::vector<Magnitude> decimals = {
      {false, {0, 0, 0, 123456789}},
      {true, {0, 0, 0, 123456789}},
      {false, {0, 0, 0, 0}},
      {true, {0, 0, 0, 0}},
      {false, {0, 0, 0, 1}},
      {false, {0, 0, 0, 10000}},
      {false, {0, 0x204FCE5E, 0x3E250261, 0x0FFFFFFF}},  // 10^28 - 1
      {true, {0, 0x204FCE5E, 0x3E250261, 0x0FFFFFFF}},
      {false, {0, 0, 0, 50000}},
      {false, {0, 1, 0, 0}},  // 2^64
      {true, {1, 0, 0, 0}},   // 2^96, more digits than Access allows
  };
  test_support::FixtureTable t{
      "retyped",
      {LongColumn("id"), TextColumn("bin", 40), MemoColumn("ole"), CurrencyColumn("large"), CurrencyColumn("guid"),
       CurrencyColumn("guid_low"), ByteColumn("dec"), CurrencyColumn("dec_high"), CurrencyColumn("dec_low"),
       ByteColumn("whole"), CurrencyColumn("whole_high"), CurrencyColumn("whole_low")},
      {}};
  const std::vector<WValue> larges = {Currency{std::numeric_limits<std::int64_t>::min()},
                                      Currency{-1},
                                      Currency{0},
                                      Currency{42},
                                      Currency{std::numeric_limits<std::int64_t>::max()},
                                      Currency{9007199254740993},
                                      nullptr};
  for (std::size_t i = 0; i < 24; ++i) {
    const bool nulls = i % 6 == 5;
    const Magnitude& scaled = decimals[i % decimals.size()];
    const DecimalParts dec = DecimalOf(scaled);
    Magnitude other = decimals[(i + 3) % decimals.size()];
    other.negative = i % 2 == 1;
    const DecimalParts whole = DecimalOf(other);
    if (!nulls && !IsZero(scaled)) ++file.scaled_decimals;
    if (i % 5 != 4 && !IsZero(other)) ++file.whole_decimals;
    std::vector<WValue> row = {
        static_cast<int>(i),
        nulls ? WValue() : WValue(i % 4 == 0 ? std::string() : "bytes " + std::to_string(i)),
        nulls ? WValue() : WValue(std::string(i * 300, static_cast<char>('a' + i))),
        larges[i % larges.size()],
        nulls ? WValue() : WValue(Currency{static_cast<std::int64_t>(0x0123456789ABCDEFull * (i + 1))}),
        Currency{static_cast<std::int64_t>(0xFEDCBA9876543210ull - i)}};
    row.push_back(nulls ? WValue() : dec.sign);
    row.push_back(dec.high);
    row.push_back(dec.low);
    row.push_back(i % 5 == 4 ? WValue() : whole.sign);
    row.push_back(whole.high);
    row.push_back(whole.low);
    t.rows.push_back(std::move(row));
  }
  const std::filesystem::path path = folder / "retyped.mdb";
  test_support::WriteDatabase(path, {t});
  test_support::RetypeColumn(path, "bin", test_support::kBinaryType);
  test_support::RetypeColumn(path, "ole", test_support::kOleType);
  test_support::RetypeColumn(path, "large", kLargeNumberType);
  MergeFixedColumns(path, {"guid", "guid_low"}, kGuidType);
  MergeFixedColumns(path, {"dec", "dec_high", "dec_low"}, test_support::kDecimalType, 28, 4);
  MergeFixedColumns(path, {"whole", "whole_high", "whole_low"}, test_support::kDecimalType, 28, 0);
  file.path = path.string();
  return file;
}

std::vector<Known> RetypedFileKnown(const RetypedFile& file) {
  return {{"retyped", "dec", Quirk::kLibmdbDecimalScaleFromPrecision, file.scaled_decimals},
          {"retyped", "whole", Quirk::kLibmdbDecimalScaleFromPrecision, file.whole_decimals}};
}

TEST(DifferentialTest, WrittenFileOfTypesTheWriterDoesNotWrite) {
  test_support::TempDir dir;
  RetypedFile file;
  ASSERT_NO_FATAL_FAILURE(file = WriteRetypedFile(dir.path()));
  // The retyped and merged columns are what they were made to be.
  auto libmdb = test_support::OpenWithLibmdb(file.path);
  const auto& columns = libmdb->tables()[0].columns;
  ASSERT_EQ(columns.size(), 7u);
  EXPECT_EQ(columns[1].type_name, "Binary");
  EXPECT_EQ(columns[2].type_name, "OLE Object");
  EXPECT_EQ(KindName(columns[3].kind), "BigInt");
  EXPECT_EQ(KindName(columns[4].kind), "Guid");
  EXPECT_EQ(KindName(columns[5].kind), "Decimal");
  EXPECT_EQ(KindName(columns[6].kind), "Decimal");
  const std::optional<FileRead> read = ReadWithMdbReader(file.path);
  ASSERT_TRUE(read && read->opened && read->tables.size() == 1);
  const auto& rows = read->tables[0].rows;
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_EQ(rows[0][5].text, "12345.6789");
  EXPECT_EQ(rows[1][5].text, "-12345.6789");
  EXPECT_EQ(rows[6][5].text, "999999999999999999999999.9999");
  EXPECT_EQ(rows[1][6].text, "-1");
  EXPECT_EQ(rows[3][6].text, "-9999999999999999999999999999");
  EXPECT_EQ(rows[0][4].text, "{89ABCDEF-4567-0123-1032-547698BADCFE}");
  EXPECT_EQ(rows[0][3].text, "-9223372036854775808");
  ExpectThreeReadersAgree("retyped.mdb", file.path, RetypedFileKnown(file));
}

// ---------------------------------------------------------------------------
// Moved and deleted rows.

std::vector<std::string> IdsOf(const FileRead& read) {
  std::vector<std::string> ids;
  for (const auto& row : read.tables.at(0).rows) ids.push_back(row.at(0).text);
  return ids;
}

std::vector<std::string> Texts(const std::vector<std::int32_t>& ids) {
  std::vector<std::string> out;
  for (const std::int32_t id : ids) out.push_back(std::to_string(id));
  return out;
}

// The read with its first table's rows in the order of ids (by their first
// column); a row whose id is not in ids is left out.
FileRead InOrder(const FileRead& read, const std::vector<std::string>& ids) {
  FileRead out = read;
  auto& rows = out.tables.at(0).rows;
  rows.clear();
  for (const std::string& id : ids) {
    for (const auto& row : read.tables.at(0).rows) {
      if (row.at(0).text == id) rows.push_back(row);
    }
  }
  return out;
}

// A moved row, one moved twice, a deleted moved row and a plainly deleted
// one, made as Jet makes them. The reader gives each moved row at its own
// place and no deleted one. libmdb and mdb-reader both pass over every place
// flagged 0x4000 and read every row flagged 0x8000: they give a moved row at
// its new place and bring the deleted rows back. That is checked as such;
// the values of the rows they share are compared as everywhere else.
TEST(DifferentialTest, MovedAndDeletedRows) {
  test_support::TempDir dir;
  const std::string path = (dir.path() / "moved.mdb").string();
  using namespace jetwriter;
  test_support::FixtureTable t{
      "t",
      {LongColumn("id"), TextColumn("pad", 255), MemoColumn("note"), CurrencyColumn("amount"), DateTimeColumn("at")},
      {}};
  for (int i = 0; i < 60; ++i) {
    t.rows.push_back({i, std::string(200, static_cast<char>('a' + i % 26)),
                      std::string(3000, static_cast<char>('A' + i % 26)) + std::to_string(i),
                      Currency{i * 12345ll - 99999}, DateTime{36525.25 + i}});
  }
  test_support::WriteDatabase(path, {t});
  test_support::RowPlaces raw(path);
  ASSERT_GE(raw.data_pages().size(), 3u);
  const std::uint32_t p0 = raw.data_pages()[0], p1 = raw.data_pages()[1], p2 = raw.data_pages()[2];
  for (const std::uint32_t page : {p0, p1, p2}) ASSERT_GE(raw.RowsOn(page), 10u);
  const std::vector<std::int32_t> places = raw.Ids();
  // Moved: p0's row 2 now lives at p1's row 3. Moved twice: p0's row 8 went
  // to p2's row 1, then on to p1's row 9. Deleted after it moved: p0's row
  // 4, which lived at p1's row 5. Deleted: p1's row 0.
  const std::int32_t a = raw.IdAt(p0, 2), b = raw.IdAt(p1, 3);
  const std::int32_t c = raw.IdAt(p0, 8), d = raw.IdAt(p2, 1), e = raw.IdAt(p1, 9);
  const std::int32_t f = raw.IdAt(p0, 4), g = raw.IdAt(p1, 5);
  const std::int32_t h = raw.IdAt(p1, 0);
  raw.PointTo(p0, 2, p1, 3);
  raw.AddFlags(p1, 3, test_support::kDeletedRow);
  raw.PointTo(p0, 8, p2, 1);
  raw.PointTo(p2, 1, p1, 9);
  raw.AddFlags(p2, 1, test_support::kDeletedRow);
  raw.AddFlags(p1, 9, test_support::kDeletedRow);
  raw.PointTo(p0, 4, p1, 5);
  raw.AddFlags(p0, 4, test_support::kDeletedRow);
  raw.AddFlags(p1, 5, test_support::kDeletedRow);
  raw.AddFlags(p1, 0, test_support::kDeletedRow);
  raw.Save();

  std::vector<std::int32_t> own = places;
  const auto erase = [&](std::int32_t id) { own.erase(std::find(own.begin(), own.end(), id)); };
  erase(b);
  std::replace(own.begin(), own.end(), a, b);
  erase(d);
  erase(e);
  std::replace(own.begin(), own.end(), c, e);
  erase(f);
  erase(g);
  erase(h);
  std::vector<std::int32_t> flagged_places = places;  // every place not flagged 0x4000
  for (const std::int32_t id : {a, c, d, f}) {
    flagged_places.erase(std::find(flagged_places.begin(), flagged_places.end(), id));
  }

  const FileRead reader = ReadWithReader(path);
  const FileRead libmdb = ReadWithLibmdb(path);
  const std::optional<FileRead> mdb_reader = ReadWithMdbReader(path);
  ASSERT_TRUE(reader.opened && libmdb.opened && mdb_reader && mdb_reader->opened);
  EXPECT_EQ(IdsOf(reader), Texts(own));
  EXPECT_EQ(IdsOf(libmdb), Texts(flagged_places));
  EXPECT_EQ(IdsOf(*mdb_reader), Texts(flagged_places));
  Comparison comparison("moved.mdb", {});
  const FileRead libmdb_in_order = InOrder(libmdb, Texts(own));
  const FileRead mdb_reader_in_order = InOrder(*mdb_reader, Texts(own));
  comparison.Compare(&reader, libmdb_in_order, mdb_reader_in_order);
  // The declared row count is the written one, 60, for all three.
  ExpectAgreement(comparison);
  EXPECT_EQ(comparison.values(), own.size() * t.columns.size());
}

// ---------------------------------------------------------------------------
// What only the reader that reads the file itself does.

// DAO refuses a file with a database password, or encrypted, with 3031 when
// no password is given: so does the reader. (libmdb and mdb-reader read the
// Jet 4 ones, which are not encrypted; neither reads the encrypted ACE ones:
// DifferentialSampleTest.)
TEST(ReaderOwnWaysTest, RefusesDatabasePasswordsAndEncryptionWith3031) {
  if (SamplesFolder().empty()) GTEST_SKIP() << kNoSamples;
  for (const SampleCase& sample : SampleCases()) {
    if (!sample.password) continue;
    SCOPED_TRACE(sample.file);
    int number = 0;
    std::string description;
    try {
      jet::JetFile::Open(SamplePath(sample.file));
    } catch (const EngineFailure& failure) {
      number = failure.error().number;
      description = failure.error().description;
    }
    EXPECT_EQ(number, 3031);
    EXPECT_EQ(description, "Not a valid password.");
  }
}

// The reader decodes Decimal (as exact text, at the column's own scale) and
// Large Number, and agrees with mdb-reader on every value; libmdb's
// Decimals are read at the wrong scale (the known disagreement).
TEST(ReaderOwnWaysTest, DecodesDecimalAndLargeNumber) {
  if (SamplesFolder().empty()) GTEST_SKIP() << kNoSamples;
  test_support::TempDir dir;
  RetypedFile file;
  ASSERT_NO_FATAL_FAILURE(file = WriteRetypedFile(dir.path()));
  auto reader = jet::JetFile::Open(file.path);
  const auto& columns = reader->tables()[0].columns;
  ASSERT_EQ(columns.size(), 7u);
  EXPECT_EQ(KindName(columns[3].kind), "BigInt");
  EXPECT_EQ(KindName(columns[5].kind), "Decimal");
  EXPECT_EQ(KindName(columns[6].kind), "Decimal");
  EXPECT_EQ(columns[5].type_name, "Decimal");
  ExpectThreeReadersAgree("retyped.mdb", file.path, RetypedFileKnown(file));
  const std::string bigint = SamplePath("V2016-bigint.accdb");
  if (!bigint.empty() && std::filesystem::exists(bigint)) {
    EXPECT_EQ(KindName(jet::JetFile::Open(bigint)->tables()[0].columns[1].kind), "BigInt");
  }
}

}  // namespace
}  // namespace arrevance
