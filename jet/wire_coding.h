// Wire coding: the byte coding of the program's own formats — fields
// little-endian (as the Jet file has them), whole numbers also as varints
// (seven bits a byte, low first), texts as their length then their bytes —
// read by a Cursor that refuses to read past the end of what it was given.
// The file format (jet_format.h) reads its little-endian fields with the
// same getters, and the reader stream (reader/reader_stream.h) codes its
// messages with all of it.
//
// Thread-safety: functions of their arguments; a Cursor is one reading, on
// one thread.
#ifndef ARREVANCE_JET_WIRE_CODING_H_
#define ARREVANCE_JET_WIRE_CODING_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace arrevance::jet {

// Little-endian fields at p.
inline std::uint16_t Get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t Get64(const unsigned char* p) {
  return static_cast<std::uint64_t>(Get32(p)) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}

inline void Put8(std::string& out, std::uint8_t v) { out.push_back(static_cast<char>(v)); }

// v little-endian, appended in one go (every row passes through here).
template <typename Unsigned>
inline void PutLittleEndian(std::string& out, Unsigned v) {
  char bytes[sizeof v];
  for (std::size_t i = 0; i < sizeof v; ++i) bytes[i] = static_cast<char>(v >> (8 * i));
  out.append(bytes, sizeof bytes);
}

// v little-endian into the sizeof v bytes at out.
template <typename Unsigned>
inline void StoreLittleEndian(char* out, Unsigned v) {
  for (std::size_t i = 0; i < sizeof v; ++i) out[i] = static_cast<char>(v >> (8 * i));
}

inline void Put16(std::string& out, std::uint16_t v) { PutLittleEndian(out, v); }
inline void Put32(std::string& out, std::uint32_t v) { PutLittleEndian(out, v); }
inline void Put64(std::string& out, std::uint64_t v) { PutLittleEndian(out, v); }

inline void PutVarint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    Put8(out, static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  Put8(out, static_cast<std::uint8_t>(v));
}

// The most bytes a varint of 64 bits takes.
inline constexpr std::size_t kMaxVarintBytes = 10;

// v as a varint into out (room for kMaxVarintBytes); the bytes it took.
inline std::size_t StoreVarint(char* out, std::uint64_t v) {
  std::size_t n = 0;
  while (v >= 0x80) {
    out[n++] = static_cast<char>(v | 0x80);
    v >>= 7;
  }
  out[n++] = static_cast<char>(v);
  return n;
}

inline void PutText(std::string& out, std::string_view text) {
  PutVarint(out, text.size());
  out.append(text);
}

// Reads a body front to back; any read past its end makes ok() false and
// gives zeros from then on.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> body) : p_(body.data()), end_(p_ + body.size()) {}

  bool ok() const { return ok_; }
  bool AtEnd() const { return ok_ && p_ == end_; }

  const std::uint8_t* Take(std::size_t n) {
    if (!ok_ || static_cast<std::size_t>(end_ - p_) < n) {
      ok_ = false;
      return nullptr;
    }
    const std::uint8_t* at = p_;
    p_ += n;
    return at;
  }

  std::uint8_t Get8() {
    const std::uint8_t* p = Take(1);
    return p == nullptr ? 0 : p[0];
  }
  std::uint16_t Get16() {
    const std::uint8_t* p = Take(2);
    return p == nullptr ? 0 : jet::Get16(p);
  }
  std::uint32_t Get32() {
    const std::uint8_t* p = Take(4);
    return p == nullptr ? 0 : jet::Get32(p);
  }
  std::uint64_t Get64() {
    const std::uint64_t low = Get32();
    return low | (static_cast<std::uint64_t>(Get32()) << 32);
  }
  std::uint64_t GetVarint() {
    // Most are one byte (a text's index in its batch, a short length).
    if (ok_ && p_ != end_ && *p_ < 0x80) return *p_++;
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t* p = Take(1);
      if (p == nullptr) return 0;
      v |= static_cast<std::uint64_t>(*p & 0x7F) << shift;
      if ((*p & 0x80) == 0) {
        // The tenth byte may carry only the top bit.
        if (shift == 63 && *p > 1) ok_ = false;
        return v;
      }
    }
    ok_ = false;
    return 0;
  }
  std::string_view GetText(std::uint64_t max) {
    const std::uint64_t size = GetVarint();
    if (size > max) {
      ok_ = false;
      return {};
    }
    const std::uint8_t* p = Take(static_cast<std::size_t>(size));
    if (p == nullptr) return {};
    return {reinterpret_cast<const char*>(p), static_cast<std::size_t>(size)};
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  bool ok_ = true;
};

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_WIRE_CODING_H_
