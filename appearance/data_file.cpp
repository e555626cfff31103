/*
 * Keeps a flat file of named entries, each a fixed-size header (tag, section name, key name, data
 * length) followed by its data, with header and data XOR-scrambled by a build-time key. Every
 * lookup rewinds and walks the headers through NextHeader, then reads from where that walk left
 * the file position. A write removes the first matching entry by sliding later bytes up, trims the
 * file, and appends the new entry at the end.
 */
#include "appearance/data_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>
#include <sstream>

#include "base/cp1251.h"
#include "base/le_bytes.h"

#ifndef ZLT_SKIN_KEY
#error "ZLT_SKIN_KEY (the 13-character scrambling key) comes from the build"
#endif

namespace zlt {
namespace {

constexpr std::string_view kKey = ZLT_SKIN_KEY;
static_assert(kKey.size() == TDataFile::kKeyLength, "the scrambling key has 13 characters");

// Copies in pieces of this size when an entry is removed.
constexpr size_t kChunk = 64 * 1024;

// A field filled to its full width with no zero byte yields all kNameField bytes.
std::string FieldText(const uint8_t* field) {
  size_t n = 0;
  while (n < TDataFile::kNameField && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

bool NameFits(std::string_view name) {
  // A name must be strictly shorter than the field, so a written name always keeps at least one
  // zero byte after it. It must also hold no embedded zero, which FieldText would cut at.
  return name.size() < TDataFile::kNameField && name.find('\0') == std::string_view::npos;
}

}  // namespace

TDataFile::~TDataFile() { Close(); }

void TDataFile::Scramble(std::string& block) {
  // Byte 0 of each block stays as is, and byte i is XORed with key byte (i-1) mod 13, so byte 14
  // reuses key byte 0. The same call undoes itself, and header and data are scrambled as separate
  // blocks.
  for (size_t i = 1; i < block.size(); ++i) block[i] = char(block[i] ^ kKey[(i - 1) % kKeyLength]);
}

void TDataFile::Fault(std::string message) {
  faulty_ = true;
  error_ = std::move(message);
}

bool TDataFile::Open(const std::string& path, int mode) {
  Close();
  faulty_ = false;
  error_.clear();
  struct stat st;
  // A directory is refused up front, since fopen on one can succeed and then fail only on reads.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    Fault(path + ": " + std::strerror(EISDIR));
    return false;
  }
  // Mode 1 opens for reading and writing, creating the file only when it does not exist; any other
  // mode opens read-only.
  if (mode == 1) {
    file_ = std::fopen(path.c_str(), "r+b");
    if (file_ == nullptr && errno == ENOENT) file_ = std::fopen(path.c_str(), "w+b");
  } else {
    file_ = std::fopen(path.c_str(), "rb");
  }
  if (file_ == nullptr) {
    Fault(path + ": " + std::strerror(errno));
    return false;
  }
  writable_ = mode == 1;
  return true;
}

void TDataFile::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  writable_ = false;
}

int64_t TDataFile::Size() const {
  struct stat st;
  // Reports 0 when fstat fails, and then every header fails the length check in NextHeader.
  return ::fstat(fileno(file_), &st) == 0 ? int64_t(st.st_size) : 0;
}

TDataFile::Step TDataFile::NextHeader(Header& header) {
  header.at = ftello(file_);
  uint8_t raw[kHeaderSize];
  const size_t got = std::fread(raw, 1, kHeaderSize, file_);
  if (got < kHeaderSize) return Step::kEnd;  // nothing more, or a partial header
  std::string block(reinterpret_cast<const char*>(raw), kHeaderSize);
  Scramble(block);
  const auto* b = reinterpret_cast<const uint8_t*>(block.data());
  const int32_t tag = GetI32(b);
  if (tag != kEntryTag) {
    Fault("entry at byte " + std::to_string(header.at) + ": tag " + std::to_string(tag) + " is not " +
          std::to_string(kEntryTag));
    return Step::kFault;
  }
  header.section = FieldText(b + 4);
  header.key = FieldText(b + 4 + kNameField);
  header.length = GetI32(b + 4 + 2 * kNameField);
  const int64_t data_at = header.at + int64_t(kHeaderSize);
  // In a file of 1000 bytes, a header whose data starts at byte 960 may claim at most 40 bytes.
  if (header.length < 0 || header.length > Size() - data_at) {
    Fault("entry at byte " + std::to_string(header.at) + ": data length " + std::to_string(header.length) +
          " does not fit the file");
    return Step::kFault;
  }
  return Step::kEntry;
}

int TDataFile::CountEntries() {
  if (file_ == nullptr) {
    Fault("no file is open");
    return 0;
  }
  std::fseek(file_, 0, SEEK_SET);
  int count = 0;
  Header h;
  while (NextHeader(h) == Step::kEntry) {
    ++count;
    // Counting stops at the first torn or bad header, so only the whole entries before it are
    // counted.
    fseeko(file_, h.at + off_t(kHeaderSize) + h.length, SEEK_SET);
  }
  return count;
}

bool TDataFile::Find(std::string_view section, std::string_view key, Header& found) {
  if (file_ == nullptr) return false;
  std::fseek(file_, 0, SEEK_SET);
  while (NextHeader(found) == Step::kEntry) {
    // The first match wins; on success the file position sits at the start of its data, which
    // ReadData relies on.
    if (SameTextCp1251(found.section, section) && SameTextCp1251(found.key, key)) return true;
    fseeko(file_, found.at + off_t(kHeaderSize) + found.length, SEEK_SET);
  }
  return false;
}

bool TDataFile::FindEntry(std::string_view section, std::string_view key) {
  Header h;
  return Find(section, key, h);
}

int TDataFile::ReadData(std::string_view section, std::string_view key, std::string& buffer) {
  buffer.clear();
  Header h;
  if (!Find(section, key, h)) return -1;
  // The length was checked against the file's size, so this allocation is
  // never more than the file holds.
  buffer.resize(size_t(h.length));
  if (std::fread(buffer.data(), 1, buffer.size(), file_) != buffer.size()) {
    buffer.clear();
    Fault("entry at byte " + std::to_string(h.at) + ": the data cannot be read");
    return -1;
  }
  Scramble(buffer);
  return h.length;
}

int TDataFile::ReadStream(std::string_view section, std::string_view key, std::iostream& stream) {
  std::string data;
  const int length = ReadData(section, key, data);
  stream.clear();
  // Only a stringstream has its contents replaced; any other stream gets the data at its current
  // write position. Both positions are then rewound.
  if (auto* string_stream = dynamic_cast<std::stringstream*>(&stream)) {
    string_stream->str(std::string());
  }
  if (length > 0) stream.write(data.data(), std::streamsize(data.size()));
  stream.seekg(0);
  stream.seekp(0);
  return length;
}

std::string TDataFile::ReadString(std::string_view section, std::string_view key, std::string_view def) {
  std::string data;
  if (ReadData(section, key, data) < 0) return std::string(def);
  const size_t nul = data.find('\0');
  // Cuts the text at the zero byte that WriteString adds.
  if (nul != std::string::npos) data.resize(nul);
  return data;
}

int32_t TDataFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) {
  std::string data;
  // Fewer than 4 bytes, including a missing entry's -1, gives the default; any bytes beyond the
  // first 4 are ignored.
  if (ReadData(section, key, data) < 4) return def;
  return GetI32(reinterpret_cast<const uint8_t*>(data.data()));
}

bool TDataFile::WriteData(std::string_view section, std::string_view key, std::string_view bytes) {
  if (file_ == nullptr || !writable_) {
    error_ = "the file is not open for writing";
    return false;
  }
  if (!NameFits(section) || !NameFits(key)) {
    error_ = "a section or key name is longer than 35 bytes";
    return false;
  }
  if (bytes.size() > size_t(std::numeric_limits<int32_t>::max())) {
    error_ = "the data is too long for an entry";
    return false;
  }
  // One walk finds the old entry and where the last whole entry ends; a
  // torn header after it (a write cut short) is dropped, so that the new
  // entry is reachable.
  Header walk, old;
  bool found = false;
  int64_t entries_end = 0;
  std::fseek(file_, 0, SEEK_SET);
  Step step;
  while ((step = NextHeader(walk)) == Step::kEntry) {
    // Only the first match is recorded, as Find would return it, but the walk continues to the end
    // of the last whole entry.
    if (!found && SameTextCp1251(walk.section, section) && SameTextCp1251(walk.key, key)) {
      old = walk;
      found = true;
    }
    entries_end = walk.at + int64_t(kHeaderSize) + walk.length;
    fseeko(file_, off_t(entries_end), SEEK_SET);
  }
  // After a bad tag or length nothing is moved or written; NextHeader has already recorded the
  // fault.
  if (step == Step::kFault) return false;
  int64_t end = entries_end;
  if (found) {
    // Everything after the old entry moves up by its size.
    const int64_t gap = int64_t(kHeaderSize) + old.length;
    // Example: an old entry at byte 100 taking 50 bytes in all, in a file whose entries end at
    // 400, has bytes 150 to 400 copied down to 100 to 350, and end becomes 350.
    int64_t from = old.at + gap;
    std::string chunk(kChunk, '\0');
    while (from < end) {
      const size_t n = size_t(std::min<int64_t>(int64_t(kChunk), end - from));
      fseeko(file_, off_t(from), SEEK_SET);
      if (std::fread(chunk.data(), 1, n, file_) != n) {
        error_ = std::string("reading: ") + std::strerror(errno);
        return false;
      }
      fseeko(file_, off_t(from - gap), SEEK_SET);
      if (std::fwrite(chunk.data(), 1, n, file_) != n) {
        error_ = std::string("writing: ") + std::strerror(errno);
        return false;
      }
      from += int64_t(n);
    }
    end -= gap;
  }
  // Cuts away the freed tail and any torn header; the stdio buffer is flushed first so that
  // ftruncate sees the moved bytes.
  if (end != Size()) {
    std::fflush(file_);
    if (::ftruncate(fileno(file_), off_t(end)) != 0) {
      error_ = std::string("shortening: ") + std::strerror(errno);
      return false;
    }
  }

  // The zero fill ends each name with zeros up to its field's end.
  std::string header(kHeaderSize, '\0');
  auto* h = reinterpret_cast<uint8_t*>(header.data());
  PutI32(h, kEntryTag);
  std::memcpy(h + 4, section.data(), section.size());
  std::memcpy(h + 4 + kNameField, key.data(), key.size());
  PutI32(h + 4 + 2 * kNameField, int32_t(bytes.size()));
  Scramble(header);
  std::string data(bytes);
  Scramble(data);
  fseeko(file_, 0, SEEK_END);
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size() ||
      std::fwrite(data.data(), 1, data.size(), file_) != data.size() || std::fflush(file_) != 0) {
    error_ = std::string("writing: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool TDataFile::WriteStream(std::string_view section, std::string_view key, std::istream& stream) {
  const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  return WriteData(section, key, bytes);
}

bool TDataFile::WriteString(std::string_view section, std::string_view key, std::string_view text) {
  std::string bytes(text);
  // The stored zero lets ReadString cut the text there.
  bytes.push_back('\0');
  return WriteData(section, key, bytes);
}

bool TDataFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  uint8_t b[4];
  PutI32(b, value);
  return WriteData(section, key, std::string_view(reinterpret_cast<const char*>(b), 4));
}

}  // namespace zlt
