/*
 * Converts code page bytes to UTF-8 through one iconv descriptor, which Open creates and the
 * converter closes. Append first resets the descriptor, then converts piece by piece through a
 * stack buffer. The descriptor carries state during a call, so two threads must not use one
 * converter at once.
 */
#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>

namespace arrevance::platform {
namespace {

class IconvConverter final : public CodePageConverter {
 public:
  explicit IconvConverter(iconv_t handle) : handle_(handle) {}
  ~IconvConverter() override { iconv_close(handle_); }
  // A copy would close the same descriptor twice.
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  void Append(const unsigned char* data, std::size_t size, std::string& out) override {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(data));
    std::size_t in_left = size;
    char buffer[1024];
    while (in_left > 0) {
      char* out_ptr = buffer;
      std::size_t out_left = sizeof buffer;
      const std::size_t rc = iconv(handle_, &in, &in_left, &out_ptr, &out_left);
      out.append(buffer, static_cast<std::size_t>(out_ptr - buffer));
      // E2BIG only means the buffer is full, and the next round goes on from there. For other
      // errors iconv stops at the refused byte, which must be stepped over or the loop would not
      // end.
      if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
        // A byte the code page does not define (or an incomplete sequence).
        out.push_back('?');
        ++in;
        --in_left;
      }
    }
    char* out_ptr = buffer;
    std::size_t out_left = sizeof buffer;
    iconv(handle_, nullptr, nullptr, &out_ptr, &out_left);
    out.append(buffer, static_cast<std::size_t>(out_ptr - buffer));
  }

 private:
  iconv_t handle_;
};

}  // namespace

std::unique_ptr<CodePageConverter> CodePageConverter::Open(int code_page) {
  const std::string name = "CP" + std::to_string(code_page);
  iconv_t handle = iconv_open("UTF-8", name.c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) return nullptr;  // NOLINT(performance-no-int-to-ptr): iconv's failure
  return std::make_unique<IconvConverter>(handle);
}

}  // namespace arrevance::platform
