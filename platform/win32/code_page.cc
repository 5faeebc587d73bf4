/*
 * Turns text in a Windows code page into UTF-8, going through UTF-16 with the system's own tables,
 * and offers a factory that gives null for a code page the system does not know.
 */
#include "platform/code_page.h"

#include <windows.h>

#include <string>

#include "platform/win32/text.h"

namespace arrevance::platform {
namespace {

class WindowsConverter final : public CodePageConverter {
 public:
  explicit WindowsConverter(UINT code_page) : code_page_(code_page) {}

  void Append(const unsigned char* data, std::size_t size, std::string& out) override {
    if (size == 0) return;
    const auto* bytes = reinterpret_cast<const char*>(data);
    const int count = static_cast<int>(size);
    // Without an output buffer the call only returns how many UTF-16 units are needed; the second
    // call fills a string of that size.
    const int length = MultiByteToWideChar(code_page_, 0, bytes, count, nullptr, 0);
    if (length <= 0) {
      out.append(size, '?');
      return;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(code_page_, 0, bytes, count, wide.data(), length);
    out += win32::Narrow(wide);
  }

 private:
  UINT code_page_;
};

}  // namespace

std::unique_ptr<CodePageConverter> CodePageConverter::Open(int code_page) {
  if (code_page <= 0 || code_page > 0xFFFF || !IsValidCodePage(static_cast<UINT>(code_page))) {
    return nullptr;
  }
  return std::make_unique<WindowsConverter>(static_cast<UINT>(code_page));
}

}  // namespace arrevance::platform
