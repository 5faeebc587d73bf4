// make-case-fold-table CaseFolding.txt OUTPUT.h
//
// Writes the table of Unicode's simple case folding that sql/case_fold.cc
// folds text with: CaseFolding.txt's entries of status C (common) and S
// (simple), never F (full, a string) or T (Turkic).
//
// The table has three levels, so that a lookup is three loads from about six
// kilobytes and no search:
//   kBlock[c >> kBlockBits]            which block of kBlockSize code points c lies in,
//   kDeltaIndex[block][c & kBlockMask] which of the distinct differences applies,
//   kDelta[index]                      the folding minus the code point.
// Blocks that fold alike are stored once; code points above kLastFolded fold
// to themselves. The program checks its table against every entry before it
// writes it, and writes the same bytes for the same input.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr unsigned kBlockBits = 7;
constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;

struct CaseFolding {
  std::string version;                // "15.0.0", from the file's first line
  std::map<char32_t, char32_t> fold;  // code point -> its simple folding
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  std::cerr << "make-case-fold-table: " << where << ": " << what << "\n";
  std::exit(1);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A code point written as 4 to 6 hexadecimal digits, or nothing.
std::optional<char32_t> ParseCodePoint(std::string_view s) {
  if (s.size() < 4 || s.size() > 6) return std::nullopt;
  char32_t value = 0;
  for (char ch : s) {
    unsigned digit = 0;
    if (ch >= '0' && ch <= '9') {
      digit = static_cast<unsigned>(ch - '0');
    } else if (ch >= 'A' && ch <= 'F') {
      digit = static_cast<unsigned>(ch - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  if (value > kLastCodePoint) return std::nullopt;
  return value;
}

// The version in the first line, "# CaseFolding-15.0.0.txt".
std::string ParseVersion(const std::string& line, const std::string& where) {
  constexpr std::string_view kPrefix = "# CaseFolding-";
  constexpr std::string_view kSuffix = ".txt";
  std::string_view s = Trim(line);
  if (s.substr(0, kPrefix.size()) != kPrefix || s.size() <= kPrefix.size() + kSuffix.size() ||
      s.substr(s.size() - kSuffix.size()) != kSuffix) {
    Fail(where, "the first line does not name the file's version (# CaseFolding-X.Y.Z.txt)");
  }
  std::string version{s.substr(kPrefix.size(), s.size() - kPrefix.size() - kSuffix.size())};
  if (version.find_first_not_of("0123456789.") != std::string::npos) Fail(where, "unreadable version " + version);
  return version;
}

CaseFolding Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "cannot be read (Debian's unicode-data installs it as /usr/share/unicode/CaseFolding.txt)");
  CaseFolding result;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = path + ":" + std::to_string(number);
    if (number == 1) result.version = ParseVersion(line, where);
    std::string_view s{line};
    s = s.substr(0, s.find('#'));
    if (Trim(s).empty()) continue;
    // <code>; <status>; <mapping>; # <name>
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
      const std::size_t semicolon = s.find(';', start);
      fields.push_back(Trim(s.substr(start, semicolon - start)));
      if (semicolon == std::string_view::npos) break;
      start = semicolon + 1;
    }
    if (fields.size() != 4 || !fields[3].empty()) Fail(where, "not <code>; <status>; <mapping>;");
    const std::optional<char32_t> code = ParseCodePoint(fields[0]);
    if (!code) Fail(where, "unreadable code point");
    const std::string_view status = fields[1];
    if (status == "F" || status == "T") continue;
    if (status != "C" && status != "S") Fail(where, "unknown status " + std::string{status});
    const std::optional<char32_t> mapping = ParseCodePoint(fields[2]);
    if (!mapping) Fail(where, "a simple folding must be one code point");
    if (!result.fold.emplace(*code, *mapping).second) Fail(where, "a second C or S entry for one code point");
  }
  if (result.version.empty() || result.fold.empty()) Fail(path, "holds no case folding");
  return result;
}

struct Table {
  char32_t last_folded = 0;
  std::vector<std::uint8_t> block;                                // per block of code points
  std::vector<std::array<std::uint8_t, kBlockSize>> delta_index;  // the distinct blocks
  std::vector<std::int32_t> delta;                                // the distinct differences
  std::vector<char32_t> first_use;                                // each distinct block's first code point
};

Table Build(const CaseFolding& folding) {
  Table table;
  table.last_folded = folding.fold.rbegin()->first;
  table.delta.push_back(0);  // index 0: folds to itself
  std::map<std::int32_t, std::uint8_t> index_of_delta{{0, 0}};
  std::map<std::array<std::uint8_t, kBlockSize>, std::uint8_t> index_of_block;
  const std::size_t blocks = (table.last_folded >> kBlockBits) + 1;
  for (std::size_t b = 0; b < blocks; ++b) {
    std::array<std::uint8_t, kBlockSize> indices{};
    for (std::size_t i = 0; i < kBlockSize; ++i) {
      const auto c = static_cast<char32_t>((b << kBlockBits) + i);
      const auto found = folding.fold.find(c);
      if (found == folding.fold.end()) continue;
      const std::int32_t d = static_cast<std::int32_t>(found->second) - static_cast<std::int32_t>(c);
      auto [at, added] = index_of_delta.emplace(d, static_cast<std::uint8_t>(table.delta.size()));
      if (added) {
        if (table.delta.size() > 0xFF) Fail("table", "more than 256 distinct differences");
        table.delta.push_back(d);
      }
      indices[i] = at->second;
    }
    auto [at, added] = index_of_block.emplace(indices, static_cast<std::uint8_t>(table.delta_index.size()));
    if (added) {
      if (table.delta_index.size() > 0xFF) Fail("table", "more than 256 distinct blocks");
      table.delta_index.push_back(indices);
      table.first_use.push_back(static_cast<char32_t>(b << kBlockBits));
    }
    table.block.push_back(at->second);
  }
  return table;
}

// The table's folding of c, as sql/case_fold.cc looks it up.
char32_t Lookup(const Table& table, char32_t c) {
  if (c > table.last_folded) return c;
  const std::uint8_t index = table.delta_index[table.block[c >> kBlockBits]][c & (kBlockSize - 1)];
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + table.delta[index]);
}

void Check(const Table& table, const CaseFolding& folding) {
  for (char32_t c = 0; c <= kLastCodePoint; ++c) {
    const auto found = folding.fold.find(c);
    const char32_t expected = found == folding.fold.end() ? c : found->second;
    if (Lookup(table, c) != expected) Fail("table", "does not give CaseFolding.txt's folding of a code point");
  }
}

std::string Hex(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(c));
  return buffer;
}

std::string Write(const Table& table, const CaseFolding& folding) {
  std::ostringstream out;
  const std::size_t bytes = table.block.size() + table.delta_index.size() * kBlockSize + table.delta.size() * 4;
  out << "// Unicode " << folding.version << "'s simple case folding (CaseFolding.txt, statuses C and S):\n"
      << "// the code point c folds to c + kDelta[kDeltaIndex[kBlock[c >> kBlockBits]][c & kBlockMask]],\n"
      << "// and every code point above kLastFolded to itself. " << folding.fold.size() << " code points fold; "
      << table.delta_index.size() << " distinct\n"
      << "// blocks of " << kBlockSize << ", " << table.delta.size() << " distinct differences, " << bytes
      << " bytes.\n"
      << "//\n"
      << "// Written by tools/casefold (make-case-fold-table) from CaseFolding-" << folding.version << ".txt;\n"
      << "// do not edit. To remake it from the installed /usr/share/unicode/CaseFolding.txt:\n"
      << "//   cmake --build build/dev --target case_fold_table\n"
      << "#ifndef ARREVANCE_SQL_CASE_FOLD_TABLE_H_\n"
      << "#define ARREVANCE_SQL_CASE_FOLD_TABLE_H_\n"
      << "\n"
      << "#include <cstdint>\n"
      << "\n"
      << "namespace arrevance::sql::case_fold_table {\n"
      << "\n"
      << "inline constexpr char kUnicodeVersion[] = \"" << folding.version << "\";\n"
      << "inline constexpr char32_t kLastFolded = 0x" << Hex(table.last_folded) << ";\n"
      << "inline constexpr unsigned kBlockBits = " << kBlockBits << ";\n"
      << "inline constexpr char32_t kBlockMask = 0x" << Hex(static_cast<char32_t>(kBlockSize - 1)) << ";\n"
      << "\n"
      << "// The block of U+" << Hex(0) << "..U+" << Hex(table.last_folded) << ", per " << kBlockSize
      << " code points.\n"
      << "inline constexpr std::uint8_t kBlock[" << table.block.size() << "] = {";
  for (std::size_t i = 0; i < table.block.size(); ++i) {
    out << (i % 24 == 0 ? "\n    " : " ") << static_cast<unsigned>(table.block[i]) << ",";
  }
  out << "\n};\n"
      << "\n"
      << "// Each block's index into kDelta, per code point.\n"
      << "inline constexpr std::uint8_t kDeltaIndex[" << table.delta_index.size() << "][" << kBlockSize << "] = {\n";
  for (std::size_t b = 0; b < table.delta_index.size(); ++b) {
    out << "    {  // " << b << ", first used by U+" << Hex(table.first_use[b]) << "..U+"
        << Hex(static_cast<char32_t>(table.first_use[b] + kBlockSize - 1));
    for (std::size_t i = 0; i < kBlockSize; ++i) {
      out << (i % 32 == 0 ? "\n        " : " ") << static_cast<unsigned>(table.delta_index[b][i]) << ",";
    }
    out << "\n    },\n";
  }
  out << "};\n"
      << "\n"
      << "// The folding minus the code point.\n"
      << "inline constexpr std::int32_t kDelta[" << table.delta.size() << "] = {";
  for (std::size_t i = 0; i < table.delta.size(); ++i) {
    out << (i % 12 == 0 ? "\n    " : " ") << table.delta[i] << ",";
  }
  out << "\n};\n"
      << "\n"
      << "}  // namespace arrevance::sql::case_fold_table\n"
      << "\n"
      << "#endif  // ARREVANCE_SQL_CASE_FOLD_TABLE_H_\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make-case-fold-table CaseFolding.txt OUTPUT.h\n";
    return 2;
  }
  const CaseFolding folding = Read(argv[1]);
  const Table table = Build(folding);
  Check(table, folding);
  const std::string text = Write(table, folding);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) Fail(argv[2], "cannot be written");
  return 0;
}
