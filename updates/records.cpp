/*
 * Reads and writes the records inside update containers. A channel description is a fixed head
 * (two 256-byte short strings, three 16-bit lengths, zero padding) followed by its three parts; a
 * programme block is 24-byte-headed records end to end. Parsers throw UpdateError; encoders throw
 * std::length_error for overlong fields.
 */
#include "updates/records.h"

#include <cmath>
#include <stdexcept>

#include "base/le_bytes.h"
#include "updates/update_error.h"

namespace zlt {
namespace {

// Byte 0 of a short string field is its length, and up to 255 bytes follow; the site field starts
// right after the name's.
constexpr size_t kShortStringField = 256;
constexpr size_t kSiteOffset = 256;
constexpr size_t kInfoLengthOffset = 512;
constexpr size_t kLogoLengthOffset = 514;
constexpr size_t kExtraLengthOffset = 516;

// Programme head layout: begin at 0, end at 8, genre at 16, bytes 17 to 19 unused on reading, then
// the text and picture lengths.
constexpr size_t kEndOffset = 8;
constexpr size_t kGenreOffset = 16;
constexpr size_t kDescLengthOffset = 20;
constexpr size_t kPictureLengthOffset = 22;

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// As field[0] is at most 255, the read stays inside the 256-byte field; the padding after the
// string is ignored.
std::string ShortString(const uint8_t* field) {
  return std::string(reinterpret_cast<const char*>(field + 1), field[0]);
}

// Example: "abc" becomes the byte 3, the three characters and 252 zero bytes.
void AppendShortString(std::string& out, const std::string& s, const char* what) {
  if (s.size() > 255) throw std::length_error(std::string(what) + " longer than 255 bytes");
  std::string field(kShortStringField, '\0');
  field[0] = static_cast<char>(s.size());
  field.replace(1, s.size(), s);
  out += field;
}

uint16_t Length16(const std::string& s, const char* what) {
  if (s.size() > 0xFFFF) throw std::length_error(std::string(what) + " longer than 65535 bytes");
  return static_cast<uint16_t>(s.size());
}

[[noreturn]] void Truncated(const std::string& what) {
  throw UpdateError(UpdateError::Kind::kTruncated, "Update data damaged: " + what);
}

}  // namespace

ChannelHead ParseChannelHead(std::string_view data) {
  if (data.size() < kChannelHeadSize) {
    Truncated("channel description of " + std::to_string(data.size()) +
              " bytes is shorter than its 528-byte head");
  }
  const uint8_t* p = Bytes(data);
  ChannelHead head;
  head.name = ShortString(p);
  head.site = ShortString(p + kSiteOffset);
  head.info_length = GetU16(p + kInfoLengthOffset);
  head.logo_length = GetU16(p + kLogoLengthOffset);
  head.extra_length = GetU16(p + kExtraLengthOffset);
  return head;
}

ChannelRecord ParseChannelRecord(std::string_view data) {
  const ChannelHead head = ParseChannelHead(data);
  // The sum is at most 3 × 65535, so it cannot overflow; the subtraction below cannot wrap, since
  // the head was already checked.
  const size_t body = size_t{head.info_length} + head.logo_length + head.extra_length;
  if (data.size() - kChannelHeadSize < body) {
    Truncated("channel description \"" + head.name + "\" ends inside its text, logo or extra part");
  }
  ChannelRecord channel;
  channel.name = head.name;
  channel.site = head.site;
  size_t pos = kChannelHeadSize;
  channel.info = std::string(data.substr(pos, head.info_length));
  pos += head.info_length;
  channel.logo = std::string(data.substr(pos, head.logo_length));
  pos += head.logo_length;
  channel.extra = std::string(data.substr(pos, head.extra_length));
  return channel;
}

bool ProgrammeReader::Next(ProgrammeRecord& record) {
  // Next and take leave pos_ at most at the end, so this cannot wrap; zero left is the normal end
  // of the block.
  const size_t left = data_.size() - pos_;
  if (left == 0) return false;
  if (left < kProgrammeHeadSize) {
    Truncated("programme record at offset " + std::to_string(pos_) + " has only " +
              std::to_string(left) + " of its 24 head bytes");
  }
  const uint8_t* p = Bytes(data_) + pos_;
  record.begin = GetF64(p);
  record.end = GetF64(p + kEndOffset);
  // The database check's rule, compared on the stored values as it does; a
  // programme of no length is allowed.
  if (!std::isfinite(record.begin) || !std::isfinite(record.end) || record.end < record.begin) {
    throw UpdateError::Format();
  }
  record.genre = p[kGenreOffset];
  const size_t desc_length = GetU16(p + kDescLengthOffset);
  const size_t picture_length = GetU16(p + kPictureLengthOffset);
  pos_ += kProgrammeHeadSize;

  // A part that runs past the end cannot be read: it stays empty and the
  // rest of the data is used up.
  auto take = [&](size_t length, std::string& into) {
    into.clear();
    // Once pos_ sits at the end, a following part also finds nothing left and stays empty.
    if (length > data_.size() - pos_) {
      pos_ = data_.size();
      return;
    }
    into.assign(data_.substr(pos_, length));
    pos_ += length;
  };
  take(desc_length, record.desc);
  take(picture_length, record.picture);
  return true;
}

std::vector<ProgrammeRecord> ParseProgrammes(std::string_view data) {
  std::vector<ProgrammeRecord> out;
  ProgrammeReader reader(data);
  ProgrammeRecord record;
  while (reader.Next(record)) out.push_back(record);
  return out;
}

// Steps back DayOfWeekMon1(first_start) - 1 days with the time of day unchanged: when it returns
// 3, the result is 2 days earlier.
TDateTime ProgrammeBlockWeek(TDateTime first_start) {
  return first_start + 1 - DayOfWeekMon1(first_start);
}

std::string EncodeChannelRecord(const ChannelRecord& channel) {
  std::string out;
  AppendShortString(out, channel.name, "channel name");
  AppendShortString(out, channel.site, "channel site");
  AppendU16(out, Length16(channel.info, "channel description text"));
  AppendU16(out, Length16(channel.logo, "channel logo"));
  AppendU16(out, Length16(channel.extra, "channel extra part"));
  // The fields so far take 256 + 256 + 6 = 518 bytes; zeros fill the head out to kChannelHeadSize.
  out.append(kChannelHeadSize - out.size(), '\0');
  out += channel.info;
  out += channel.logo;
  out += channel.extra;
  return out;
}

std::string EncodeProgrammeRecord(const ProgrammeRecord& programme) {
  std::string out;
  AppendF64(out, programme.begin);
  AppendF64(out, programme.end);
  out.push_back(static_cast<char>(programme.genre));
  // The zero bytes 17 to 19 put the two lengths at offsets 20 and 22, where ProgrammeReader reads
  // them.
  out.append(3, '\0');
  AppendU16(out, Length16(programme.desc, "programme text"));
  AppendU16(out, Length16(programme.picture, "programme picture"));
  out += programme.desc;
  out += programme.picture;
  return out;
}

// Records are joined with no separator; each head's lengths let ProgrammeReader find the next one.
std::string EncodeProgrammes(const std::vector<ProgrammeRecord>& programmes) {
  std::string out;
  for (const ProgrammeRecord& p : programmes) out += EncodeProgrammeRecord(p);
  return out;
}

}  // namespace zlt
