#pragma once
// The records inside decoded containers. Texts are Windows-1251 bytes
// without terminator; all integers little-endian; date-times are TDateTime
// doubles in GMT+03:00.
//
// Channel description (a decoded "ZLTc" container):
//   0    256  name: a length byte, then up to 255 characters (the rest unused)
//   256  256  site, the same way
//   512  2    I, length of the description text
//   514  2    G, length of the logo
//   516  2    X, length of an extra part
//   518  10   unused (written as zeros)
//   528  I    description text
//   +I   G    logo, a GIF image
//   +G   X    extra part, not used by the guide
//
// Programme records (a decoded "ZLTl" container), one after another to the
// end of the data; start and end are finite, the end not before the start
// (the rule the database check holds its programmes to):
//   0    8    start
//   8    8    end
//   16   1    genre code
//   17   3    unused (written as zeros)
//   20   2    D, length of the programme text
//   22   2    P, length of the picture
//   24   D    programme text
//   +D   P    picture, a GIF image

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/datetime.h"

namespace zlt {

constexpr size_t kChannelHeadSize = 528;
constexpr size_t kProgrammeHeadSize = 24;

// The fixed head of a channel description: what the update scan lists.
struct ChannelHead {
  std::string name;
  std::string site;
  uint16_t info_length = 0;
  uint16_t logo_length = 0;
  uint16_t extra_length = 0;
};

struct ChannelRecord {
  std::string name;
  std::string site;
  std::string info;
  std::string logo;
  std::string extra;  // carried for round trips; the guide discards it

  bool operator==(const ChannelRecord&) const = default;
};

struct ProgrammeRecord {
  TDateTime begin = 0;
  TDateTime end = 0;
  uint8_t genre = 0;
  std::string desc;
  std::string picture;

  bool operator==(const ProgrammeRecord&) const = default;
};

// Throws UpdateError(kTruncated) when `data` is shorter than 528 bytes.
ChannelHead ParseChannelHead(std::string_view data);

// The whole description. Throws UpdateError(kTruncated) when the data end
// inside the head or before I + G + X bytes after it. Bytes after the extra
// part are ignored.
ChannelRecord ParseChannelRecord(std::string_view data);

// Reads programme records one at a time, as the import stores them.
class ProgrammeReader {
 public:
  explicit ProgrammeReader(std::string_view data) : data_(data) {}

  // False at the end of the data. A text or picture whose length runs past
  // the end of the data is left empty, and the rest of the data is taken as
  // read (the record is still returned; the next call returns false). Throws
  // UpdateError(kTruncated) when fewer than 24 bytes, but more than none,
  // are left for a record's head, and UpdateError::Format() for a record
  // whose start or end is infinite or NaN, or whose end is before its start.
  bool Next(ProgrammeRecord& record);

  size_t position() const { return pos_; }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

// All records of a decoded "ZLTl" container (ProgrammeReader's rules).
std::vector<ProgrammeRecord> ParseProgrammes(std::string_view data);

// The week a block of programmes is filed under, from the start of its first
// record: the Monday of that week, keeping the start's time of day
// (start + 1 - day of week, Monday = 1).
TDateTime ProgrammeBlockWeek(TDateTime first_start);

// The inverse of the parsers. Throw std::length_error when a name or site is
// longer than 255 bytes or a text, logo, extra part or picture is longer
// than 65535 bytes.
std::string EncodeChannelRecord(const ChannelRecord& channel);
std::string EncodeProgrammeRecord(const ProgrammeRecord& programme);
std::string EncodeProgrammes(const std::vector<ProgrammeRecord>& programmes);

}  // namespace zlt
