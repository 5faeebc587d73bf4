/*
 * Lays changed column kinds over an open Jet file: the base class gets an edited copy of the table
 * definitions, while rows still come from the wrapped file. Each read passes through a sink that
 * turns Large Number text into an integer; the other kinds keep their fields as read.
 */
#include "tests/analysis/rekinded_jet_file.h"

#include <charconv>
#include <stdexcept>

namespace arrevance::test_support {
namespace {

std::vector<jet::TableInfo> Rekinded(std::vector<jet::TableInfo> tables, const std::vector<Rekinding>& rekindings) {
  for (const Rekinding& r : rekindings) {
    bool found = false;
    for (jet::TableInfo& table : tables) {
      if (table.name != r.table) continue;
      for (jet::ColumnInfo& column : table.columns) {
        if (column.name != r.column) continue;
        column.kind = r.kind;
        column.type_name = r.type_name;
        found = true;
      }
    }
    if (!found) throw std::invalid_argument("no column " + r.table + "." + r.column);
  }
  return tables;
}

// Passes rows on with each Large Number's text read as its integer.
class RekindingSink final : public jet::RowSink {
 public:
  RekindingSink(jet::RowSink& sink, std::vector<bool> large_numbers)
      : sink_(sink), large_numbers_(std::move(large_numbers)) {}

  void AddRow(std::span<const jet::Field> fields) override {
    fields_.assign(fields.begin(), fields.end());
    for (std::size_t k = 0; k < fields_.size(); ++k) {
      // The flags go by position in the requested columns, not in the table.
      if (!large_numbers_[k] || fields_[k].null) continue;
      const std::string_view text = fields_[k].text;
      std::int64_t value = 0;
      const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
      // Parsing stops at the first character that doesn't fit, so "10.5" yields 10 with ".5" left
      // over; the end check rejects it.
      if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        throw std::invalid_argument("not a Large Number: " + std::string(text));
      }
      fields_[k].integer = value;
      fields_[k].text = {};
    }
    sink_.AddRow(fields_);
  }
  bool Restart() override { return sink_.Restart(); }

 private:
  jet::RowSink& sink_;
  std::vector<bool> large_numbers_;
  std::vector<jet::Field> fields_;
};

}  // namespace

// The base is initialised before file_, so file is still set when its path and tables are read.
RekindedJetFile::RekindedJetFile(std::unique_ptr<jet::JetFile> file, const std::vector<Rekinding>& rekindings)
    : JetFile(file->path(), Rekinded(file->tables(), rekindings)), file_(std::move(file)) {}

void RekindedJetFile::ReadRows(std::size_t table, std::span<const std::size_t> columns, jet::RowSink& sink) {
  std::vector<bool> large_numbers;
  // Kinds come from this object's tables, since the wrapped file still reports the written ones.
  for (const std::size_t c : columns)
    large_numbers.push_back(tables()[table].columns[c].kind == jet::ColumnKind::kBigInt);
  RekindingSink rekinding(sink, std::move(large_numbers));
  file_->ReadRows(table, columns, rekinding);
}

}  // namespace arrevance::test_support
