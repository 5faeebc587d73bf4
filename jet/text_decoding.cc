/*
 * Turns stored text bytes into UTF-8, appended to the caller's string without clearing it.
 * Two-byte and compressed text go through one writer, which holds back a high surrogate until the
 * next unit shows whether it has a partner. Plain ASCII skips that writer where it can. Code-page
 * text takes a separate path, chosen once when its decoder is built.
 */
#include "jet/text_decoding.h"

#include <string_view>

#include "base/text_encoding.h"

namespace arrevance::jet {
namespace {

// Feeds UTF-16 code units and emits UTF-8, pairing surrogates.
class Utf16Writer {
 public:
  explicit Utf16Writer(std::string& out) : out_(out) {}
  // A high surrogate still waiting at the end of the text comes out as U+FFFD here, so the output
  // string must outlive the writer.
  ~Utf16Writer() { Flush(); }
  Utf16Writer(const Utf16Writer&) = delete;
  Utf16Writer& operator=(const Utf16Writer&) = delete;

  void Unit(char16_t unit) {
    if (unit < 0x80 && high_ == 0) {
      out_.push_back(static_cast<char>(unit));
      return;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // Of two high surrogates in a row, the first is unpaired and is written as U+FFFD before the
      // second is kept.
      Flush();
      high_ = unit;
      return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (high_ != 0) {
        // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        const char32_t cp =
            0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (static_cast<char32_t>(unit) - 0xDC00);
        high_ = 0;
        AppendUtf8(cp, out_);
      } else {
        AppendUtf8(kReplacementCharacter, out_);
      }
      return;
    }
    Flush();
    AppendUtf8(unit, out_);
  }

  // A run of code units below 0x80, one byte each.
  void Ascii(const unsigned char* units, std::size_t count) {
    Flush();
    out_.append(reinterpret_cast<const char*>(units), count);
  }

  void Flush() {
    if (high_ != 0) {
      AppendUtf8(kReplacementCharacter, out_);
      high_ = 0;
    }
  }

 private:
  std::string& out_;
  // 0 means none is waiting, as no high surrogate has that value.
  char16_t high_ = 0;
};

}  // namespace

void AppendUtf16Le(const unsigned char* data, std::size_t size, std::string& out) {
  Utf16Writer writer(out);
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    writer.Unit(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
}

void AppendJet4Text(const unsigned char* data, std::size_t size, std::string& out) {
  if (size < 2 || data[0] != 0xFF || data[1] != 0xFE) {
    AppendUtf16Le(data, size, out);
    return;
  }
  // The common case: compressed ASCII, which is UTF-8 as it stands.
  bool ascii = true;
  for (std::size_t k = 2; k < size; ++k) {
    // A zero byte is a mode switch, so it rules out the plain copy as a byte from 0x80 up does.
    if (data[k] == 0 || data[k] >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    out.append(reinterpret_cast<const char*>(data + 2), size - 2);
    return;
  }
  Utf16Writer writer(out);
  bool compressed = true;
  std::size_t i = 2;
  while (i < size) {
    const unsigned char byte = data[i];
    if (byte == 0) {
      // Only a zero where a unit starts switches: in two-byte mode 41 00 is consumed whole as
      // U+0041.
      compressed = !compressed;
      ++i;
    } else if (compressed) {
      if (byte < 0x80) {
        // Mostly the whole value: plain ASCII goes over as it is.
        std::size_t end = i + 1;
        while (end < size && data[end] != 0 && data[end] < 0x80) ++end;
        writer.Ascii(data + i, end - i);
        i = end;
      } else {
        // The byte is itself the code point: E9 becomes U+00E9, two bytes in UTF-8.
        writer.Unit(byte);
        ++i;
      }
    } else if (i + 1 < size) {
      writer.Unit(static_cast<char16_t>(byte | (data[i + 1] << 8)));
      i += 2;
    } else {
      break;  // an odd byte at the end
    }
  }
}

CodePageDecoder::CodePageDecoder(int code_page) : code_page_(code_page) {
  if (code_page_ == 1252 || code_page_ == 0) return;
  converter_ = platform::CodePageConverter::Open(code_page_);
  // An unknown code page reads as the Western one.
  if (!converter_) code_page_ = 1252;
}

CodePageDecoder::~CodePageDecoder() = default;

void CodePageDecoder::Append(const unsigned char* data, std::size_t size, std::string& out) {
  if (!converter_) {
    for (std::size_t i = 0; i < size; ++i) {
      const unsigned char byte = data[i];
      if (byte < 0x80) {
        out.push_back(static_cast<char>(byte));
      } else if (byte < 0xA0) {
        // 1252 departs from Latin-1 only in 80..9F; from A0 on, the byte equals its code point.
        AppendUtf8(AnsiToUnicode(byte), out);
      } else {
        AppendUtf8(byte, out);
      }
    }
    return;
  }
  converter_->Append(data, size, out);
}

}  // namespace arrevance::jet
