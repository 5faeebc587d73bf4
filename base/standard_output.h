// The program's standard output, checked: while a CheckedStandardOutput
// lives, std::cout writes through it to C's stdout, and the first write the
// system refuses (a full disk, /dev/full, a closed pipe) is kept with its
// reason; Finish hands over what is still buffered and says whether every
// byte arrived, so that a report that never arrived is said, not taken for
// one that did.
#ifndef ARREVANCE_BASE_STANDARD_OUTPUT_H_
#define ARREVANCE_BASE_STANDARD_OUTPUT_H_

#include <optional>
#include <streambuf>
#include <string>

namespace arrevance {

// Not thread-safe: one per program, made and finished by the thread that
// runs main (std::cout is written from that thread only).
class CheckedStandardOutput {
 public:
  CheckedStandardOutput();
  // std::cout writes to stdout directly again.
  ~CheckedStandardOutput();
  CheckedStandardOutput(const CheckedStandardOutput&) = delete;
  CheckedStandardOutput& operator=(const CheckedStandardOutput&) = delete;

  // Flushes standard output. Nothing when every byte written to it reached
  // the system, or why one did not ("No space left on device", ...).
  [[nodiscard]] std::optional<std::string> Finish();

 private:
  class Buffer : public std::streambuf {
   public:
    const std::optional<std::string>& failure() const { return failure_; }
    int Flush();

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override { return Flush(); }

   private:
    bool Write(const char* data, std::size_t size);
    void Failed(int error);

    std::optional<std::string> failure_;
  };

  Buffer buffer_;
  std::streambuf* previous_;
};

// The message on standard error when standard output could not be written:
// "arrevance: standard output could not be written: <reason>".
std::string LostOutputMessage(const std::string& program, const std::string& reason);

}  // namespace arrevance

#endif  // ARREVANCE_BASE_STANDARD_OUTPUT_H_
