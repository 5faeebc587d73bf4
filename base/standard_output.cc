/*
 * Points std::cout at a stream buffer that hands its bytes to C's stdout and remembers the first
 * failure. The buffer sets up no put area of its own, so characters go straight to overflow or
 * xsputn and stdio does the buffering. Once a failure is kept, later writes and flushes are
 * refused without touching stdout.
 */
#include "base/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace arrevance {

CheckedStandardOutput::CheckedStandardOutput() : previous_(std::cout.rdbuf(&buffer_)) {}

CheckedStandardOutput::~CheckedStandardOutput() {
  std::cout.flush();
  // The old buffer must be back before buffer_ is destroyed, or std::cout would be left with a
  // dangling pointer.
  std::cout.rdbuf(previous_);
}

std::optional<std::string> CheckedStandardOutput::Finish() {
  std::cout.flush();
  (void)buffer_.Flush();
  if (buffer_.failure()) return buffer_.failure();
  // Written past this buffer (through stdout itself), and refused there.
  if (std::ferror(stdout) != 0 || !std::cout) return std::string("a write to it failed");
  return std::nullopt;
}

void CheckedStandardOutput::Buffer::Failed(int error) {
  // The first reason is the one that lost the output.
  if (!failure_) failure_ = error != 0 ? std::string(std::strerror(error)) : std::string("a write to it failed");
}

bool CheckedStandardOutput::Buffer::Write(const char* data, std::size_t size) {
  if (failure_) return false;
  // A failing fwrite need not set errno, so a stale reason is cleared first; 0 afterwards selects
  // the general message.
  errno = 0;
  if (std::fwrite(data, 1, size, stdout) == size) return true;
  Failed(errno);
  return false;
}

int CheckedStandardOutput::Buffer::Flush() {
  if (failure_) return -1;
  errno = 0;
  if (std::fflush(stdout) == 0) return 0;
  Failed(errno);
  return -1;
}

CheckedStandardOutput::Buffer::int_type CheckedStandardOutput::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return Write(&byte, 1) ? c : traits_type::eof();
}

std::streamsize CheckedStandardOutput::Buffer::xsputn(const char* data, std::streamsize size) {
  if (size <= 0) return 0;
  // A partial write counts as none, which makes the stream report failure.
  return Write(data, static_cast<std::size_t>(size)) ? size : 0;
}

std::string LostOutputMessage(const std::string& program, const std::string& reason) {
  return program + ": standard output could not be written: " + reason + "\n";
}

}  // namespace arrevance
