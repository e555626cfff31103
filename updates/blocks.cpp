/*
 * Reads and writes update data: the fixed header of an update file and the stream of kind-tagged
 * blocks that follows it. ParseUpdateHeader and EncodeUpdateHeader convert between the header
 * bytes and a Monday date plus an account tag. BlockReader returns one block per Next call as
 * views into the caller's buffer, and stops for good after a block of unknown kind. The Append
 * functions write the same layout; AppendChannel and AppendProgrammes first encode and compress
 * records into a container.
 */
#include "updates/blocks.h"

#include <cstdio>
#include <stdexcept>

#include "base/le_bytes.h"
#include "updates/container.h"
#include "updates/update_error.h"

namespace zlt {
namespace {

// The date follows the 22 magic bytes. The tag starts after 22 + 8 date digits, and 30 + 32 gives
// the 62-byte header.
constexpr size_t kWeekOffset = 22;
constexpr size_t kAccountTagOffset = 30;
constexpr std::string_view kChannelKind = "ZLTc";
constexpr std::string_view kProgrammesKind = "ZLTl";
constexpr std::string_view kAttachmentKind = "ZLTa";

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

void AppendLength(std::string& out, size_t n) {
  // The length field is 32 bits wide, so a larger size would wrap and misframe every later block.
  if (n > UINT32_MAX) throw std::length_error("block part of 4 GiB or more");
  AppendU32(out, static_cast<uint32_t>(n));
}

}  // namespace

UpdateHeader ParseUpdateHeader(std::string_view data) {
  if (data.size() < kUpdateHeaderSize || data.substr(0, kUpdateMagic.size()) != kUpdateMagic) {
    throw UpdateError::Format();
  }
  // The date digits "20240101", for example, give year 2024, month 1 and day 1, which is a Monday
  // and is accepted.
  int digits[8];
  for (int i = 0; i < 8; ++i) {
    const char c = data[kWeekOffset + i];
    if (c < '0' || c > '9') throw UpdateError::Format();
    digits[i] = c - '0';
  }
  const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const int month = digits[4] * 10 + digits[5];
  const int day = digits[6] * 10 + digits[7];
  UpdateHeader header;
  if (!TryEncodeDate(year, month, day, header.week) || DayOfWeekMon1(header.week) != 1) {
    throw UpdateError::Format();
  }
  header.account_tag = std::string(data.substr(kAccountTagOffset, kAccountTagSize));
  return header;
}

std::string EncodeUpdateHeader(TDateTime week, std::string_view account_tag) {
  if (account_tag.size() > kAccountTagSize) {
    throw std::invalid_argument("account tag longer than 32 bytes");
  }
  int year, month, day;
  DecodeDate(week, year, month, day);
  // Outside 1..9999 the year no longer fits four digits. This check keeps the snprintf output at
  // exactly eight characters, so the header stays 62 bytes long.
  if (year < 1 || year > 9999) throw std::invalid_argument("week outside years 1..9999");
  char date[9];
  std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
  std::string out(kUpdateMagic);
  out.append(date, 8);
  out += account_tag;
  // A short tag is padded with spaces so the header is always kUpdateHeaderSize bytes long.
  out.append(kAccountTagSize - account_tag.size(), ' ');
  return out;
}

BlockReader::BlockReader(std::string_view data, size_t position)
    : data_(data), pos_(position) {}

bool BlockReader::Next(Block& block) {
  // A block is read only while more than kBlockTailSize bytes remain. With 100 bytes of data and
  // pos_ at 95, five bytes remain, so Next returns false. Six or more remaining also guarantees
  // that the four kind bytes exist.
  if (stopped_ || pos_ >= data_.size() || data_.size() - pos_ <= kBlockTailSize) return false;
  // Resetting the block means fields of other kinds never keep values from a previous call.
  block = Block{};
  block.offset = pos_;
  block.kind_text = data_.substr(pos_, 4);
  size_t p = pos_ + 4;

  auto truncated = [&](const char* what) {
    throw UpdateError(UpdateError::Kind::kTruncated,
                      "Update data damaged: " + std::string(what) + " of the block at offset " +
                          std::to_string(block.offset) + " runs past the end of the data");
  };
  // A uint32 length, then that many bytes.
  auto counted = [&](const char* what) {
    // Limits are compared as data_.size() - p, which cannot underflow here because p never passes
    // the end. This avoids computing p + n, which a huge n could overflow.
    if (data_.size() - p < 4) truncated(what);
    const uint32_t n = GetU32(Bytes(data_) + p);
    p += 4;
    if (data_.size() - p < n) truncated(what);
    const std::string_view bytes = data_.substr(p, n);
    p += n;
    return bytes;
  };

  if (block.kind_text == kChannelKind) {
    block.kind = BlockKind::kChannel;
    block.container = counted("the container");
  } else if (block.kind_text == kProgrammesKind) {
    block.kind = BlockKind::kProgrammes;
    block.channel_name = counted("the channel name");
    block.container = counted("the container");
  } else if (block.kind_text == kAttachmentKind) {
    block.kind = BlockKind::kAttachment;
    // The date is eight raw bytes read as a little-endian double, with no length before it.
    if (data_.size() - p < 8) truncated("the date");
    block.attachment_date = GetF64(Bytes(data_) + p);
    p += 8;
    block.attachment = counted("the attached material");
  } else {
    // An unknown kind is still returned, with end just past its four kind bytes. stopped_ makes
    // every later call return false, because the size of such a block cannot be known.
    block.kind = BlockKind::kUnknown;
    stopped_ = true;
  }
  block.end = p;
  pos_ = p;
  return true;
}

void AppendChannelBlock(std::string& out, std::string_view container) {
  out += kChannelKind;
  AppendLength(out, container.size());
  out += container;
}

void AppendProgrammesBlock(std::string& out, std::string_view channel_name,
                           std::string_view container) {
  out += kProgrammesKind;
  AppendLength(out, channel_name.size());
  out += channel_name;
  AppendLength(out, container.size());
  out += container;
}

void AppendAttachmentBlock(std::string& out, TDateTime date, std::string_view bytes) {
  out += kAttachmentKind;
  AppendF64(out, date);
  AppendLength(out, bytes.size());
  out += bytes;
}

void AppendChannel(std::string& out, const ChannelRecord& channel, LzhufLevel level) {
  AppendChannelBlock(out, CompressContainer(EncodeChannelRecord(channel), level));
}

void AppendProgrammes(std::string& out, std::string_view channel_name,
                      const std::vector<ProgrammeRecord>& programmes, LzhufLevel level) {
  AppendProgrammesBlock(out, channel_name, CompressContainer(EncodeProgrammes(programmes), level));
}

}  // namespace zlt
