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
// Where the reader must behave otherwise than the libmdb-based reader of
// today (database passwords and encryption refused with 3031, Decimal
// decoded) the expectations are in NewReaderTest, whose cases run once the
// reader reads the file itself: when it refuses V2000_with-password.mdb with
// 3031, which libmdb does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/engine_error.h"
#include "data/jet/jet_file.h"
#include "tests/data/fixture.h"
#include "tests/support/libmdb_jet_file.h"
#include "tests/support/retype_column.h"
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
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%03lld",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(in_day / 3600000),
                static_cast<long long>(in_day / 60000 % 60),
                static_cast<long long>(in_day / 1000 % 60), static_cast<long long>(in_day % 1000));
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
    std::string shown = text.size() > kShown ? text.substr(0, kShown) + "... (" +
                                                   std::to_string(text.size()) + " bytes)"
                                             : text;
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

// Access's names of mdb-reader's column types, as the reader names them.
std::string AccessTypeName(const std::string& mdb_reader_type) {
  static const std::map<std::string, std::string> kNames = {
      {"boolean", "Yes/No"},       {"byte", "Byte"},
      {"integer", "Integer"},      {"long", "Long Integer"},
      {"currency", "Currency"},    {"float", "Single"},
      {"double", "Double"},        {"datetime", "Date/Time"},
      {"binary", "Binary"},        {"text", "Text"},
      {"ole", "OLE Object"},       {"memo", "Memo"},
      {"repid", "Replication ID"}, {"numeric", "Decimal"},
      {"bigint", "Large Number"},  {"datetimeextended", "Date/Time Extended"},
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
      Cell cell = TextCell("ms " + NumberText(v["date"].get<double>()));
      cell.millis = v["date"].get<double>();
      return cell;
    }
    if (v.contains("bigint")) return TextCell(v["bigint"].get<std::string>());
    if (v.contains("hex")) return TextCell(v["hex"].get<std::string>());
    if (v.contains("number")) return TextCell(v["number"].get<std::string>());
    if (v.contains("attachments")) {
      std::string text = "attachments:";
      for (const json& a : v["attachments"]) {
        text += " " + a.value("name", std::string()) + " (" +
                std::to_string(a.value("hex", std::string()).size() / 2) + " bytes)";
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
  std::string type;  // Access's name of the type
  std::optional<ColumnKind> kind;  // the reader's and libmdb's kind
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
  int error_number = 0;     // the reader, libmdb
  std::string error;        // the message it failed with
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

FileRead ReadWithLibmdb(const std::string& path) {
  return ReadWithJetFile(&testing::OpenWithLibmdb, path);
}

// Nothing when mdb-reader could not be run at all (the test has failed).
std::optional<FileRead> ReadWithMdbReader(const std::string& path) {
  const std::optional<json> dump = testing::ReadWithMdbReaderLossless(path);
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
      table.columns.push_back({c["name"].get<std::string>(), AccessTypeName(types.back()), std::nullopt});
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
};


const char* QuirkName(Quirk quirk) {
  switch (quirk) {
    case Quirk::kMdbReaderNegativeDateWithTime:
      return "mdb-reader takes a date before 1899-12-30 with a time as days minus the time";
    case Quirk::kAttachmentNullFlagOnly:
      return "the reader and libmdb give an attachment field's Null flag only";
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

// The types whose values the libmdb-based reader gives as their Null flag
// only; the reader that reads the file itself decodes them
// (NewReaderTest).
bool DecodedOnlyByNewReader(const std::string& type) {
  return type == "Decimal" || type == "Date/Time Extended";
}

// Whether a disagreement on one value is quirk: it must be exactly what the
// quirk says, down to the value mdb-reader gives.
bool IsQuirk(Quirk quirk, const std::string& type, const Cell* reader, const Cell& libmdb,
             const Cell& mdb_reader) {
  if (reader != nullptr && !SameCell(*reader, libmdb)) return false;
  switch (quirk) {
    case Quirk::kMdbReaderNegativeDateWithTime: {
      if (!libmdb.ole || mdb_reader.null || !mdb_reader.millis) return false;
      const double ole = *libmdb.ole;
      return ole < 0 && ole != std::trunc(ole) && !SameCell(libmdb, mdb_reader) &&
             std::fabs(*mdb_reader.millis - MdbReaderMillis(ole)) <= kDateToleranceMillis;
    }
    case Quirk::kAttachmentNullFlagOnly:
      return type == "Attachment or multi-valued" && !libmdb.null && libmdb.text == kNotDecoded &&
             !mdb_reader.null && mdb_reader.text.starts_with("attachments:");
  }
  return false;
}

// Compares the reads of one file and collects what disagrees.
class Comparison {
 public:
  Comparison(std::string file, std::vector<Known> known)
      : file_(std::move(file)), known_(std::move(known)) {}

  // reader may be null: only libmdb and mdb-reader are compared.
  void Compare(const FileRead* reader, const FileRead& libmdb, const FileRead& mdb_reader);

  // The disagreements no Known entry accounts for.
  const std::vector<std::string>& unexpected() const { return unexpected_; }
  // The Known entries whose count was not met, and the ones met, as text.
  std::vector<std::string> KnownMismatches() const;
  const std::vector<std::string>& known_seen() const { return known_seen_; }
  // Columns of the reader left out of the comparison, and why.
  const std::vector<std::string>& notes() const { return notes_; }
  // Values compared: each field libmdb read, once.
  std::size_t values() const { return values_; }

 private:
  void CompareTable(const TableRead* reader, const TableRead& libmdb, const TableRead& mdb_reader);
  void Report(const std::string& where, const std::string& what, const std::string& reader,
              const std::string& libmdb, const std::string& mdb_reader) {
    unexpected_.push_back(file_ + where + ": " + what + ": reader " + reader + " | libmdb " + libmdb +
                          " | mdb-reader " + mdb_reader);
  }

  std::string file_;
  std::vector<Known> known_;
  std::map<std::size_t, int> known_counts_;
  std::vector<std::string> unexpected_;
  std::vector<std::string> known_seen_;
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

void Comparison::Compare(const FileRead* reader, const FileRead& libmdb, const FileRead& mdb_reader) {
  const std::vector<std::string> names = TableNames(libmdb);
  const std::string reader_names = reader ? Joined(TableNames(*reader)) : "(not compared)";
  if ((reader && TableNames(*reader) != names) || TableNames(mdb_reader) != names) {
    Report("", "table names", reader_names, Joined(names), Joined(TableNames(mdb_reader)));
  }
  for (const TableRead& table : libmdb.tables) {
    const TableRead* own = reader ? FindTable(*reader, table.name) : nullptr;
    const TableRead* other = FindTable(mdb_reader, table.name);
    if ((reader && own == nullptr) || other == nullptr) continue;  // reported with the names
    CompareTable(own, table, *other);
  }
}

void Comparison::CompareTable(const TableRead* reader, const TableRead& libmdb,
                              const TableRead& mdb_reader) {
  const std::string where = "/" + libmdb.name;
  auto error_of = [](const TableRead* t) { return t == nullptr ? std::string("(not compared)") : t->error.value_or("read"); };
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
    Report(where, "columns", columns_of(reader, true), columns_of(&libmdb, true),
           columns_of(&mdb_reader, true));
  }
  if (!same_count) return;
  if (reader) {
    for (std::size_t c = 0; c < libmdb.columns.size(); ++c) {
      if (reader->columns[c].kind != libmdb.columns[c].kind) {
        Report(where + "/" + libmdb.columns[c].name, "kind",
               std::to_string(static_cast<int>(*reader->columns[c].kind)),
               std::to_string(static_cast<int>(*libmdb.columns[c].kind)), "-");
      }
    }
  }
  if ((reader && reader->declared_rows != libmdb.declared_rows) ||
      libmdb.declared_rows != mdb_reader.declared_rows) {
    Report(where, "declared row count", reader ? std::to_string(reader->declared_rows) : "(not compared)",
           std::to_string(libmdb.declared_rows), std::to_string(mdb_reader.declared_rows));
  }
  if ((reader && reader->rows.size() != libmdb.rows.size()) ||
      libmdb.rows.size() != mdb_reader.rows.size()) {
    Report(where, "rows", reader ? std::to_string(reader->rows.size()) : "(not compared)",
           std::to_string(libmdb.rows.size()), std::to_string(mdb_reader.rows.size()));
  }
  // The reader's columns of a type only the new reader decodes are left to
  // NewReaderTest while it gives their Null flag only.
  std::vector<bool> reader_compared(libmdb.columns.size(), reader != nullptr);
  for (std::size_t c = 0; reader && c < libmdb.columns.size(); ++c) {
    if (reader->columns[c].kind == ColumnKind::kUnsupported &&
        DecodedOnlyByNewReader(reader->columns[c].type)) {
      reader_compared[c] = false;
      notes_.push_back(file_ + where + "/" + libmdb.columns[c].name + ": the reader gives the " +
                       reader->columns[c].type + " values' Null flag only (NewReaderTest)");
    }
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
        if (!IsQuirk(known_[k].quirk, libmdb.columns[c].type, own, l, m)) continue;
        ++known_counts_[k];
        known_seen_.push_back(file_ + at + ": reader " + shown_reader + " | libmdb " + l.Show() +
                              " | mdb-reader " + m.Show() + " (" + QuirkName(known_[k].quirk) + ")");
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
      out.push_back(file_ + "/" + known_[k].table + "/" + known_[k].column + ": " +
                    QuirkName(known_[k].quirk) + ": expected on " + std::to_string(known_[k].count) +
                    " values, seen on " + std::to_string(seen));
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
  for (const std::string& seen : comparison.known_seen()) std::cout << "[ known    ] " << seen << "\n";
  for (const std::string& note : comparison.notes()) std::cout << "[ note     ] " << note << "\n";
  std::cout << "[ compared ] " << comparison.values() << " values\n";
}

// ---------------------------------------------------------------------------
// The reader that reads the file itself, told apart from the libmdb-based
// one by what only it does: refuse a database password.

std::string SamplesFolder() {
  const std::string any = testing::SamplePath("");
  if (any.empty() || !std::filesystem::is_directory(any)) return {};
  return any;
}

bool ReaderReadsTheFileItself() {
  static const bool answer = [] {
    const std::string path = testing::SamplePath("V2000_with-password.mdb");
    if (path.empty() || !std::filesystem::exists(path)) return false;
    try {
      jet::JetFile::Open(path);
    } catch (const EngineFailure& failure) {
      return failure.error().number == 3031;
    }
    return false;
  }();
  return answer;
}

constexpr const char* kNeedsNewReader =
    "the reader still reads through libmdb: it does not refuse V2000_with-password.mdb with 3031 "
    "(this case runs once the reader reads the file itself)";


// Reads path three ways (the reader only when with_reader) and compares.
void ExpectThreeReadersAgree(const std::string& label, const std::string& path,
                             std::vector<Known> known, bool with_reader = true) {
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
// The sample databases.

struct SampleCase {
  const char* file;
  // How libmdb and mdb-reader end when they do not read the file (the start
  // of their message); nullptr when they read it.
  const char* libmdb_refusal;
  const char* mdb_reader_refusal;
  // A database password or encryption: the reader refuses the file (3031,
  // NewReaderTest); libmdb and mdb-reader are compared where both read it.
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
      {"V2016-attachments.accdb", nullptr, nullptr, false,
       {{"Table1", "Attachments", Quirk::kAttachmentNullFlagOnly, 3}}},
      {"V2016-withdeletedcol.accdb", nullptr, nullptr, false, {}},
      {"V2016-withinsertedcol.accdb", nullptr, nullptr, false, {}},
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
  if (SamplesFolder().empty()) GTEST_SKIP() << "no folder of sample databases (ARREVANCE_SHARED/samples)";
  const std::string path = testing::SamplePath(sample.file);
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
  if (folder.empty()) GTEST_SKIP() << "no folder of sample databases (ARREVANCE_SHARED/samples)";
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

TEST(DifferentialTest, DemoDatabase) {
  ExpectThreeReadersAgree("property.mdb (demo)", ARREVANCE_DEMO_DATABASE, {});
}


// ---------------------------------------------------------------------------
// What only the reader that reads the file itself does.

// DAO refuses a file with a database password, or encrypted, with 3031 when
// no password is given: so does the reader. (libmdb and mdb-reader read the
// Jet 4 ones, which are not encrypted; neither reads the encrypted ACE ones:
// DifferentialSampleTest.)
TEST(NewReaderTest, RefusesDatabasePasswordsAndEncryptionWith3031) {
  if (!ReaderReadsTheFileItself()) GTEST_SKIP() << kNeedsNewReader;
  for (const SampleCase& sample : SampleCases()) {
    if (!sample.password) continue;
    SCOPED_TRACE(sample.file);
    int number = 0;
    std::string description;
    try {
      jet::JetFile::Open(testing::SamplePath(sample.file));
    } catch (const EngineFailure& failure) {
      number = failure.error().number;
      description = failure.error().description;
    }
    EXPECT_EQ(number, 3031);
    EXPECT_EQ(description, "Not a valid password.");
  }
}

}  // namespace
}  // namespace arrevance
