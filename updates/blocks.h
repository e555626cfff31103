#pragma once
// The block stream of update data, and the header that an update file puts
// before it (a server reply is the block stream alone). All integers
// little-endian; texts Windows-1251.
//
// Update file header, 62 bytes:
//   0   22  "Zeltravia_Update_file_" (compared byte for byte)
//   22  8   the week's first day, a Monday, as ASCII digits: yyyymmdd
//   30  32  account tag, written by the service and not interpreted here
//
// Blocks follow one another to the end of the data, each starting with a
// four-byte ASCII kind:
//   "ZLTc"  uint32 N; N bytes container            one channel description
//   "ZLTl"  uint32 L; L bytes channel name;         the programmes of one
//           uint32 N; N bytes container             channel for one week
//   "ZLTa"  8 bytes date-time; uint32 N; N bytes    material attached to a
//                                                   week (skipped whole)
// Reading stops when five bytes or fewer remain after the last complete
// block; those bytes are ignored. Containers: updates/container.h; their
// decoded records: updates/records.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/datetime.h"
#include "updates/lzhuf.h"
#include "updates/records.h"

namespace zlt {

constexpr size_t kUpdateHeaderSize = 62;
constexpr std::string_view kUpdateMagic = "Zeltravia_Update_file_";
constexpr size_t kAccountTagSize = 32;
// Blocks are read while more than this many bytes remain.
constexpr size_t kBlockTailSize = 5;

struct UpdateHeader {
  TDateTime week = 0;       // the date in the header, time 0
  std::string account_tag;  // the 32 bytes as they stand
};

// Throws UpdateError::Format() when the data do not start with the magic
// text, are shorter than the 62-byte header, or the eight date characters
// are not digits of a valid date or name a day other than a Monday (a week
// record names its Monday).
UpdateHeader ParseUpdateHeader(std::string_view data);

// The 62-byte header. The tag is padded with spaces to 32 bytes; a longer
// tag, or a week outside years 1..9999, throws std::invalid_argument.
std::string EncodeUpdateHeader(TDateTime week, std::string_view account_tag = {});

enum class BlockKind { kChannel, kProgrammes, kAttachment, kUnknown };

// One block, as views into the data the reader was given.
struct Block {
  BlockKind kind = BlockKind::kUnknown;
  size_t offset = 0;  // where its kind starts
  size_t end = 0;     // just past it (for kUnknown: just past the kind)
  std::string_view kind_text;      // the four kind bytes
  std::string_view channel_name;   // kProgrammes
  std::string_view container;      // kChannel, kProgrammes
  TDateTime attachment_date = 0;   // kAttachment
  std::string_view attachment;     // kAttachment
};

// Walks a block stream. The data must outlive the reader and its blocks.
class BlockReader {
 public:
  // `position` is where the first block starts: kUpdateHeaderSize for an
  // update file, 0 for a server reply.
  explicit BlockReader(std::string_view data, size_t position = 0);

  // Reads the next block and moves past it. Returns false when five bytes or
  // fewer remain, and after a block of unknown kind (which it does return,
  // with kind kUnknown, for the caller to decide: the scan refuses the data,
  // the import stops). Throws UpdateError(kTruncated) when a length read
  // from the block runs past the end of the data.
  bool Next(Block& block);

  size_t position() const { return pos_; }
  size_t size() const { return data_.size(); }

 private:
  std::string_view data_;
  size_t pos_;
  bool stopped_ = false;
};

// Writing. Each appends one block to `out`; containers are taken as they
// stand, so tests can append damaged ones. Lengths of 4 GiB or more throw
// std::length_error.
void AppendChannelBlock(std::string& out, std::string_view container);
void AppendProgrammesBlock(std::string& out, std::string_view channel_name,
                           std::string_view container);
void AppendAttachmentBlock(std::string& out, TDateTime date, std::string_view bytes);

// Records to compressed containers (coded at `level`) to blocks.
void AppendChannel(std::string& out, const ChannelRecord& channel, LzhufLevel level = LzhufLevel::kBest);
void AppendProgrammes(std::string& out, std::string_view channel_name,
                      const std::vector<ProgrammeRecord>& programmes, LzhufLevel level = LzhufLevel::kBest);

}  // namespace zlt
