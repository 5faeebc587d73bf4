#include "jet/file_header.h"

#include <cmath>
#include <cstring>
#include <span>

#include "errors/engine_error.h"
#include "jet/rc4.h"

namespace arrevance::jet {
namespace {

constexpr std::size_t kMaskedStart = 0x18;
constexpr std::size_t kMaskedBytesJet3 = 126;
constexpr std::size_t kMaskedBytesJet4 = 128;
constexpr std::uint8_t kHeaderKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
constexpr std::size_t kVersion = 0x14;
constexpr std::size_t kCodePage = 0x3C;
constexpr std::size_t kDatabaseKey = 0x3E;
constexpr std::size_t kPassword = 0x42;
constexpr std::size_t kPasswordBytesJet3 = 20;
constexpr std::size_t kPasswordBytesJet4 = 40;
constexpr std::size_t kCreationDate = 0x72;
constexpr std::size_t kHeaderBytes = kMaskedStart + kMaskedBytesJet4;

[[noreturn]] void Fail(EngineErrorCode code, const std::string& path) { throw EngineFailure(code, {path}); }

// Whether the unmasked header holds a database password. Jet 3 keeps it
// as it is; Jet 4 and ACE XOR it with the creation date's whole days.
bool HasPassword(const unsigned char* header, bool jet3) {
  if (jet3) {
    for (std::size_t i = 0; i < kPasswordBytesJet3; ++i) {
      if (header[kPassword + i] != 0) return true;
    }
    return false;
  }
  double created = 0;
  std::memcpy(&created, header + kCreationDate, sizeof created);
  std::uint32_t days = 0;
  if (std::isfinite(created) && std::fabs(created) < 2147483647.0) {
    days = static_cast<std::uint32_t>(static_cast<std::int32_t>(created));
  }
  for (std::size_t i = 0; i < kPasswordBytesJet4; ++i) {
    const auto mask = static_cast<unsigned char>(days >> (8 * (i % 4)));
    if ((header[kPassword + i] ^ mask) != 0) return true;
  }
  return false;
}

}  // namespace

FileHeader ReadFileHeader(const platform::ReadOnlyFile& file, const std::string& path) {
  const std::optional<platform::FileState> state = file.State();
  if (!state || !state->regular) Fail(EngineErrorCode::kInvalidPath, path);
  const std::uint64_t file_size = state->size;
  unsigned char header[kHeaderBytes] = {};
  const bool whole = file.ReadAt(0, header, sizeof header);
  const bool jet = std::memcmp(header + 4, "Standard Jet DB", 16) == 0;
  const bool ace = std::memcmp(header + 4, "Standard ACE DB", 16) == 0;
  const unsigned version = header[kVersion];
  // A Jet text goes with the Jet versions, an ACE text with the later ones.
  const bool known =
      (jet && version <= 1) || (ace && version >= 2 && version <= static_cast<unsigned>(JetVersion::kAce17));
  if (!whole || header[0] != 0 || header[1] != 1 || !known) {
    Fail(EngineErrorCode::kUnrecognizedFormat, path);
  }
  FileHeader result;
  result.version = static_cast<JetVersion>(version);
  const bool jet3 = result.version == JetVersion::kJet3;
  result.format = jet3 ? &Jet3Format() : &Jet4Format();
  const std::uint64_t page_size = result.format->page_size;
  // The header, the global usage map and the catalog's definition at least.
  if (file_size < 3 * page_size) Fail(EngineErrorCode::kUnrecognizedFormat, path);
  // The engine only ever writes whole pages: anything else was cut short.
  if (file_size % page_size != 0) Fail(EngineErrorCode::kDamagedFile, path);
  result.page_count = file_size / page_size;

  ApplyRc4(kHeaderKey, std::span<unsigned char>(header + kMaskedStart, jet3 ? kMaskedBytesJet3 : kMaskedBytesJet4));
  result.code_page = Get16(header + kCodePage);
  result.page_key = Get32(header + kDatabaseKey);
  // Without the password the engine refuses the file; an .accdb with a
  // database key is encrypted with it. Neither is read.
  if (HasPassword(header, jet3) || (!jet && result.page_key != 0)) {
    Fail(EngineErrorCode::kNotValidPassword, path);
  }
  return result;
}

}  // namespace arrevance::jet
