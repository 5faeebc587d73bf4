// The small Jet databases the fuzz targets start from, written with the Jet
// writer: a property database with the tables the variance check reads, and
// one table with a column of every kind the reader decodes (Nulls, empty
// texts, apostrophes, non-Latin text and memos long enough for long-value
// pages among them).
#ifndef ARREVANCE_TESTS_FUZZ_SEED_DATABASES_H_
#define ARREVANCE_TESTS_FUZZ_SEED_DATABASES_H_

#include <filesystem>

namespace arrevance::fuzz {

// Writes the property database (options, glcodes, tenancy, rent_periods,
// revenues, kinds) to path. Throws on failure.
void WritePropertySeed(const std::filesystem::path& path);

// Writes a database with only the table of every kind to path.
void WriteKindsSeed(const std::filesystem::path& path);

}  // namespace arrevance::fuzz

#endif  // ARREVANCE_TESTS_FUZZ_SEED_DATABASES_H_
