// Text in a single- or double-byte Windows code page (a Jet 3 database's),
// turned into UTF-8 by the system's converter: iconv on POSIX,
// MultiByteToWideChar on Windows. The two agree on every byte a code page
// defines; on the bytes it leaves undefined iconv refuses (the byte becomes
// '?') where Windows maps some of them (1252's 0x81 to U+0081, ...).
#ifndef ARREVANCE_PLATFORM_CODE_PAGE_H_
#define ARREVANCE_PLATFORM_CODE_PAGE_H_

#include <cstddef>
#include <memory>
#include <string>

namespace arrevance::platform {

class CodePageConverter {
 public:
  // nullptr when the system has no converter for code_page.
  static std::unique_ptr<CodePageConverter> Open(int code_page);
  virtual ~CodePageConverter() = default;

  // Appends the UTF-8 of size bytes at data to out; a byte that cannot be
  // converted becomes '?'.
  virtual void Append(const unsigned char* data, std::size_t size, std::string& out) = 0;
};

}  // namespace arrevance::platform

#endif  // ARREVANCE_PLATFORM_CODE_PAGE_H_
