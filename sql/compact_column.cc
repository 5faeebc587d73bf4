/*
 * Keeps columns of amounts, text ids, reals and integers in the narrowest form their values allow,
 * widening a whole column when a value does not fit. Text ids and reals are first stored as one-
 * or two-byte codes into a list of distinct values, and past 65,536 of those as the values
 * themselves. Integers and amounts are narrowed directly. Widening rewrites the rows already
 * stored, so the width has to be read again after any step that may add a code or a wide value.
 * Clearing a column brings it back to its narrowest form.
 */
#include "sql/compact_column.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <type_traits>

namespace arrevance::sql {
namespace {

// counts[c] += the rows whose code is c. Neighbouring rows mostly hold the
// same code, so four rows at a time go to four tables of their own, each
// addition then waiting for no other.
template <typename Code>
void CountCodes(std::span<const Code> codes, std::vector<std::size_t>& counts) {
  constexpr std::size_t kLanes = 4;
  // The four lanes of one code lie side by side: code 5 in lane 2 is counted at 5 * 4 + 2 = 22.
  // Each code must be below counts.size(), which nothing here checks.
  std::vector<std::size_t> lanes(counts.size() * kLanes, 0);
  std::size_t row = 0;
  for (; row + kLanes <= codes.size(); row += kLanes) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) ++lanes[std::size_t{codes[row + lane]} * kLanes + lane];
  }
  // The last one to three rows all go to lane 0; the sum below takes in every lane, so which one
  // they use makes no difference.
  for (; row < codes.size(); ++row) ++lanes[std::size_t{codes[row]} * kLanes];
  for (std::size_t code = 0; code < counts.size(); ++code) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) counts[code] += lanes[code * kLanes + lane];
  }
}

}  // namespace

void ScaledColumn::reserve(std::size_t n) {
  reserved_ = n;
  if (wide_) {
    wide_values_.reserve(n);
  } else {
    narrow_values_.reserve(n);
  }
}

void ScaledColumn::Append(const std::int64_t* from, const std::int64_t* to) {
  const auto n = static_cast<std::size_t>(to - from);
  if (!wide_) {
    // Most runs fit 32 bits: copied and checked in one pass, taken back
    // when one does not.
    const std::size_t at = narrow_values_.size();
    narrow_values_.resize(at + n);
    std::int32_t* out = narrow_values_.data() + at;
    bool misfit = false;
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = static_cast<std::int32_t>(from[i]);
      // The cast keeps the low 32 bits, so a value that does not fit reads back different:
      // 3,000,000,000 becomes -1,294,967,296.
      misfit |= out[i] != from[i];
    }
    if (!misfit) return;
    // The whole run is dropped, fitting values included, because the loop below pushes it again
    // from its start.
    narrow_values_.resize(at);
  }
  for (const std::int64_t* p = from; p != to; ++p) push_back(*p);
}

void ScaledColumn::clear() {
  narrow_values_.clear();
  wide_values_.clear();
  wide_values_.shrink_to_fit();
  wide_ = false;
  // Widen gave the narrow storage back, so the reservation asked for earlier is made again for the
  // next fill.
  narrow_values_.reserve(reserved_);
}

void ScaledColumn::Widen() {
  assert(!wide_);
  // Reserved before the copy, with room for one value more, so that neither assign nor the push
  // that follows in PushWide has to reallocate.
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

void RowBlock::Grow(std::size_t rows, std::size_t width) {
  // Room is counted in rows of the widest form, whatever width is in use now, so a later widening
  // needs no larger block for the same rows. Just the size_ rows present are copied, at their
  // present width; the rest stays uninitialized. rows must not be less than size_.
  auto block = std::make_unique_for_overwrite<unsigned char[]>(rows * widest_);
  if (size_ != 0) std::memcpy(block.get(), block_.get(), size_ * width);
  block_ = std::move(block);
  room_ = rows;
}

void TextIdColumn::reserve(std::size_t n) {
  if (width_ == 1) {
    rows_.Reserve<std::uint8_t>(n);
  } else if (width_ == 2) {
    rows_.Reserve<std::uint16_t>(n);
  } else {
    rows_.Reserve<TextId>(n);
  }
}

std::uint32_t TextIdColumn::NewCode(TextId id) {
  const auto code = static_cast<std::uint32_t>(ids_.size());
  // A byte holds codes 0 to 255, so the 257th distinct id (code 256) is the first to need two
  // bytes; likewise code 65,536 is the first that two bytes cannot hold.
  const std::uint32_t limit = width_ == 1 ? 0x100u : 0x10000u;
  if (code == limit) {
    Widen();
    // The column now holds ids and no codes. The 0 is a placeholder and the id has not been
    // stored, so a caller must look at width_ before using the result.
    if (width_ == 4) return 0;
  }
  ids_.push_back(id);
  if (id != kNullText) {
    // At least doubling keeps rising ids from causing a resize each: with 600 entries, id 1000
    // gives max(1001, 1200) = 1200. Entries not yet given a code hold kNoCode. The Null id is left
    // out of this table and has null_code_ instead.
    if (id >= code_of_.size()) code_of_.resize(std::max<std::size_t>(id + 1, code_of_.size() * 2), kNoCode);
    code_of_[id] = code;
  }
  return code;
}

// One byte a row to two, or two to the ids themselves.
void TextIdColumn::Widen() {
  if (width_ == 1) {
    rows_.Widen<std::uint8_t, std::uint16_t>([](std::uint8_t code) { return std::uint16_t{code}; });
    width_ = 2;
    return;
  }
  assert(width_ == 2);
  // The rows are translated through ids_, so it can be emptied only after this step.
  rows_.Widen<std::uint16_t, TextId>([&](std::uint16_t code) { return ids_[code]; });
  ids_.clear();
  ids_.shrink_to_fit();
  code_of_.clear();
  code_of_.shrink_to_fit();
  width_ = 4;
}

void TextIdColumn::Append(const TextId* ids, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    if (width_ == 4) {
      std::copy(ids + i, ids + n, rows_.Extend<TextId>(n - i));
      return;
    }
    // AppendCodes stops after storing one id that had no code, since that may have changed the
    // width; each turn of the loop picks the code type afresh.
    i = width_ == 1 ? AppendCodes<std::uint8_t>(ids, i, n) : AppendCodes<std::uint16_t>(ids, i, n);
  }
}

void TextIdColumn::AppendIndexed(std::span<const TextId> ids, const std::uint32_t* index, const std::uint8_t* nulls,
                                 std::size_t n) {
  // Null gets the position just past the dictionary. With ids {7, 9}, index {1, 0, 1} and nulls
  // {0, 1, 0}, the positions are 1, 2, 1 and the rows hold 9, kNullText, 9. The index of a row
  // flagged null is not read.
  const std::uint32_t null_index = static_cast<std::uint32_t>(ids.size());
  auto index_of = [&](std::size_t i) { return nulls != nullptr && nulls[i] != 0 ? null_index : index[i]; };
  auto id_of = [&](std::uint32_t at) { return at == null_index ? kNullText : ids[at]; };
  if (width_ != 4) {
    // The codes first, in the order the rows come: a new one may widen the
    // column (the codes given stay as they were, up to the ids themselves).
    code_of_index_.assign(ids.size() + 1, kNoCode);
    // Each dictionary entry is looked up once, when a row first uses it; entries no row uses get
    // no code. No row is written yet, so a widening here converts just the rows from before this
    // call.
    for (std::size_t i = 0; i < n && width_ != 4; ++i) {
      const std::uint32_t at = index_of(i);
      assert(at <= null_index);
      if (code_of_index_[at] == kNoCode) code_of_index_[at] = CodeOf(id_of(at));
    }
  }
  auto store = [&](auto* out) {
    for (std::size_t i = 0; i < n; ++i) {
      out[i] = static_cast<std::remove_pointer_t<decltype(out)>>(code_of_index_[index_of(i)]);
    }
  };
  // The width is tested only now because the loop above may have changed it. If it reached four
  // bytes, code_of_index_ may be incomplete, and the ids are written directly instead.
  if (width_ == 1) {
    store(rows_.Extend<std::uint8_t>(n));
  } else if (width_ == 2) {
    store(rows_.Extend<std::uint16_t>(n));
  } else {
    TextId* out = rows_.Extend<TextId>(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = id_of(index_of(i));
  }
}

// Appends the codes of ids[i, n) that the column knows already;
// the first id that needs a new code (which may widen the column) is
// stored as push_back stores it. Returns where it got to.
template <typename Code>
std::size_t TextIdColumn::AppendCodes(const TextId* ids, std::size_t i, std::size_t n) {
  for (; i < n; ++i) {
    const TextId id = ids[i];
    std::uint32_t code = id < code_of_.size() ? code_of_[id] : kNoCode;
    // Null has no entry in code_of_, so its code comes from null_code_, which is kNoCode until
    // Null has been given one.
    if (id == kNullText) code = null_code_;
    if (code == kNoCode) break;
    rows_.PushBack(static_cast<Code>(code));
  }
  if (i < n) {
    // Nothing may be written as Code after this push, as the column may have become wider; the
    // caller goes on from the returned position.
    push_back(ids[i]);
    ++i;
  }
  return i;
}

void TextIdColumn::Gather(std::size_t from, std::size_t n, TextId* out) const {
  assert(from + n <= size());
  switch (width_) {
    case 1: {
      const std::uint8_t* codes = rows_.rows<std::uint8_t>() + from;
      for (std::size_t i = 0; i < n; ++i) out[i] = ids_[codes[i]];
      break;
    }
    case 2: {
      const std::uint16_t* codes = rows_.rows<std::uint16_t>() + from;
      for (std::size_t i = 0; i < n; ++i) out[i] = ids_[codes[i]];
      break;
    }
    default: std::copy(rows_.rows<TextId>() + from, rows_.rows<TextId>() + from + n, out); break;
  }
}

bool TextIdColumn::CountDistinct(std::vector<std::pair<TextId, std::size_t>>& out) const {
  out.clear();
  // Without codes there is no list of distinct ids to count by, so out is left empty and the
  // caller has to count in another way.
  if (width_ == 4) return false;
  std::vector<std::size_t> counts(ids_.size(), 0);
  if (width_ == 1) {
    CountCodes(byte_codes(), counts);
  } else {
    CountCodes(pair_codes(), counts);
  }
  for (std::size_t code = 0; code < ids_.size(); ++code) {
    // A code that no row holds is left out; the others come in the order their codes were given,
    // not by id or by count.
    if (counts[code] != 0) out.emplace_back(ids_[code], counts[code]);
  }
  return true;
}

void TextIdColumn::Seal() {
  code_of_.clear();
  code_of_.shrink_to_fit();
  code_of_index_.clear();
  code_of_index_.shrink_to_fit();
}

void TextIdColumn::clear() {
  rows_.Clear();
  ids_.clear();
  code_of_.clear();
  // The old Null code would point into the emptied ids_, so it has to go together with the codes.
  null_code_ = kNoCode;
  width_ = 1;
}

std::size_t TextIdColumn::RowsHolding(TextId id) const {
  // Ids kept directly are compared row by row. Otherwise the id is turned into its code once, and
  // the narrow codes are scanned for it; an id without a code is on no row.
  if (width_ == 4) return static_cast<std::size_t>(std::ranges::count(direct_ids(), id));
  const auto found = std::find(ids_.begin(), ids_.end(), id);
  if (found == ids_.end()) return 0;
  const auto code = static_cast<std::size_t>(found - ids_.begin());
  if (width_ == 1) return static_cast<std::size_t>(std::ranges::count(byte_codes(), code));
  return static_cast<std::size_t>(std::ranges::count(pair_codes(), code));
}

namespace {

// Reals are told apart by their bits, not by ==. So 0.0 and -0.0 get separate codes and each reads
// back exactly, and a NaN matches another with the same bits.
std::uint64_t BitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

}  // namespace

void RealColumn::reserve(std::size_t n) {
  if (width_ == 1) {
    rows_.Reserve<std::uint8_t>(n);
  } else if (width_ == 2) {
    rows_.Reserve<std::uint16_t>(n);
  } else {
    rows_.Reserve<double>(n);
  }
}

// slots must be a power of two and not zero, since Insert uses size - 1 as a mask. Doubling until
// there are at least twice the values plus two leaves empty slots for probing to end at: 100
// values need 202, so 64 grows to 256.
void RealColumn::Rehash(std::size_t slots) {
  while (slots < values_.size() * 2 + 2) slots *= 2;
  slots_.assign(slots, Slot{});
  for (std::uint32_t code = 0; code < values_.size(); ++code) Insert(BitsOf(values_[code]), code);
}

void RealColumn::Insert(std::uint64_t bits, std::uint32_t code) {
  const std::size_t mask = slots_.size() - 1;
  // Linear probing, wrapping at the end of the table. Equal bits are not looked for, so the caller
  // must know that the value is absent.
  std::size_t at = FirstSlot(bits, mask);
  while (slots_[at].code != kNoCode) at = (at + 1) & mask;
  slots_[at] = Slot{bits, code};
}

// A value the lookup has not found: a new code, or a wider column.
std::uint32_t RealColumn::NewCode(double value) {
  const std::uint64_t bits = BitsOf(value);
  // After Seal the lookup is made again from the codes kept.
  if (slots_.empty()) {
    // The value may be among those kept, as the caller searched an empty table; without this
    // second search it would be given a second code.
    Rehash(64);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = FirstSlot(bits, mask); slots_[at].code != kNoCode; at = (at + 1) & mask) {
      if (slots_[at].bits == bits) {
        last_bits_ = bits;
        return last_ = slots_[at].code;
      }
    }
  }
  const auto code = static_cast<std::uint32_t>(values_.size());
  if (code == (width_ == 1 ? 0x100u : 0x10000u)) {
    Widen();
    // The codes are gone, so the value gets none; push_back sees the new width and stores the
    // value itself.
    if (width_ == 8) return kNoCode;
  }
  values_.push_back(value);
  // At most half the slots in use.
  if (values_.size() * 2 > slots_.size()) {
    // Rehash enters every value, the one just added included, so no Insert follows. With 64 slots
    // this happens at the 33rd value.
    Rehash(slots_.size() * 2);
  } else {
    Insert(bits, code);
  }
  last_bits_ = bits;
  return last_ = code;
}

void RealColumn::push_back(double value) {
  // Looked up before width_ is tested below, because a new code can widen the column, even to the
  // values themselves.
  const std::uint32_t code = width_ == 8 ? kNoCode : CodeOf(value);
  if (width_ == 1) {
    rows_.PushBack(static_cast<std::uint8_t>(code));
  } else if (width_ == 2) {
    rows_.PushBack(static_cast<std::uint16_t>(code));
  } else {
    rows_.PushBack(value);
  }
}

void RealColumn::Append(const double* from, const double* to) {
  if (width_ == 8) {
    std::copy(from, to, rows_.Extend<double>(static_cast<std::size_t>(to - from)));
    return;
  }
  for (const double* p = from; p != to; ++p) push_back(*p);
}

// One byte a row to two, or two to the values themselves.
void RealColumn::Widen() {
  if (width_ == 1) {
    rows_.Widen<std::uint8_t, std::uint16_t>([](std::uint8_t code) { return std::uint16_t{code}; });
    width_ = 2;
    return;
  }
  assert(width_ == 2);
  rows_.Widen<std::uint16_t, double>([&](std::uint16_t code) { return values_[code]; });
  values_.clear();
  values_.shrink_to_fit();
  slots_.clear();
  slots_.shrink_to_fit();
  // The remembered code pointed into values_, which is now empty.
  last_ = kNoCode;
  width_ = 8;
}

void RealColumn::Seal() {
  slots_.clear();
  slots_.shrink_to_fit();
}

void RealColumn::clear() {
  rows_.Clear();
  values_.clear();
  slots_.clear();
  last_ = kNoCode;
  width_ = 1;
}

void IntegerColumn::reserve(std::size_t n) {
  if (width_ == 1) {
    rows_.Reserve<std::int8_t>(n);
  } else if (width_ == 2) {
    rows_.Reserve<std::int16_t>(n);
  } else {
    rows_.Reserve<std::int32_t>(n);
  }
}

void IntegerColumn::PushWider(std::int32_t value) {
  // Reached with a value too large for one byte, so width 1 has to widen; at width 2 the value may
  // still fit.
  if ((width_ == 1) || (width_ == 2 && (value < INT16_MIN || value > INT16_MAX))) Widen(value);
  if (width_ == 2) {
    rows_.PushBack(static_cast<std::int16_t>(value));
  } else {
    rows_.PushBack(value);
  }
}

void IntegerColumn::Widen(std::int32_t value) {
  // The value decides how far to go: from one byte, 300 leads to two bytes, while 40,000 goes
  // straight to four and spares a second rewrite of the rows.
  const bool to_four = value < INT16_MIN || value > INT16_MAX;
  if (width_ == 1 && !to_four) {
    rows_.Widen<std::int8_t, std::int16_t>([](std::int8_t v) { return std::int16_t{v}; });
    width_ = 2;
  } else if (width_ == 1) {
    rows_.Widen<std::int8_t, std::int32_t>([](std::int8_t v) { return std::int32_t{v}; });
    width_ = 4;
  } else {
    rows_.Widen<std::int16_t, std::int32_t>([](std::int16_t v) { return std::int32_t{v}; });
    width_ = 4;
  }
}

void IntegerColumn::Append(const std::int64_t* from, const std::int64_t* to) {
  if (width_ == 1) {
    // Most runs fit the width kept: appended in one pass.
    const bool fit = std::all_of(from, to, [](std::int64_t v) {
      return static_cast<std::int32_t>(v) >= INT8_MIN && static_cast<std::int32_t>(v) <= INT8_MAX;
    });
    if (fit) {
      std::int8_t* out = rows_.Extend<std::int8_t>(static_cast<std::size_t>(to - from));
      for (const std::int64_t* p = from; p != to; ++p) *out++ = static_cast<std::int8_t>(*p);
      return;
    }
  }
  // Pushed singly, the values let the column widen at the one that needs it.
  for (const std::int64_t* p = from; p != to; ++p) push_back(static_cast<std::int32_t>(*p));
}

void IntegerColumn::clear() {
  rows_.Clear();
  width_ = 1;
}

}  // namespace arrevance::sql
