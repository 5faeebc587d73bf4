/*
 * Stores column values in as few bytes as the data so far allows, moving the whole column to wider
 * storage when something no longer fits. ScaledColumn goes from narrow integers to wide ones;
 * TextIdColumn keeps a one-byte code per row, then a two-byte code, then the ids themselves. A
 * code is an index into ids_, and code_of_ leads back from id to code while rows are added. The
 * size given to reserve is remembered, so that storage set up later can be reserved too.
 */
#include "data/sql/compact_column.h"

#include <algorithm>
#include <cassert>

namespace arrevance::sql {

void ScaledColumn::reserve(std::size_t n) {
  reserved_ = n;
  if (wide_) {
    wide_values_.reserve(n);
  } else {
    narrow_values_.reserve(n);
  }
}

void ScaledColumn::Append(const std::int64_t* from, const std::int64_t* to) {
  for (const std::int64_t* p = from; p != to; ++p) push_back(*p);
}

// Returns to narrow storage for refilling. Widen gave up the narrow buffer, hence the new reserve.
void ScaledColumn::clear() {
  narrow_values_.clear();
  wide_values_.clear();
  wide_values_.shrink_to_fit();
  wide_ = false;
  narrow_values_.reserve(reserved_);
}

void ScaledColumn::Widen() {
  assert(!wide_);
  // The + 1 leaves room for the value that PushWide adds right after, so that push need not
  // reallocate.
  wide_values_.reserve(std::max(reserved_, narrow_values_.size() + 1));
  wide_values_.assign(narrow_values_.begin(), narrow_values_.end());
  narrow_values_.clear();
  narrow_values_.shrink_to_fit();
  wide_ = true;
}

void ScaledColumn::PushWide(std::int64_t value) {
  if (!wide_) Widen();
  wide_values_.push_back(value);
}

void TextIdColumn::reserve(std::size_t n) {
  reserved_ = n;
  if (width_ == 1) {
    bytes_.reserve(n);
  } else if (width_ == 2) {
    pairs_.reserve(n);
  } else {
    direct_.reserve(n);
  }
}

// Gives id the next free code, its place in ids_. The 257th entry would get code 256, too big for
// a byte, so the column first widens to two bytes and the code stays valid. When 65536 codes are
// used up the column changes to plain ids, and the 0 returned then is not a code.
std::uint32_t TextIdColumn::NewCode(TextId id) {
  const auto code = static_cast<std::uint32_t>(ids_.size());
  const std::uint32_t limit = width_ == 1 ? 0x100u : 0x10000u;
  if (code == limit) {
    Widen();
    if (width_ == 4) return 0;
  }
  ids_.push_back(id);
  if (id != kNullText) {
    // Growth at least doubles the table, so rising ids do not resize it each time: id 10 with 8
    // slots gives 16, not 11.
    if (id >= code_of_.size()) code_of_.resize(std::max<std::size_t>(id + 1, code_of_.size() * 2), kNoCode);
    code_of_[id] = code;
  }
  return code;
}

// One byte a row to two, or two to the ids themselves.
void TextIdColumn::Widen() {
  if (width_ == 1) {
    pairs_.reserve(std::max(reserved_, bytes_.size() + 1));
    pairs_.assign(bytes_.begin(), bytes_.end());
    bytes_.clear();
    bytes_.shrink_to_fit();
    width_ = 2;
    return;
  }
  assert(width_ == 2);
  direct_.reserve(std::max(reserved_, pairs_.size() + 1));
  // Codes must be turned into ids before ids_ is emptied below.
  for (const std::uint16_t code : pairs_) direct_.push_back(ids_[code]);
  pairs_.clear();
  pairs_.shrink_to_fit();
  ids_.clear();
  ids_.shrink_to_fit();
  code_of_.clear();
  code_of_.shrink_to_fit();
  width_ = 4;
}

void TextIdColumn::Append(const TextId* ids, std::size_t n) {
  std::size_t i = 0;
  // Runs of one width: a known id's code is looked up; a new id may widen
  // the column, after which the rest goes on in the new width.
  while (i < n && width_ != 4) {
    const int width = width_;
    for (; i < n && width_ == width; ++i) {
      const TextId id = ids[i];
      const std::uint32_t known = id < code_of_.size() ? code_of_[id] : kNoCode;
      const std::uint32_t code = known != kNoCode ? known : CodeOf(id);
      // CodeOf may just have widened the column, and the new code may then not fit a byte; Store
      // takes that row.
      if (width == 1 && width_ == 1) {
        bytes_.push_back(static_cast<std::uint8_t>(code));
        ++size_;
      } else {
        Store(id, code);
      }
    }
  }
  if (i < n) {
    direct_.insert(direct_.end(), ids + i, ids + n);
    size_ += n - i;
  }
}

void TextIdColumn::Gather(std::size_t from, std::size_t n, TextId* out) const {
  assert(from + n <= size_);
  switch (width_) {
    case 1:
      for (std::size_t i = 0; i < n; ++i) out[i] = ids_[bytes_[from + i]];
      break;
    case 2:
      for (std::size_t i = 0; i < n; ++i) out[i] = ids_[pairs_[from + i]];
      break;
    default:
      std::copy(direct_.begin() + static_cast<std::ptrdiff_t>(from),
                direct_.begin() + static_cast<std::ptrdiff_t>(from + n), out);
      break;
  }
}

// Counts rows by code, so the ids come out in the order their codes were given. Once the column
// holds plain ids there are no codes to count by: the answer is false and out is left empty.
bool TextIdColumn::CountDistinct(std::vector<std::pair<TextId, std::size_t>>& out) const {
  out.clear();
  if (width_ == 4) return false;
  std::vector<std::size_t> counts(ids_.size(), 0);
  if (width_ == 1) {
    for (const std::uint8_t code : bytes_) ++counts[code];
  } else {
    for (const std::uint16_t code : pairs_) ++counts[code];
  }
  for (std::size_t code = 0; code < ids_.size(); ++code) {
    if (counts[code] != 0) out.emplace_back(ids_[code], counts[code]);
  }
  return true;
}

// For when the last row is in: Gather and CountDistinct need only ids_. Append relies on code_of_
// to recognise ids that already have a code.
void TextIdColumn::Seal() {
  code_of_.clear();
  code_of_.shrink_to_fit();
}

void TextIdColumn::clear() {
  bytes_.clear();
  pairs_.clear();
  direct_.clear();
  pairs_.shrink_to_fit();
  direct_.shrink_to_fit();
  ids_.clear();
  code_of_.clear();
  null_code_ = kNoCode;
  width_ = 1;
  size_ = 0;
  bytes_.reserve(reserved_);
}

}  // namespace arrevance::sql
