// The database header: the first page of a Jet file, which says what the
// file is. Bytes 0x18 on (126 of them in Jet 3, 128 later) are masked with
// RC4 under a fixed key; unmasked they give the code page of Jet 3 texts,
// the database key (non-zero when the other pages are encoded or, in an
// .accdb, encrypted) and the database password (in Jet 4 and ACE XORed
// with the creation date's whole days, repeated, so a file without a
// password stores that mask itself).
#ifndef ARREVANCE_JET_FILE_HEADER_H_
#define ARREVANCE_JET_FILE_HEADER_H_

#include <cstdint>
#include <string>

#include "jet/jet_format.h"
#include "platform/read_only_file.h"

namespace arrevance::jet {

// The version byte at 0x14.
enum class JetVersion : std::uint8_t {
  kJet3 = 0,   // Access 97
  kJet4 = 1,   // Access 2000-2003
  kAce12 = 2,  // Access 2007
  kAce14 = 3,  // Access 2010
  kAce15 = 4,  // Access 2013
  kAce16 = 5,  // Access 2016
  kAce17 = 6,  // Access 2019 and later
};

struct FileHeader {
  JetVersion version = JetVersion::kJet4;
  const JetFormat* format = nullptr;
  std::uint64_t page_count = 0;
  int code_page = 0;           // of Jet 3 texts
  std::uint32_t page_key = 0;  // non-zero: the pages after the first are encoded
};

// Reads and checks the header of the plain file open as file. Throws
// EngineFailure naming path: 3044 not a plain file, 3343 not a Jet or ACE
// database (or a version this reader does not know), 3049 cut short (not
// whole pages), 3031 protected by a database password or encrypted.
FileHeader ReadFileHeader(const platform::ReadOnlyFile& file, const std::string& path);

}  // namespace arrevance::jet

#endif  // ARREVANCE_JET_FILE_HEADER_H_
