// The compact stores of a loaded column's fields, which on a large table
// are most of the engine's memory:
//
// - ScaledColumn keeps 64-bit whole numbers (Currency's ten-thousandths) in
//   32 bits each while every one of them fits, and in 64 from the first
//   that does not.
// - TextIdColumn keeps text ids (kNullText for Null) as codes into the
//   column's own list of the distinct ids it holds: a byte each while there
//   are at most 256 of them, two bytes up to 65,536, and the ids themselves
//   beyond. A column of group codes or of tenant codes, repeated on millions
//   of rows, then costs one or two bytes a row.
// - RealColumn keeps floating values (Single, Double, Date/Time) the same
//   way: codes into the column's own list of its distinct values (told
//   apart bit for bit), one byte or two a row, and the values themselves
//   beyond 65,536 of them. The dates of a table of periods repeat from
//   tenancy to tenancy, and then cost one or two bytes a row instead of 8.
// - IntegerColumn keeps 32-bit whole numbers (Yes/No to Long) in one byte
//   each while every one of them fits 8 bits, in two while they fit 16, and
//   in four from the first that does not.
//
// A store that changes width rewrites its rows where they are (RowBlock):
// they are never held twice, as a copy into a wider store would hold them.
//
// Both give back exactly what was appended.
#ifndef ARREVANCE_SQL_COMPACT_COLUMN_H_
#define ARREVANCE_SQL_COMPACT_COLUMN_H_

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "sql/text_pool.h"

namespace arrevance::sql {

class ScaledColumn {
 public:
  std::int64_t operator[](std::size_t row) const { return wide_ ? wide_values_[row] : narrow_values_[row]; }
  std::size_t size() const { return wide_ ? wide_values_.size() : narrow_values_.size(); }
  bool empty() const { return size() == 0; }
  // Whether every value kept fits 32 bits (then each is kept in 32).
  bool narrow() const { return !wide_; }
  // The values, while narrow(); empty otherwise.
  std::span<const std::int32_t> narrow_values() const { return narrow_values_; }

  void reserve(std::size_t n);
  void push_back(std::int64_t value) {
    if (!wide_ && value >= INT32_MIN && value <= INT32_MAX) {
      narrow_values_.push_back(static_cast<std::int32_t>(value));
    } else {
      PushWide(value);
    }
  }
  // Appends values[from, to).
  void Append(const std::int64_t* from, const std::int64_t* to);
  void clear();

 private:
  void Widen();
  void PushWide(std::int64_t value);

  bool wide_ = false;
  std::size_t reserved_ = 0;
  std::vector<std::int32_t> narrow_values_;
  std::vector<std::int64_t> wide_values_;
};

// The rows of a store in one block with room for them in their widest
// form, read and written at the store's present width: a change of width
// rewrites them where they are, from the last row to the first, so that
// they are never held twice. Room that no row has reached is never
// touched, so it takes no memory (only address space, and on Windows
// commit charge) until rows are written there.
class RowBlock {
 public:
  explicit RowBlock(std::size_t widest) : widest_(widest) {}
  RowBlock(const RowBlock&) = delete;
  RowBlock& operator=(const RowBlock&) = delete;
  RowBlock(RowBlock&&) = default;
  RowBlock& operator=(RowBlock&&) = default;
  ~RowBlock() = default;

  std::size_t size() const { return size_; }
  template <typename T>
  const T* rows() const {
    return reinterpret_cast<const T*>(block_.get());
  }
  template <typename T>
  T* rows() {
    return reinterpret_cast<T*>(block_.get());
  }
  // Room for n rows in all. REQUIRES: the rows are sizeof(T) wide.
  template <typename T>
  void Reserve(std::size_t n) {
    if (n > room_) Grow(n, sizeof(T));
  }
  // n more rows, to be written by the caller.
  template <typename T>
  T* Extend(std::size_t n) {
    if (room_ - size_ < n) Grow(std::max({size_ + n, room_ * 2, std::size_t{16}}), sizeof(T));
    T* at = rows<T>() + size_;
    size_ += n;
    return at;
  }
  template <typename T>
  void PushBack(T value) {
    *Extend<T>(1) = value;
  }
  // Every row from a From to the To that convert makes of it.
  template <typename From, typename To, typename Convert>
  void Widen(Convert convert) {
    static_assert(sizeof(To) > sizeof(From));
    assert(sizeof(To) <= widest_);
    unsigned char* p = block_.get();
    for (std::size_t r = size_; r-- > 0;) {
      From from;
      std::memcpy(&from, p + r * sizeof(From), sizeof from);
      const To to = convert(from);
      std::memcpy(p + r * sizeof(To), &to, sizeof to);
    }
  }
  void Clear() { size_ = 0; }

 private:
  // A new block with room for rows (copying the rows of width bytes).
  void Grow(std::size_t rows, std::size_t width);

  std::size_t widest_;
  std::unique_ptr<unsigned char[]> block_;
  std::size_t room_ = 0;
  std::size_t size_ = 0;
};

class TextIdColumn {
 public:
  TextId operator[](std::size_t row) const {
    switch (width_) {
      case 1: return ids_[rows_.rows<std::uint8_t>()[row]];
      case 2: return ids_[rows_.rows<std::uint16_t>()[row]];
      default: return rows_.rows<TextId>()[row];
    }
  }
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.size() == 0; }
  // push_back of ids[0], ..., ids[n - 1].
  void Append(const TextId* ids, std::size_t n);
  // push_back of ids[index[i]] for i < n, or of kNullText where nulls (when
  // given) is not 0: the rows of a batch given by the index of each among
  // the batch's distinct texts, each distinct text looked up once.
  // REQUIRES: index[i] < ids.size() where the row is not Null.
  void AppendIndexed(std::span<const TextId> ids, const std::uint32_t* index, const std::uint8_t* nulls, std::size_t n);
  // out[i] = (*this)[from + i] for i < n. REQUIRES: from + n <= size().
  void Gather(std::size_t from, std::size_t n, TextId* out) const;

  void reserve(std::size_t n);
  void push_back(TextId id) {
    const std::uint32_t code = CodeOf(id);
    Store(id, code);
  }
  // The distinct ids with the number of rows holding each, when the column
  // keeps codes; false (out left empty) when it keeps the ids themselves.
  bool CountDistinct(std::vector<std::pair<TextId, std::size_t>>& out) const;
  // Bytes a row: 1 or 2 while the column keeps codes, 4 for the ids
  // themselves.
  int width() const { return width_; }
  // Whether the column keeps codes (code_ids) rather than the ids.
  bool KeepsCodes() const { return width_ != 4; }
  // Calls visit(row, code) for every row, in row order.
  // REQUIRES: KeepsCodes().
  template <typename Visit>
  void ForEachCode(Visit&& visit) const {
    assert(KeepsCodes());
    if (width_ == 1) {
      const std::uint8_t* codes = rows_.rows<std::uint8_t>();
      for (std::size_t row = 0; row < rows_.size(); ++row) visit(row, std::uint32_t{codes[row]});
    } else {
      const std::uint16_t* codes = rows_.rows<std::uint16_t>();
      for (std::size_t row = 0; row < rows_.size(); ++row) visit(row, std::uint32_t{codes[row]});
    }
  }
  // The number of rows holding id.
  std::size_t RowsHolding(TextId id) const;
  // The distinct ids by code (every code is some row's), and the rows'
  // codes of the present width; empty for the other widths.
  std::span<const TextId> code_ids() const { return ids_; }
  std::span<const std::uint8_t> byte_codes() const { return Rows<std::uint8_t>(1); }
  std::span<const std::uint16_t> pair_codes() const { return Rows<std::uint16_t>(2); }
  std::span<const TextId> direct_ids() const { return Rows<TextId>(4); }
  // The codes' bookkeeping is needed only while appending: frees it.
  void Seal();
  void clear();

 private:
  static constexpr std::uint32_t kNoCode = UINT32_MAX;

  std::uint32_t CodeOf(TextId id) {
    if (width_ == 4) return 0;
    if (id == kNullText) {
      if (null_code_ == kNoCode) null_code_ = NewCode(id);
      return null_code_;
    }
    if (id < code_of_.size() && code_of_[id] != kNoCode) return code_of_[id];
    return NewCode(id);
  }
  std::uint32_t NewCode(TextId id);
  template <typename Code>
  std::size_t AppendCodes(const TextId* ids, std::size_t i, std::size_t n);
  // Stores the row whose id has code (in the present width).
  void Store(TextId id, std::uint32_t code) {
    if (width_ == 1) {
      rows_.PushBack(static_cast<std::uint8_t>(code));
    } else if (width_ == 2) {
      rows_.PushBack(static_cast<std::uint16_t>(code));
    } else {
      rows_.PushBack(id);
    }
  }
  void Widen();
  template <typename T>
  std::span<const T> Rows(int width) const {
    if (width_ != width) return {};
    return {rows_.rows<T>(), rows_.size()};
  }

  int width_ = 1;  // bytes a row: 1, 2, or 4 (the ids themselves)
  RowBlock rows_{sizeof(TextId)};
  std::vector<TextId> ids_;             // by code
  std::vector<std::uint32_t> code_of_;  // by id, while appending
  std::uint32_t null_code_ = kNoCode;
  std::vector<std::uint32_t> code_of_index_;  // AppendIndexed's codes by index, Null's last
};

class RealColumn {
 public:
  double operator[](std::size_t row) const {
    switch (width_) {
      case 1: return values_[rows_.rows<std::uint8_t>()[row]];
      case 2: return values_[rows_.rows<std::uint16_t>()[row]];
      default: return rows_.rows<double>()[row];
    }
  }
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.size() == 0; }
  // Bytes a row: 1 or 2 while the column keeps codes, 8 for the values
  // themselves.
  int width() const { return width_; }

  void reserve(std::size_t n);
  void push_back(double value);
  // Appends values[from, to).
  void Append(const double* from, const double* to);
  // The codes' lookup is needed only while appending: frees it (a later
  // append makes it again).
  void Seal();
  void clear();

 private:
  static constexpr std::uint32_t kNoCode = UINT32_MAX;

  struct Slot {
    std::uint64_t bits = 0;
    std::uint32_t code = kNoCode;  // kNoCode: an empty slot
  };
  // Whole numbers (dates) have their low bits all 0: every bit is mixed
  // into the slot.
  static std::size_t FirstSlot(std::uint64_t bits, std::size_t mask) {
    bits ^= bits >> 30;
    bits *= 0xBF58476D1CE4E5B9u;
    bits ^= bits >> 27;
    bits *= 0x94D049BB133111EBu;
    return static_cast<std::size_t>(bits ^ (bits >> 31)) & mask;
  }
  // The code of value, a new one if need be; kNoCode once the column keeps
  // the values themselves.
  std::uint32_t CodeOf(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    // Neighbouring rows often repeat a value: try the last one first.
    if (last_ != kNoCode && last_bits_ == bits) return last_;
    if (!slots_.empty()) {
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t at = FirstSlot(bits, mask); slots_[at].code != kNoCode; at = (at + 1) & mask) {
        if (slots_[at].bits == bits) {
          last_bits_ = bits;
          return last_ = slots_[at].code;
        }
      }
    }
    return NewCode(value);
  }
  std::uint32_t NewCode(double value);
  void Insert(std::uint64_t bits, std::uint32_t code);
  void Rehash(std::size_t slots);
  void Widen();

  int width_ = 1;  // bytes a row: 1, 2, or 8 (the values themselves)
  RowBlock rows_{sizeof(double)};
  std::vector<double> values_;    // by code
  std::vector<Slot> slots_;       // open addressing by a value's bits
  std::uint32_t last_ = kNoCode;  // the code given last
  std::uint64_t last_bits_ = 0;   // its value's bits
};

class IntegerColumn {
 public:
  std::int32_t operator[](std::size_t row) const {
    switch (width_) {
      case 1: return rows_.rows<std::int8_t>()[row];
      case 2: return rows_.rows<std::int16_t>()[row];
      default: return rows_.rows<std::int32_t>()[row];
    }
  }
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.size() == 0; }
  // Bytes a row: 1, 2 or 4.
  int width() const { return width_; }

  void reserve(std::size_t n);
  void push_back(std::int32_t value) {
    if (width_ == 1 && value >= INT8_MIN && value <= INT8_MAX) {
      rows_.PushBack(static_cast<std::int8_t>(value));
      return;
    }
    PushWider(value);
  }
  // Appends values[from, to), each taken as 32 bits.
  void Append(const std::int64_t* from, const std::int64_t* to);
  void clear();

 private:
  void PushWider(std::int32_t value);
  // To the width that value needs (at least one step wider).
  void Widen(std::int32_t value);

  int width_ = 1;
  RowBlock rows_{sizeof(std::int32_t)};
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_COMPACT_COLUMN_H_
