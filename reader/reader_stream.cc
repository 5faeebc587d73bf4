/*
 * Turns catalogs, tables, errors, row batches and requests into framed messages (a kind byte, a
 * four-byte little-endian length, a body) and back, for both ends of the reader's pipes. On the
 * sending side rows pass from Writer or a lane into a BatchEncoder, which stores them column by
 * column until a batch is cut, and Writer gathers small messages before it writes. On the
 * receiving side MessageSplitter cuts the bytes back into messages, and the Decode functions and
 * RowDecoder check a body before they hand on what it holds. The two sides share no description of
 * the format but the order of their Put and Get calls, so a change to one needs the same change in
 * the other.
 */
#include "reader/reader_stream.h"

#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "jet/decimal_text.h"
#include "jet/fixed_value.h"
#include "jet/wire_coding.h"
#include "platform/system.h"

namespace arrevance::jet::stream {
namespace {

// Messages wait no longer than this to be written with others.
constexpr std::chrono::milliseconds kLongestWait{50};

// A name or message text longer than this is not believed.
constexpr std::uint32_t kMaxNameBytes = 64u << 10;
// Bounds the columns of a table and of a request alike, and is tested before the loop that reads
// them, so a false count cannot drive that loop.
constexpr std::uint32_t kMaxColumns = 4096;
constexpr std::uint32_t kMaxTables = 1u << 20;

// Writes the fields in the order GetTable reads them; the kind goes as its enumerator's number, so
// renumbering ColumnKind changes the format.
void PutTable(std::string& out, const TableInfo& table) {
  PutText(out, table.name);
  Put64(out, table.declared_rows);
  Put8(out, table.damaged ? 1 : 0);
  Put32(out, static_cast<std::uint32_t>(table.columns.size()));
  for (const ColumnInfo& column : table.columns) {
    PutText(out, column.name);
    Put8(out, static_cast<std::uint8_t>(column.kind));
    PutText(out, column.type_name);
  }
}

// Accepts numbers up to kUnsupported, so an enumerator placed after that one would be refused on
// decoding.
bool ValidKind(std::uint8_t kind) { return kind <= static_cast<std::uint8_t>(ColumnKind::kUnsupported); }

// Kinds whose values travel as a batch's distinct texts plus an index per present row.
// BatchEncoder and RowDecoder both ask here, which keeps them agreed on a column's layout.
bool IsTextKind(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::kText:
    case ColumnKind::kMemo:
    case ColumnKind::kGuid:
    case ColumnKind::kBinary:
    case ColumnKind::kDecimal:
    case ColumnKind::kDateTimeExtended: return true;
    default: return false;
  }
}

// Appends flags (one per row, 0 or 1) as a bitmap.
void PutBits(std::string& out, const std::vector<std::uint8_t>& flags) {
  // The bitmap starts after what out already holds. Row r is bit r % 8 of byte r / 8: 10 rows take
  // 2 bytes, and row 9 is bit 1 of the second.
  const std::size_t at = out.size();
  out.append((flags.size() + 7) / 8, '\0');
  for (std::size_t r = 0; r < flags.size(); ++r) {
    if (flags[r] != 0) out[at + r / 8] = static_cast<char>(out[at + r / 8] | (1 << (r % 8)));
  }
}

// Reads a bitmap of rows bits into flags; false when it is cut short or an
// unused bit is set.
bool GetBits(Cursor& in, std::size_t rows, std::vector<std::uint8_t>& flags) {
  const std::size_t bytes = (rows + 7) / 8;
  const std::uint8_t* p = in.Take(bytes);
  if (p == nullptr) return false;
  // For 10 rows the last byte shifted right by 2 must be zero. Testing rows % 8 first also keeps a
  // bitmap of no rows from indexing before its start.
  if (rows % 8 != 0 && (p[bytes - 1] >> (rows % 8)) != 0) return false;
  flags.resize(rows);
  for (std::size_t r = 0; r < rows; ++r) flags[r] = (p[r / 8] >> (r % 8)) & 1;
  return true;
}

// Bytes of each row's index into a batch's distinct texts of a column.
std::size_t TextIndexWidth(std::uint64_t distinct) {
  // Indices start at 0, so 256 distinct texts still fit one byte (highest index 255) and 257 need
  // two. Writer and reader both derive the width from the count; it is not sent.
  if (distinct <= 0x100) return 1;
  return distinct <= 0x10000 ? 2 : 4;
}

// ids holds present rows only: a Null row has no index here, and the reader finds the gaps from
// the null flags.
void PutTextIndices(std::string& out, const std::vector<std::uint32_t>& ids, std::size_t distinct) {
  const std::size_t width = TextIndexWidth(distinct);
  const std::size_t at = out.size();
  out.resize(at + ids.size() * width);
  char* p = out.data() + at;
  switch (width) {
    case 1:
      for (const std::uint32_t id : ids) *p++ = static_cast<char>(id);
      break;
    case 2:
      for (const std::uint32_t id : ids) {
        StoreLittleEndian(p, static_cast<std::uint16_t>(id));
        p += 2;
      }
      break;
    default:
      for (const std::uint32_t id : ids) {
        StoreLittleEndian(p, id);
        p += 4;
      }
      break;
  }
}

// Reads the indices of a column's rows (0 for a Null one) into out; false
// when they are cut short or one is not below distinct.
bool GetTextIndices(Cursor& in, std::size_t rows, const std::uint8_t* nulls, std::size_t present,
                    std::uint64_t distinct, std::vector<std::uint32_t>& out) {
  // Takes the whole run at once, so the loops below can load from p without a bounds check per
  // row.
  const std::size_t width = TextIndexWidth(distinct);
  const std::uint8_t* p = in.Take(present * width);
  if (p == nullptr) return false;
  out.resize(rows);
  // The largest index is gathered along the way and compared once at the end, in place of a test
  // and an early exit for each row.
  std::uint32_t highest = 0;
  // Generic over the loader, so the width is chosen once, outside the loop over the rows.
  auto fill = [&](auto load) {
    if (nulls == nullptr) {
      for (std::size_t r = 0; r < rows; ++r) {
        const std::uint32_t id = load(p + r * width);
        out[r] = id;
        highest = std::max(highest, id);
      }
      return;
    }
    // With Nulls the read position moves on present rows only: for flags 0, 1, 0 the first stored
    // index goes to row 0, row 1 gets 0 and the second index goes to row 2.
    const std::uint8_t* at = p;
    for (std::size_t r = 0; r < rows; ++r) {
      if (nulls[r] != 0) {
        out[r] = 0;
        continue;
      }
      const std::uint32_t id = load(at);
      at += width;
      out[r] = id;
      highest = std::max(highest, id);
    }
  };
  switch (width) {
    case 1: fill([](const std::uint8_t* at) { return std::uint32_t{*at}; }); break;
    case 2: fill([](const std::uint8_t* at) { return std::uint32_t{Get16(at)}; }); break;
    default: fill([](const std::uint8_t* at) { return Get32(at); }); break;
  }
  // A column of Nulls alone has no texts, and 0 < 0 would refuse it, hence the test of present.
  // The 0 left in its rows then points at no text, so a user of out must look at the null flags
  // first.
  return present == 0 || highest < distinct;
}

std::optional<TableInfo> GetTable(Cursor& in) {
  TableInfo table;
  table.name = in.GetText(kMaxNameBytes);
  table.declared_rows = in.Get64();
  const std::uint8_t damaged = in.Get8();
  const std::uint32_t columns = in.Get32();
  // The counts are tested before they are used, and damaged must be exactly 0 or 1, so any other
  // byte is a format error and not taken as true.
  if (!in.ok() || damaged > 1 || columns > kMaxColumns) return std::nullopt;
  table.damaged = damaged == 1;
  for (std::uint32_t c = 0; c < columns; ++c) {
    ColumnInfo column;
    column.name = in.GetText(kMaxNameBytes);
    const std::uint8_t kind = in.Get8();
    column.type_name = in.GetText(kMaxNameBytes);
    if (!in.ok() || !ValidKind(kind)) return std::nullopt;
    column.kind = static_cast<ColumnKind>(kind);
    table.columns.push_back(std::move(column));
  }
  return table;
}

}  // namespace

// Does not return after a failed write: _Exit ends the process at once, without destructors or
// exit handlers. ReaderProcess counts status 2 as a crash unless it has already noted another
// fault.
void Writer::WriteAll(const char* data, std::size_t size) {
  // The reading side is gone or broken: nothing is left to do.
  if (!platform::WriteToDescriptor(fd_, data, size)) std::_Exit(2);
}

void Writer::Message(Kind kind, const std::string& body) {
  const auto now = std::chrono::steady_clock::now();
  // Set only when nothing waits, so the age tested below is that of the oldest waiting message,
  // not the newest.
  if (pending_.empty()) pending_since_ = now;
  Put8(pending_, static_cast<std::uint8_t>(kind));
  Put32(pending_, static_cast<std::uint32_t>(body.size()));
  // Small messages (a lane's rows, the end) go out together, in one write:
  // when 256 KB wait, when the next message comes 50 ms or more after the
  // first that waits, when the read waits for its pages (Idle), and at the
  // end of every request, so that the program's progress never lags far
  // behind the rows read; a large body is written as it is, after what waits.
  if (body.size() < kBatchBytes / 4) {
    pending_.append(body);
    if (pending_.size() >= kBatchBytes || now - pending_since_ >= kLongestWait) WritePending();
    return;
  }
  // The header of this message is already in pending_, so this write sends the header and must
  // come before the body's own.
  WritePending();
  WriteAll(body.data(), body.size());
}

// Sends finished messages only. Rows still in the encoder stay there, so an idle moment does not
// cut a batch short.
void Writer::Idle() {
  if (!pending_.empty()) WritePending();
}

void Writer::WritePending() {
  WriteAll(pending_.data(), pending_.size());
  pending_.clear();
}

// Rows added earlier are flushed first, here and in the other Write methods, so that they keep
// their place in the stream ahead of this message.
void Writer::WriteCatalog(std::span<const TableInfo> tables) {
  FlushRows();
  std::string body;
  Put32(body, static_cast<std::uint32_t>(tables.size()));
  for (const TableInfo& table : tables) PutTable(body, table);
  Message(Kind::kCatalog, body);
}

void Writer::WriteTable(const TableInfo& table) {
  FlushRows();
  std::string body;
  PutTable(body, table);
  Message(Kind::kTable, body);
}

// The description is cut to the same bound that DecodeError reads with. ReaderProcess takes an
// error as the close of the answer, so rows sent after it would be left over and the reader would
// no longer be ready.
void Writer::WriteError(const DataError& error) {
  FlushRows();
  std::string body;
  Put32(body, static_cast<std::uint32_t>(error.number));
  PutText(body, std::string_view(error.description).substr(0, kMaxNameBytes));
  Message(Kind::kError, body);
}

// Sends the count it is given; the caller works it out for the one request, since rows_ runs on
// over all of them.
void Writer::WriteEnd(std::uint64_t rows) {
  FlushRows();
  std::string body;
  Put64(body, rows);
  Message(Kind::kEnd, body);
}

// max_rows_ must match the limit in DecodeColumns, which refuses a batch of more than
// kMaxBatchCells divided by the columns. The 1 for no columns avoids a division by zero, because
// the initializers run before the assert.
BatchEncoder::BatchEncoder(std::vector<ColumnKind> kinds)
    : kinds_(std::move(kinds)),
      columns_(kinds_.size()),
      max_rows_(static_cast<std::uint32_t>(kMaxBatchCells / (kinds_.empty() ? 1 : kinds_.size()))) {
  assert(!kinds_.empty());
  for (std::size_t i = 0; i < kinds_.size(); ++i) {
    const ColumnKind kind = kinds_[i];
    Coding& coding = columns_[i].coding;
    switch (FixedWidth(kind)) {
      case 1: coding = Coding::kByte; break;
      case 2: coding = Coding::kTwo; break;
      case 4: coding = kind == ColumnKind::kSingle ? Coding::kSingle : Coding::kFour; break;
      case 8:
        coding =
            IsRealKind(kind) ? Coding::kReal : (kind == ColumnKind::kCurrency ? Coding::kCurrency : Coding::kEight);
        break;
      default: coding = IsTextKind(kind) ? Coding::kText : Coding::kNone; break;
    }
    // Set after the switch so that it replaces whatever coding the kind's width gave.
    if (kind == ColumnKind::kBoolean) coding = Coding::kBits;
  }
}

// Adds one row across the columns. rows_ is raised only after the loop, so inside it rows_ is the
// number of rows before this one.
void BatchEncoder::Add(std::span<const Field> fields) {
  assert(fields.size() == kinds_.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    Column& column = columns_[i];
    // A Boolean has no null flags: its field's null is not looked at, and any nonzero integer
    // becomes a 1 bit.
    if (column.coding == Coding::kBits) {
      column.bits.push_back(field.integer != 0 ? 1 : 0);
      continue;
    }
    // The null flags start at the first Null, with the rows before it.
    if (column.any_null) {
      column.nulls.push_back(field.null ? 1 : 0);
    } else if (field.null) {
      // If the first Null comes in the fourth row, rows_ is 3: three zeros are filled in, then the
      // 1. A column without Nulls stores no flags at all.
      column.nulls.assign(rows_, 0);
      column.nulls.push_back(1);
      column.any_null = true;
    }
    // A Null leaves no value or text index behind, so values are packed and the decoder places
    // them by the flags.
    if (field.null) continue;
    switch (column.coding) {
      case Coding::kByte: *column.values.Extend(1) = static_cast<char>(field.integer); continue;
      case Coding::kTwo:
        StoreLittleEndian(column.values.Extend(2), static_cast<std::uint16_t>(field.integer));
        continue;
      case Coding::kFour:
        StoreLittleEndian(column.values.Extend(4), static_cast<std::uint32_t>(field.integer));
        continue;
      case Coding::kSingle: {
        const auto value = static_cast<float>(field.number);
        std::uint32_t bits = 0;
        // Copies the float's bit pattern; a cast to an integer would convert the number and lose
        // its fraction.
        std::memcpy(&bits, &value, sizeof bits);
        StoreLittleEndian(column.values.Extend(4), bits);
        continue;
      }
      case Coding::kEight:
        StoreLittleEndian(column.values.Extend(8), static_cast<std::uint64_t>(field.integer));
        continue;
      case Coding::kCurrency:
        // Amounts are kept in four bytes until one does not fit. 5,000,000,000 cast to 32 bits
        // gives 705,032,704, which differs, so the column is widened and this value, like the
        // later ones of the batch, takes eight bytes.
        if (column.narrow) {
          if (field.integer == static_cast<std::int32_t>(field.integer)) {
            StoreLittleEndian(column.values.Extend(4), static_cast<std::uint32_t>(field.integer));
            continue;
          }
          Widen(column);
        }
        StoreLittleEndian(column.values.Extend(8), static_cast<std::uint64_t>(field.integer));
        continue;
      case Coding::kReal: {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &field.number, sizeof bits);
        StoreLittleEndian(column.values.Extend(8), bits);
        continue;
      }
      case Coding::kText: break;
      case Coding::kBits:
      case Coding::kNone: continue;  // present, with no value
    }
    // Neighbouring rows often repeat a value: try the last one first.
    std::uint32_t id = column.last;
    // UINT32_MAX means the batch has no text yet. It is tested before field.repeated, which is
    // otherwise believed without a comparison, so the first present row of a new batch still puts
    // its text among the batch's texts.
    if (id == UINT32_MAX || (!field.repeated && column.texts[id] != field.text)) {
      const auto found = column.index.find(field.text);
      if (found != column.index.end()) {
        id = found->second;
      } else {
        id = static_cast<std::uint32_t>(column.texts.size());
        column.texts.emplace_back(field.text);
        // The key comes from the stored copy and not from field.text, so the index does not depend
        // on the caller's memory.
        column.index.emplace(column.texts.back(), id);
        bytes_ += field.text.size();
      }
      column.last = id;
    }
    column.text_ids.push_back(id);
  }
  ++rows_;
  // An estimate, not the encoded size: four bytes per field whatever its width, and each distinct
  // text once. A row of 3 fields that brings one new text of 10 bytes adds 22.
  bytes_ += 4 * fields.size();
}

// Doubling keeps the number of copies low as values are appended; the second figure covers an
// empty room, where doubling gives nothing: with n = 8 it becomes 72 bytes.
void BatchEncoder::ValueBytes::Grow(std::size_t n) { room.resize(std::max(room.size() * 2, used + n + 64)); }

// Rewrites the stored four-byte amounts as eight-byte ones. The count comes from the bytes used,
// since Null rows stored nothing. It runs at most once per column and batch, as narrow stays false
// until Finish.
void BatchEncoder::Widen(Column& column) {
  const std::size_t count = column.values.used / 4;
  ValueBytes wide;
  wide.room.resize(std::max<std::size_t>(column.values.room.size() * 2, 64));
  for (std::size_t k = 0; k < count; ++k) {
    const auto value =
        static_cast<std::int32_t>(Get32(reinterpret_cast<const unsigned char*>(column.values.room.data()) + 4 * k));
    // Going through a signed 64-bit value keeps the sign: -1 stays -1 and does not become
    // 4,294,967,295.
    StoreLittleEndian(wide.Extend(8), static_cast<std::uint64_t>(std::int64_t{value}));
  }
  column.values = std::move(wide);
  column.narrow = false;
}

// Returns the batch as one body and empties the encoder for the next. DecodeColumns reads the same
// order: marker, row count, then for each column a flag byte, its null bits if any, and its texts
// with their indices or its packed values.
std::string BatchEncoder::Finish() {
  std::string body;
  Put32(body, kColumnBatchMarker);
  Put32(body, rows_);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    Column& column = columns_[i];
    if (kinds_[i] == ColumnKind::kBoolean) {
      Put8(body, 0);
      PutBits(body, column.bits);
    } else {
      const bool narrow = column.coding == Coding::kCurrency && column.narrow;
      // Bit 0 says that null bits follow, bit 1 that amounts take four bytes; a Currency column
      // with both sends 3.
      Put8(body, static_cast<std::uint8_t>((column.any_null ? 1 : 0) + (narrow ? 2 : 0)));
      if (column.any_null) PutBits(body, column.nulls);
      if (IsTextKind(kinds_[i])) {
        PutVarint(body, column.texts.size());
        for (const std::string& text : column.texts) PutText(body, text);
        PutTextIndices(body, column.text_ids, column.texts.size());
      }
      // Adds nothing for a text column, whose values stay unused.
      body.append(column.values.room.data(), column.values.used);
    }
    column.nulls.clear();
    column.any_null = false;
    // Back to four bytes for the next batch, so one large amount costs the wide form only in its
    // own batch.
    column.narrow = true;
    column.bits.clear();
    // Only the fill mark is reset; the room stays allocated for the next batch.
    column.values.used = 0;
    column.text_ids.clear();
    column.index.clear();
    column.texts.clear();
    column.last = UINT32_MAX;
  }
  rows_ = 0;
  bytes_ = 0;
  return body;
}

namespace {

// A lane of the writer: column batches encoded on a reading thread.
class EncodingLane final : public RowLane {
 public:
  explicit EncodingLane(const std::vector<ColumnKind>& kinds) : encoder_(kinds) {}

  // Works on the lane's own encoder and bodies alone; nothing reaches the Writer until TakeLane.
  void AddRow(std::span<const Field> fields) override {
    encoder_.Add(fields);
    ++rows_;
    if (encoder_.Full()) bodies_.push_back(encoder_.Finish());
  }

  // The bodies of its rows; the lane is then empty.
  std::vector<std::string> Take(std::uint64_t* rows) {
    // Full batches were cut in AddRow, so this adds the last, partly filled one.
    if (encoder_.rows() > 0) bodies_.push_back(encoder_.Finish());
    *rows = rows_;
    rows_ = 0;
    return std::move(bodies_);
  }

 private:
  BatchEncoder encoder_;
  std::vector<std::string> bodies_;
  std::uint64_t rows_ = 0;
};

}  // namespace

// Waiting rows go out first, while they still belong to the old columns. A read of no columns gets
// no encoder, as BatchEncoder requires at least one; AddRow then only counts.
void Writer::BeginRows(std::vector<ColumnKind> kinds) {
  FlushRows();
  kinds_ = std::move(kinds);
  encoder_.reset();
  if (!kinds_.empty()) encoder_ = std::make_unique<BatchEncoder>(kinds_);
}

// Returns null when there are no columns, so a caller must be ready to use AddRow instead. A lane
// keeps its own copy of the kinds and has to be taken before the next BeginRows, or its bodies
// would follow another table's message.
std::unique_ptr<RowLane> Writer::NewLane() {
  if (kinds_.empty()) return nullptr;
  return std::make_unique<EncodingLane>(kinds_);
}

// The cast is unchecked: lane must come from NewLane. Rows reach the stream in the order in which
// lanes are taken, after any rows added directly.
void Writer::TakeLane(RowLane& lane) {
  FlushRows();
  std::uint64_t rows = 0;
  for (const std::string& body : static_cast<EncodingLane&>(lane).Take(&rows)) {
    Message(Kind::kRows, body);
  }
  rows_ += rows;
}

void Writer::AddRow(std::span<const Field> fields) {
  assert(fields.size() == kinds_.size());
  if (encoder_) {
    encoder_->Add(fields);
    ++rows_;
    if (encoder_->Full()) FlushRows();
    return;
  }
  // No columns: the rows' number alone.
  ++batch_rows_;
  ++rows_;
  // Decode refuses a count above kMaxBatchCells, so a longer run is sent as several messages.
  if (batch_rows_ >= kMaxBatchCells) FlushRows();
}

void Writer::FlushRows() {
  if (encoder_ && encoder_->rows() > 0) Message(Kind::kRows, encoder_->Finish());
  // Stops here when no bare count waits: Decode would refuse a count of zero.
  if (batch_rows_ == 0) return;
  std::string body;
  Put32(body, kRowCountMarker);
  Put32(body, batch_rows_);
  Message(Kind::kRows, body);
  batch_rows_ = 0;
}

void Writer::Flush() {
  // Must come first: it only moves the last batch into the waiting bytes, which the next call
  // writes out.
  FlushRows();
  WritePending();
}

void MessageSplitter::Feed(const std::uint8_t* data, std::size_t size) {
  if (broken_ || size == 0) return;
  std::memcpy(Room(size).data(), data, size);
  Commit(size);
}

// Returns at least size writable bytes, often more. Data may move or be reallocated here, so a
// message from Next is no longer valid afterwards. With 100 bytes of buffer, 60 to 90 pending and
// 40 asked for, the 30 pending bytes move to the front and nothing grows.
std::span<std::uint8_t> MessageSplitter::Room(std::size_t size) {
  start_ += consumed_;
  consumed_ = 0;
  // With nothing pending the positions simply go back to the front, with no bytes to move.
  if (start_ == end_) start_ = end_ = 0;
  if (buffer_.size() - end_ < size) {
    // Move what is pending to the front, then grow if that is not enough.
    if (end_ > start_) std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    if (buffer_.size() - end_ < size) buffer_.resize(end_ + size);
  }
  return {buffer_.data() + end_, buffer_.size() - end_};
}

void MessageSplitter::Commit(std::size_t size) {
  assert(size <= buffer_.size() - end_);
  if (broken_) return;
  end_ += size;
}

std::optional<MessageSplitter::Message> MessageSplitter::Next() {
  if (broken_) return std::nullopt;
  // The previous message is released only now, because its body is a view into the buffer that the
  // caller may have been using since.
  start_ += consumed_;
  consumed_ = 0;
  if (end_ - start_ < kHeaderBytes) return std::nullopt;
  const std::uint8_t* p = buffer_.data() + start_;
  const std::uint8_t kind = p[0];
  // Joined byte by byte, so neither alignment nor the machine's byte order matters. Each byte is
  // widened before its shift, since a shift by 24 could overflow a signed int.
  const std::uint32_t length = static_cast<std::uint32_t>(p[1]) | (static_cast<std::uint32_t>(p[2]) << 8) |
                               (static_cast<std::uint32_t>(p[3]) << 16) | (static_cast<std::uint32_t>(p[4]) << 24);
  const bool known =
      kind == static_cast<std::uint8_t>(Kind::kRequest) || kind == static_cast<std::uint8_t>(Kind::kCatalog) ||
      kind == static_cast<std::uint8_t>(Kind::kTable) || kind == static_cast<std::uint8_t>(Kind::kRows) ||
      kind == static_cast<std::uint8_t>(Kind::kError) || kind == static_cast<std::uint8_t>(Kind::kEnd);
  // Tested before waiting for the body, so a false length cannot make the buffer grow to hold it.
  // The state is final: after a bad header there is no way to tell where the next message begins.
  if (!known || length > kMaxMessageBytes) {
    broken_ = true;
    return std::nullopt;
  }
  // Nothing is marked consumed, so the same header is read again once more bytes have been
  // committed.
  if (end_ - start_ < kHeaderBytes + length) return std::nullopt;
  consumed_ = kHeaderBytes + length;
  return Message{static_cast<Kind>(kind), {p + kHeaderBytes, length}};
}

std::optional<std::vector<TableInfo>> DecodeCatalog(std::span<const std::uint8_t> body) {
  Cursor in(body);
  const std::uint32_t count = in.Get32();
  if (!in.ok() || count > kMaxTables) return std::nullopt;
  std::vector<TableInfo> tables;
  for (std::uint32_t t = 0; t < count; ++t) {
    std::optional<TableInfo> table = GetTable(in);
    if (!table) return std::nullopt;
    tables.push_back(std::move(*table));
  }
  // Bytes left over mean that the two sides disagree on the layout, so the whole catalog is
  // refused.
  if (!in.AtEnd()) return std::nullopt;
  return tables;
}

std::optional<TableInfo> DecodeTable(std::span<const std::uint8_t> body) {
  Cursor in(body);
  std::optional<TableInfo> table = GetTable(in);
  if (!table || !in.AtEnd()) return std::nullopt;
  return table;
}

std::optional<DataError> DecodeError(std::span<const std::uint8_t> body) {
  Cursor in(body);
  DataError error;
  error.number = static_cast<std::int32_t>(in.Get32());
  error.description = in.GetText(kMaxNameBytes);
  // The source is not sent; it is filled in here.
  error.source = kEngineSource;
  if (!in.AtEnd()) return std::nullopt;
  return error;
}

std::optional<std::uint64_t> DecodeEnd(std::span<const std::uint8_t> body) {
  Cursor in(body);
  const std::uint64_t rows = in.Get64();
  if (!in.AtEnd()) return std::nullopt;
  return rows;
}

RowDecoder::RowDecoder(std::vector<ColumnKind> kinds) : kinds_(std::move(kinds)), fields_(kinds_.size()) {}

// Checks the whole body before the sink sees any of it, so a false result means that no row of
// this batch was delivered. The batch points into storage that the next call reuses.
bool RowDecoder::DecodeColumns(std::span<const std::uint8_t> body, RowSink& sink, std::uint64_t* rows) {
  Cursor in(body);
  (void)in.Get32();  // the marker
  const std::uint32_t count = in.Get32();
  // Dividing the limit, in place of multiplying the count, cannot overflow, and the test for no
  // columns before it prevents a division by zero.
  if (!in.ok() || kinds_.empty() || count > kMaxBatchCells / kinds_.size()) return false;
  decoded_.resize(kinds_.size());
  batch_columns_.resize(kinds_.size());
  for (std::size_t i = 0; i < kinds_.size(); ++i) {
    const ColumnKind kind = kinds_[i];
    Decoded& d = decoded_[i];
    BatchColumn& column = batch_columns_[i];
    // Clears the pointers of the previous batch, which would otherwise make a column look nullable
    // or filled.
    column = BatchColumn{};
    column.kind = kind;
    const std::uint8_t flag = in.Get8();
    // 2 added: a Currency column's values in four bytes each.
    if (!in.ok() || flag > (kind == ColumnKind::kCurrency ? 3 : 1)) return false;
    const bool narrow = (flag & 2) != 0;
    const bool nullable = (flag & 1) != 0;
    if (kind == ColumnKind::kBoolean) {
      // Never Null: the bits are the values.
      if (flag != 0 || !GetBits(in, count, d.nulls)) return false;
      // d.nulls serves here as scratch space for the value bits, and column.nulls stays unset so
      // that they are not taken for Nulls. A 1 bit becomes -1, a 0 bit stays 0.
      d.integers.resize(count);
      for (std::size_t r = 0; r < count; ++r) d.integers[r] = d.nulls[r] != 0 ? -1 : 0;
      column.integers = d.integers.data();
      continue;
    }
    std::size_t present = count;
    if (nullable) {
      if (!GetBits(in, count, d.nulls)) return false;
      column.nulls = d.nulls.data();
      // The flags are 0 or 1, so subtracting them counts the Nulls: 5 rows with 2 Nulls leave 3
      // stored values.
      for (std::size_t r = 0; r < count; ++r) present -= d.nulls[r];
    }
    if (const std::size_t width = narrow ? 4 : FixedWidth(kind); width != 0) {
      // One check covers all the values of the column, and the loops below rely on it.
      const std::uint8_t* p = in.Take(present * width);
      if (p == nullptr) return false;
      const bool real = IsRealKind(kind);
      if (real) {
        d.numbers.resize(count);
        column.numbers = d.numbers.data();
      } else {
        d.integers.resize(count);
        column.integers = d.integers.data();
      }
      // One loop per kind: most batches hold hundreds of rows of a column.
      auto fill = [&](auto* out, auto value_at) {
        if (!nullable) {
          for (std::size_t r = 0; r < count; ++r) out[r] = value_at(p + r * width);
          return;
        }
        const std::uint8_t* at = p;
        for (std::size_t r = 0; r < count; ++r) {
          if (d.nulls[r] != 0) {
            // Written explicitly, since the reused vector may still hold a number from an earlier
            // batch.
            out[r] = 0;
          } else {
            out[r] = value_at(at);
            at += width;
          }
        }
      };
      if (narrow) {
        fill(d.integers.data(),
             [](const std::uint8_t* at) { return std::int64_t{static_cast<std::int32_t>(Get32(at))}; });
        continue;
      }
      VisitFixedKind(kind, [&](auto decode) {
        // Decided at compile time by what the kind's decoder returns, so doubles go to numbers and
        // the rest to integers.
        if constexpr (std::is_same_v<decltype(decode(p)), double>) {
          fill(d.numbers.data(), decode);
        } else {
          fill(d.integers.data(), decode);
        }
      });
      continue;
    }
    if (!IsTextKind(kind)) continue;  // present, with no value
    const std::uint64_t distinct = in.GetVarint();
    // The encoder adds a text only for a present row that uses it, so there can be no more texts
    // than present rows; this also bounds the loop below.
    if (!in.ok() || distinct > present) return false;
    d.texts.clear();
    for (std::uint64_t t = 0; t < distinct; ++t) {
      const std::string_view text = in.GetText(kMaxMessageBytes);
      if (!in.ok()) return false;
      // The engine takes a Decimal's text as an exact number.
      if (kind == ColumnKind::kDecimal && !IsDecimalText(text)) return false;
      d.texts.push_back(text);
    }
    // The flags are passed only for a nullable column: otherwise d.nulls may hold those of an
    // earlier batch.
    if (!GetTextIndices(in, count, nullable ? d.nulls.data() : nullptr, present, distinct, d.text_of_row)) {
      return false;
    }
    column.texts = d.texts;
    column.text_of_row = d.text_of_row.data();
  }
  if (!in.AtEnd()) return false;
  RowBatch batch;
  batch.rows = count;
  batch.columns = batch_columns_;
  sink.AddBatch(batch);
  *rows += count;
  return true;
}

// Reads the marker to choose between the two forms of a rows message; DecodeColumns then starts
// again from the front of the body.
bool RowDecoder::Decode(std::span<const std::uint8_t> body, RowSink& sink, std::uint64_t* rows) {
  Cursor in(body);
  const std::uint32_t marker = in.Get32();
  if (!in.ok()) return false;
  if (marker == kColumnBatchMarker) return DecodeColumns(body, sink, rows);
  // Nothing else but the rows' number of a read of no columns.
  if (marker != kRowCountMarker || !kinds_.empty()) return false;
  const std::uint32_t count = in.Get32();
  if (!in.AtEnd() || count == 0 || count > kMaxBatchCells) return false;
  for (std::uint32_t r = 0; r < count; ++r) sink.AddRow(fields_);
  *rows += count;
  return in.AtEnd();
}

// Builds the complete message, header included, as requests do not pass through a Writer. Columns
// 0 and 3 of a table give a body of 1 + 4 + 4 + 8 = 17 bytes.
std::string EncodeRequest(const Request& request) {
  std::string body;
  Put8(body, static_cast<std::uint8_t>(request.verb));
  if (request.verb == Request::Verb::kRows) {
    Put32(body, request.table);
    Put32(body, static_cast<std::uint32_t>(request.columns.size()));
    for (const std::uint32_t column : request.columns) Put32(body, column);
  }
  std::string message;
  Put8(message, static_cast<std::uint8_t>(Kind::kRequest));
  Put32(message, static_cast<std::uint32_t>(body.size()));
  return message + body;
}

// Checks the form only. Whether the table and the columns exist is settled in the reader's Answer,
// against the catalog of the file it has just opened.
std::optional<Request> DecodeRequest(std::span<const std::uint8_t> body) {
  Cursor in(body);
  Request request;
  const std::uint8_t verb = in.Get8();
  if (verb == static_cast<std::uint8_t>(Request::Verb::kCatalog)) {
    request.verb = Request::Verb::kCatalog;
  } else if (verb == static_cast<std::uint8_t>(Request::Verb::kRows)) {
    request.verb = Request::Verb::kRows;
    request.table = in.Get32();
    const std::uint32_t count = in.Get32();
    if (!in.ok() || count > kMaxColumns) return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) request.columns.push_back(in.Get32());
  } else {
    return std::nullopt;
  }
  if (!in.AtEnd()) return std::nullopt;
  return request;
}

// Compares names and kinds, with columns in order. Declared rows, the damaged mark and type names
// may differ without making it another table.
bool SameTable(const TableInfo& a, const TableInfo& b) {
  if (a.name != b.name || a.columns.size() != b.columns.size()) return false;
  for (std::size_t c = 0; c < a.columns.size(); ++c) {
    if (a.columns[c].name != b.columns[c].name || a.columns[c].kind != b.columns[c].kind) {
      return false;
    }
  }
  return true;
}

}  // namespace arrevance::jet::stream
