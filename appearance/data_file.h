#pragma once
// TDataFile: the keyed data file skins are kept in. A file is a sequence of
// entries and nothing else (no file header). Each entry is an 80-byte entry
// header and its data; integers little-endian:
//
//   0   4   entry tag, int32, always 274
//   4   36  section name, Windows-1251, NUL-ended inside the field, rest 0
//   40  36  key name, the same
//   76  4   data length in bytes, int32
//   80  n   the data
//
// Names are therefore at most 35 bytes. Texts are stored with one NUL after
// them (the length counts it), integers as 4 bytes, pictures as complete
// BMP file images.
//
// The header and the data are each scrambled as a block of their own: byte
// 0 is stored as it is, byte i (i >= 1) is XORed with key character
// (i - 1) mod 13. The key is a build setting (ZLT_SKIN_KEY) shared by the
// guide and the skin editor; the same operation unscrambles.
//
// Faults: a header whose tag is not 274, a negative data length or one that
// runs past the end of the file marks the object faulty (faulty(), with a
// message in error()); the walk stops there. A partial header at the end of
// the file ends a walk without fault. Nothing is allocated beyond what the
// file holds.
//
// Lookups compare section and key without regard to letter case (Latin and
// Cyrillic, CP1251). The file is open from Open to Close (or destruction).
// Not thread-safe; one owner at a time.

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>
#include <string_view>

namespace zlt {

class TDataFile {
 public:
  static constexpr int32_t kEntryTag = 274;
  static constexpr size_t kHeaderSize = 80;
  static constexpr size_t kNameField = 36;  // names up to 35 bytes
  static constexpr size_t kKeyLength = 13;

  TDataFile() = default;
  ~TDataFile();
  TDataFile(const TDataFile&) = delete;
  TDataFile& operator=(const TDataFile&) = delete;

  // Mode 0: an existing file, for reading. Mode 1: for reading and
  // writing, made when missing. A file that cannot be opened (missing in
  // mode 0, no permission, a folder) gives false, marks the object faulty
  // and puts the system's reason in error(). Opening again closes first
  // and clears the fault.
  bool Open(const std::string& path, int mode);
  void Close();
  bool is_open() const { return file_ != nullptr; }

  bool faulty() const { return faulty_; }
  const std::string& error() const { return error_; }

  // The number of entries, walking every header from the start; a bad
  // header sets the fault and the count of good entries before it is
  // returned. 0 (and faulty) when no file is open.
  int CountEntries();

  // Leaves the file at the data of the first entry with this section and
  // key. False when none matches or the walk meets a fault.
  bool FindEntry(std::string_view section, std::string_view key);

  // The unscrambled data into `buffer` (replaced); the length, or -1 when
  // there is no such entry (buffer emptied).
  int ReadData(std::string_view section, std::string_view key, std::string& buffer);
  // The same into a stream: emptied, filled, rewound (both positions at 0).
  int ReadStream(std::string_view section, std::string_view key, std::iostream& stream);
  // The data up to its first NUL; `def` when there is no such entry.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def);
  // The first 4 bytes; `def` when there is no such entry or it is shorter.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def);

  // Removes the entry with this section and key, if any (what follows it
  // moves up, the file is shortened), then appends the new entry at the
  // end; a torn header after the last whole entry is cut off first. False
  // (with error()) when the file is not open for writing, a name is longer
  // than 35 bytes or holds a NUL, the data is 2 GiB or more, the walk
  // meets a fault (the file is left as it was), or writing fails.
  bool WriteData(std::string_view section, std::string_view key, std::string_view bytes);
  // The rest of `stream` from its read position.
  bool WriteStream(std::string_view section, std::string_view key, std::istream& stream);
  bool WriteString(std::string_view section, std::string_view key, std::string_view text);  // text and NUL
  bool WriteInteger(std::string_view section, std::string_view key, int32_t value);

  // Scrambles (or unscrambles) a block in place with the build's key.
  static void Scramble(std::string& block);

 private:
  struct Header {
    std::string section, key;
    int32_t length = 0;
    int64_t at = 0;  // offset of the header in the file
  };
  enum class Step { kEntry, kEnd, kFault };
  // Reads the header at the current position and checks it against the
  // file's size; leaves the position at its data.
  Step NextHeader(Header& header);
  bool Find(std::string_view section, std::string_view key, Header& found);
  void Fault(std::string message);
  int64_t Size() const;

  std::FILE* file_ = nullptr;
  bool writable_ = false;
  bool faulty_ = false;
  std::string error_;
};

}  // namespace zlt
