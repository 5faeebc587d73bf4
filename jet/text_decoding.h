// Turning the bytes of a Jet text field into UTF-8: Jet 4 stores UTF-16LE
// or the compressed form (FF FE, then one byte per character U+0001..U+00FF,
// a zero byte switching to and from two-byte UTF-16LE); Jet 3 stores text
// in the database's code page.
#ifndef ARREVANCE_JET_TEXT_DECODING_H_
#define ARREVANCE_JET_TEXT_DECODING_H_

#include <cstddef>
#include <memory>
#include <string>

#include "platform/code_page.h"

namespace arrevance::jet {

// Appends the UTF-8 of UTF-16LE bytes; an unpaired surrogate becomes
// U+FFFD and an odd last byte is dropped.
void AppendUtf16Le(const unsigned char* data, std::size_t size, std::string& out);

// Appends the UTF-8 of a Jet 4 text value, compressed or not.
void AppendJet4Text(const unsigned char* data, std::size_t size, std::string& out);

// A Jet 3 code page. 1252 (and 0, unset) is decoded by table; any other
// goes through the system's converter (platform/code_page.h), with '?' for
// a byte it cannot convert; a code page the system does not know reads as
// 1252.
class CodePageDecoder {
 public:
  explicit CodePageDecoder(int code_page);
  ~CodePageDecoder();
  CodePageDecoder(const CodePageDecoder&) = delete;
  CodePageDecoder& operator=(const CodePageDecoder&) = delete;

  void Append(const unsigned char* data, std::size_t size, std::string& out);

 private:
  int code_page_;
  std::unique_ptr<platform::CodePageConverter> converter_;  // null: decoded by table
};

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_TEXT_DECODING_H_
