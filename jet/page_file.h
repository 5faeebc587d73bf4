// PageFile: a Jet database file seen as its numbered pages. Page n is the
// page_size bytes at n * page_size; a page of an "encoded" Jet 3 or Jet 4
// database is decoded as it is read. Every page asked for must lie wholly
// inside the file: a pointer past the end, or a read that fails or comes
// back short, is a damaged file, never a page of zeros.
//
// The file is read with positioned reads only (no shared file position),
// so the reader never changes it and never depends on where a read left off.
#ifndef ARREVANCE_JET_PAGE_FILE_H_
#define ARREVANCE_JET_PAGE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "jet/jet_format.h"
#include "platform/read_only_file.h"

namespace arrevance::jet {

// How a page read made to fail (FailPageRead) fails.
enum class PageReadFault {
  kError,  // the read itself fails, as on EIO
  kShort,  // the read comes back with half the page, as at the file's end
};

// For the tests: the nth page read from now on, counted over every PageFile
// of this process and all its threads, fails as fault says; 0 turns that
// off. No program of the product calls it.
void FailPageRead(std::uint64_t nth, PageReadFault fault);

class PageFile {
 public:
  // Reads through file (open for reading), its own; page_key 0 means pages
  // are stored as they are.
  PageFile(platform::ReadOnlyFile file, std::string path, const JetFormat& format, std::uint64_t page_count,
           std::uint32_t page_key);
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  const std::string& path() const { return path_; }
  const JetFormat& format() const { return format_; }
  std::size_t page_size() const { return format_.page_size; }
  std::uint64_t page_count() const { return page_count_; }
  bool Contains(std::uint64_t page) const { return page < page_count_; }

  // Reads page into out, resized to page_size(). Throws EngineFailure 3049
  // naming the file when the page lies outside the file or cannot be read
  // whole.
  void Read(std::uint64_t page, std::vector<unsigned char>& out) const;
  // Reads pages first, first + 1, ... (at most count of them, at least
  // one) into out, one after the other, in as few reads of the file as it
  // can; returns how many it read. Fails as Read fails for page first; a
  // later page that cannot be read is left out, for the next call to fail
  // on as Read would. Each page counts as one read for FailPageRead.
  // REQUIRES: count >= 1.
  std::size_t ReadPages(std::uint64_t first, std::size_t count, std::vector<unsigned char>& out) const;

  // Throws EngineFailure 3049 naming the file.
  [[noreturn]] void Damaged() const;

 private:
  // Reads out.size() bytes at offset into out; false when they cannot all
  // be had.
  bool ReadWhole(std::uint64_t offset, std::vector<unsigned char>& out) const;
  // Decodes the bytes of page, read as they are stored.
  void Decode(std::uint64_t page, unsigned char* bytes) const;

  platform::ReadOnlyFile file_;
  std::string path_;
  const JetFormat& format_;
  std::uint64_t page_count_;
  std::uint32_t page_key_;
};

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_PAGE_FILE_H_
