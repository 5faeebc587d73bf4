/*
 * Interns strings as dense integer ids in an open-addressing hash table, and ties each text to the
 * id of its folded form. StringSet probes slots one after another from the hash's low bits;
 * TextPool keeps two such sets and a vector that leads from text id to key id.
 */
#include "sql/text_pool.h"

#include <cstring>

#include "sql/case_fold.h"

namespace arrevance::sql {

StringSet::StringSet() : slots_(16, 0), hashes_(16, 0), mask_(15) {}

std::uint64_t StringSet::Hash(std::string_view text) {
  // FNV-1a over 8-byte words, then a final mix: short keys hash in a few
  // cycles and the low bits are well spread.
  std::uint64_t h = 0xcbf29ce484222325ull ^ text.size();
  const char* p = text.data();
  std::size_t n = text.size();
  while (n >= 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0x100000001b3ull;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  // The last 0 to 7 bytes, padded with zeros. The length in the starting value keeps "a" and "a"
  // plus a zero byte apart.
  std::uint64_t w = 0;
  if (n > 0) std::memcpy(&w, p, n);
  h = (h ^ w) * 0x100000001b3ull;
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93ull;
  h ^= h >> 32;
  return h;
}

std::uint32_t StringSet::Find(std::string_view text) const {
  const std::uint64_t h = Hash(text);
  const auto tag = static_cast<std::uint32_t>(h >> 32);
  // Ends at an empty slot, which Add guarantees by keeping at most half the slots filled.
  for (std::uint64_t i = h & mask_;; i = (i + 1) & mask_) {
    const std::uint32_t slot = slots_[i];
    if (slot == 0) return kNoKey;
    if (hashes_[i] == tag && strings_[slot - 1] == text) return slot - 1;
  }
}

std::uint32_t StringSet::Add(std::string_view text) {
  const std::uint64_t h = Hash(text);
  const auto tag = static_cast<std::uint32_t>(h >> 32);
  std::uint64_t i = h & mask_;
  for (;; i = (i + 1) & mask_) {
    const std::uint32_t slot = slots_[i];
    if (slot == 0) break;
    if (hashes_[i] == tag && strings_[slot - 1] == text) return slot - 1;
  }
  const auto id = static_cast<std::uint32_t>(strings_.size());
  strings_.emplace_back(text);
  slots_[i] = id + 1;
  hashes_[i] = tag;
  // With 16 slots the ninth string (18 > 16) doubles the table to 32.
  if (strings_.size() * 2 > slots_.size()) Grow();
  return id;
}

void StringSet::Reserve(std::size_t n) {
  while (n * 2 > slots_.size()) Grow();
}

void StringSet::Grow() {
  const std::size_t size = slots_.size() * 2;
  std::vector<std::uint32_t> slots(size, 0);
  std::vector<std::uint32_t> hashes(size, 0);
  const std::uint64_t mask = size - 1;
  for (std::uint32_t id = 0; id < strings_.size(); ++id) {
    const std::uint64_t h = Hash(strings_[id]);
    // The strings are distinct, so a free slot is enough and no text is compared.
    std::uint64_t i = h & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = id + 1;
    hashes[i] = static_cast<std::uint32_t>(h >> 32);
  }
  slots_.swap(slots);
  hashes_.swap(hashes);
  mask_ = mask;
}

TextId TextPool::Intern(std::string_view text) {
  const TextId id = texts_.Add(text);
  // Only a new text has id equal to the vector's size; a repeat skips the folding. "Ann" and "ANN"
  // get ids 0 and 1 but share key 0.
  if (id == keys_of_.size()) keys_of_.push_back(folded_.Add(FoldCase(text)));
  return id;
}

}  // namespace arrevance::sql
