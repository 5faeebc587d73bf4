#include "jet/page_file.h"

#include "errors/engine_error.h"
#include "jet/rc4.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <span>

namespace arrevance::jet {
namespace {

// The page reads left before the one made to fail; 0 when none is to.
std::atomic<std::uint64_t> reads_before_fault{0};
std::atomic<PageReadFault> planned_fault{PageReadFault::kError};

// Whether this read is the one made to fail.
bool TakeFault() {
  std::uint64_t left = reads_before_fault.load(std::memory_order_relaxed);
  while (left != 0 && !reads_before_fault.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}

// Takes count page reads when none of them is the one made to fail, or as
// many as come before it; the number taken, and in counted whether the
// reads were counted (a fault is planned). 1 means none taken: one page is
// read, and counted, as Read reads it.
std::size_t TakeReadsBeforeFault(std::size_t count, bool& counted) {
  counted = false;
  std::uint64_t left = reads_before_fault.load(std::memory_order_relaxed);
  for (;;) {
    if (left == 0) return count;
    const std::uint64_t taken = std::min<std::uint64_t>(count, left - 1);
    if (taken < 2) return 1;
    if (reads_before_fault.compare_exchange_weak(left, left - taken)) {
      counted = true;
      return static_cast<std::size_t>(taken);
    }
  }
}

}  // namespace

void FailPageRead(std::uint64_t nth, PageReadFault fault) {
  planned_fault.store(fault);
  reads_before_fault.store(nth);
}

PageFile::PageFile(platform::ReadOnlyFile file, std::string path, const JetFormat& format, std::uint64_t page_count,
                   std::uint32_t page_key)
    : file_(std::move(file)), path_(std::move(path)), format_(format), page_count_(page_count), page_key_(page_key) {}

void PageFile::Damaged() const { throw EngineFailure(EngineErrorCode::kDamagedFile, {path_}); }

bool PageFile::ReadWhole(std::uint64_t offset, std::vector<unsigned char>& out) const {
  if (TakeFault()) {
    if (planned_fault.load() == PageReadFault::kError) return false;
    // What is there of the page, then the end.
    (void)file_.ReadAt(offset, out.data(), out.size() / 2);
    return false;
  }
  return file_.ReadAt(offset, out.data(), out.size());
}

void PageFile::Read(std::uint64_t page, std::vector<unsigned char>& out) const {
  if (!Contains(page)) Damaged();
  const std::size_t size = page_size();
  out.resize(size);
  if (!ReadWhole(page * size, out)) Damaged();
  Decode(page, out.data());
}

void PageFile::Decode(std::uint64_t page, unsigned char* bytes) const {
  // The first page is never encoded; the others under the database key
  // combined with the page's number.
  if (page_key_ != 0 && page != 0) {
    const std::uint32_t key = page_key_ ^ static_cast<std::uint32_t>(page);
    const std::uint8_t key_bytes[4] = {static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
                                       static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 24)};
    ApplyRc4(key_bytes, std::span<unsigned char>(bytes, page_size()));
  }
}

std::size_t PageFile::ReadPages(std::uint64_t first, std::size_t count, std::vector<unsigned char>& out) const {
  assert(count >= 1);
  const std::size_t size = page_size();
  if (Contains(first)) count = static_cast<std::size_t>(std::min<std::uint64_t>(count, page_count_ - first));
  bool counted = false;
  if (count > 1) count = TakeReadsBeforeFault(count, counted);
  if (count > 1) {
    out.resize(count * size);
    if (file_.ReadAt(first * size, out.data(), out.size())) {
      for (std::size_t k = 0; k < count; ++k) Decode(first + k, out.data() + k * size);
      return count;
    }
    // Some page of them cannot be had: the first is read alone, as Read
    // reads it, and the next call goes on from the one after.
    if (counted) reads_before_fault.fetch_add(count);
  }
  out.resize(size);
  Read(first, out);
  return 1;
}

}  // namespace arrevance::jet
