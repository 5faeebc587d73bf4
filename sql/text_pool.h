// TextPool holds every distinct text the engine has read from the file,
// once: a text is known by its id, and each id has the id of its folded
// form (its "key"), so that equality ignoring letter case is a comparison
// of two integers. Tables store text columns as ids.
//
// Thread-safety: filled (Intern) on the engine's thread; the const members
// keep nothing and may be called from several threads at once while no
// text is added.
#ifndef ARREVANCE_SQL_TEXT_POOL_H_
#define ARREVANCE_SQL_TEXT_POOL_H_

#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace arrevance::sql {

using TextId = std::uint32_t;
using KeyId = std::uint32_t;
inline constexpr TextId kNullText = std::numeric_limits<TextId>::max();
inline constexpr KeyId kNoKey = std::numeric_limits<KeyId>::max();

// A set of distinct strings with dense ids 0, 1, ... in order of arrival.
class StringSet {
 public:
  StringSet();
  // The id of text, added if new.
  std::uint32_t Add(std::string_view text);
  // The id of text, or kNoKey when absent.
  std::uint32_t Find(std::string_view text) const;
  const std::string& Get(std::uint32_t id) const { return strings_[id]; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(strings_.size()); }
  // Makes room for n strings in all, so that adding up to n grows no table.
  void Reserve(std::size_t n);

 private:
  static std::uint64_t Hash(std::string_view text);
  void Grow();

  std::deque<std::string> strings_;    // stable addresses
  std::vector<std::uint32_t> slots_;   // id + 1; 0 is empty
  std::vector<std::uint32_t> hashes_;  // low bits of the hash, per slot
  std::uint64_t mask_ = 0;
};

class TextPool {
 public:
  TextId Intern(std::string_view text);
  const std::string& text(TextId id) const { return texts_.Get(id); }
  KeyId key(TextId id) const { return keys_of_[id]; }
  const std::string& folded(KeyId key) const { return folded_.Get(key); }
  // The key of already-folded text, or kNoKey when no pooled text has it.
  KeyId FindKey(std::string_view folded) const { return folded_.Find(folded); }
  std::uint32_t key_count() const { return folded_.size(); }
  std::uint32_t text_count() const { return texts_.size(); }

 private:
  StringSet texts_;
  StringSet folded_;
  std::vector<KeyId> keys_of_;
};

}  // namespace arrevance::sql

#endif  // ARREVANCE_SQL_TEXT_POOL_H_
