/*
 * Tests the update file's header and the block stream that follows it. The header tests encode a
 * Monday and an account tag, parse them back, and check that every refused header fails with the
 * same format error. The BlockStreamTest fixture writes one stream holding a channel block, a
 * programmes block and an attachment block, then reads it back through BlockReader. It checks each
 * block's kind, payload and chained offsets, and how reading handles short trailing bytes, a start
 * position, an unknown kind, a cut at every byte and impossible lengths. The last test appends a
 * real channel record and programmes, then parses them back through the container and record
 * parsers.
 */
#include "updates/blocks.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/cp1251.h"
#include "updates/container.h"
#include "updates/tests/update_test_util.h"

namespace zlt {
namespace {

using testing::ErrorOf;
using testing::FormatText;

// ------------------------------------------------------------ header

TEST(UpdateHeaderTest, RoundTrips) {
  const TDateTime monday = EncodeDate(2024, 3, 4);
  const std::string tag = "0123456789abcdef0123456789ABCDEF";
  const std::string header = EncodeUpdateHeader(monday, tag);
  // The header is the 22-byte magic, the week as eight digits YYYYMMDD at offset 22, then the
  // 32-byte tag: 62 bytes in all, which is why a 61-byte prefix is refused below.
  EXPECT_EQ(header, "Zeltravia_Update_file_20240304" + tag);
  const UpdateHeader parsed = ParseUpdateHeader(header);
  EXPECT_EQ(parsed.week, monday);
  EXPECT_EQ(parsed.account_tag, tag);
  // A shorter tag is padded with spaces to the full 32 bytes, so "short" comes back followed by 27
  // spaces.
  EXPECT_EQ(ParseUpdateHeader(EncodeUpdateHeader(monday, "short")).account_tag,
            "short" + std::string(27, ' '));
}

TEST(UpdateHeaderTest, RefusedHeaders) {
  const std::string good = EncodeUpdateHeader(EncodeDate(2024, 3, 4));
  // Overwrites `text.size()` bytes at `at` in a good header and keeps its length, so each case
  // breaks exactly one thing.
  auto with = [&](size_t at, std::string_view text) {
    std::string h = good;
    h.replace(at, text.size(), text);
    return h;
  };
  struct Case {
    const char* name;
    std::string data;
  };
  // The date digits start at offset 22; 2024-03-04 is a Monday, so the day before and the day
  // after are refused only because the week must start on a Monday.
  const Case cases[] = {
      {"empty", ""},
      {"magic alone", "Zeltravia_Update_file_"},
      {"61 bytes", good.substr(0, 61)},
      {"letter case", with(0, "zeltravia_update_file_")},
      {"one letter case", with(10, "u")},
      {"not a digit", with(22, "2024O304")},
      {"no such day", with(22, "20240230")},
      {"month 13", with(22, "20241301")},
      {"year 0", with(22, "00000101")},
      {"a Tuesday", with(22, "20240305")},
      {"a Sunday", with(22, "20240303")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto error = ErrorOf([&] { ParseUpdateHeader(c.data); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), UpdateError::Kind::kFormat);
    // Every refusal carries the same message, so the text does not tell the causes apart; only the
    // kind is checked against kFormat.
    EXPECT_EQ(error->what(), FormatText());
  }
}

TEST(UpdateHeaderTest, EncodeRefusesAnOverlongTag) {
  // 33 bytes is one more than the 32-byte tag field; this is a caller error, reported as
  // std::invalid_argument rather than as an UpdateError.
  EXPECT_THROW(EncodeUpdateHeader(EncodeDate(2024, 3, 4), std::string(33, 't')),
               std::invalid_argument);
}

// ------------------------------------------------------------ blocks

class BlockStreamTest : public ::testing::Test {
 protected:
  // Each block is appended directly after the previous one, which is what the offset chain checked
  // in ExpectTheThreeBlocks relies on.
  BlockStreamTest() {
    channel_container_ = CompressContainer("channel");
    programmes_container_ = CompressContainer("programmes");
    AppendChannelBlock(stream_, channel_container_);
    AppendProgrammesBlock(stream_, name_, programmes_container_);
    AppendAttachmentBlock(stream_, 45000.5, "picture");
  }

  // Reads every block of `data`.
  static std::vector<Block> ReadAll(std::string_view data, size_t position = 0) {
    std::vector<Block> blocks;
    BlockReader reader(data, position);
    Block b;
    while (reader.Next(b)) blocks.push_back(b);
    return blocks;
  }

  void ExpectTheThreeBlocks(const std::vector<Block>& blocks) {
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].kind, BlockKind::kChannel);
    EXPECT_EQ(blocks[0].container, channel_container_);
    EXPECT_EQ(blocks[1].kind, BlockKind::kProgrammes);
    EXPECT_EQ(blocks[1].channel_name, name_);
    EXPECT_EQ(blocks[1].container, programmes_container_);
    EXPECT_EQ(blocks[2].kind, BlockKind::kAttachment);
    EXPECT_EQ(blocks[2].attachment_date, 45000.5);
    EXPECT_EQ(blocks[2].attachment, "picture");
    // Offsets are byte positions in the data: each block starts exactly where the one before it
    // ended, with nothing in between.
    EXPECT_EQ(blocks[0].offset, 0u);
    EXPECT_EQ(blocks[1].offset, blocks[0].end);
    EXPECT_EQ(blocks[2].offset, blocks[1].end);
  }

  // The channel name is written as Windows-1251 bytes, and the same bytes must come back in the
  // programmes block.
  const std::string name_ = Utf8ToCp1251("НТВ");
  std::string channel_container_, programmes_container_;
  std::string stream_;
};

TEST_F(BlockStreamTest, ReadsWhatWasWritten) {
  // Layout of the first block: kind, N, container.
  EXPECT_EQ(stream_.substr(0, 4), "ZLTc");
  // The first block is laid out as a 4-byte kind, a 4-byte length at offset 4, and then the
  // container starting at offset 8.
  EXPECT_EQ(stream_.substr(8, channel_container_.size()), channel_container_);
  const std::vector<Block> blocks = ReadAll(stream_);
  ExpectTheThreeBlocks(blocks);
  EXPECT_EQ(blocks[2].end, stream_.size());
}

TEST_F(BlockStreamTest, UpToFiveTrailingBytesAreIgnored) {
  for (size_t extra = 1; extra <= 5; ++extra) {
    SCOPED_TRACE(extra);
    // The constructor takes the first `extra` bytes, so extra 4 gives "ZLTc", a kind with no
    // length. It is still ignored, because at most five bytes of it are there.
    ExpectTheThreeBlocks(ReadAll(stream_ + std::string("ZLTcZ", extra)));
  }
}

TEST_F(BlockStreamTest, StartsAtTheGivenPosition) {
  const std::string file = EncodeUpdateHeader(EncodeDate(2024, 3, 4)) + stream_;
  // The reader starts past the header, yet the offsets it reports count from the start of the
  // file, so the first block is at kUpdateHeaderSize.
  const std::vector<Block> blocks = ReadAll(file, kUpdateHeaderSize);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].offset, kUpdateHeaderSize);
  EXPECT_EQ(blocks[1].channel_name, name_);
}

// An unknown kind is handed out once, then reading stops.
TEST_F(BlockStreamTest, UnknownKindStopsReading) {
  // A second full stream follows the unknown kind; it must never be read, because the reader
  // cannot tell how long the unknown block is.
  const std::string data = stream_ + "ZLTx" + stream_;
  BlockReader reader(data);
  Block b;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(reader.Next(b));
  ASSERT_TRUE(reader.Next(b));
  EXPECT_EQ(b.kind, BlockKind::kUnknown);
  EXPECT_EQ(b.kind_text, "ZLTx");
  EXPECT_EQ(b.offset, stream_.size());
  EXPECT_FALSE(reader.Next(b));
}

// Every cut of the stream: the complete blocks before the cut are read; the
// cut block is ignored when five bytes or fewer of it remain, and is an
// error otherwise.
TEST_F(BlockStreamTest, EveryCut) {
  const std::vector<Block> whole = ReadAll(stream_);
  for (size_t cut = 0; cut < stream_.size(); ++cut) {
    SCOPED_TRACE(cut);
    size_t complete = 0;
    while (complete < whole.size() && whole[complete].end <= cut) ++complete;
    const size_t partial = cut - (complete ? whole[complete - 1].end : 0);
    std::vector<Block> got;
    const auto error = ErrorOf([&] { got = ReadAll(std::string_view(stream_).substr(0, cut)); });
    if (partial <= kBlockTailSize) {
      EXPECT_FALSE(error.has_value());
      EXPECT_EQ(got.size(), complete);
    } else {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->kind(), UpdateError::Kind::kTruncated);
    }
  }
}

TEST_F(BlockStreamTest, HugeLengthsAreErrors) {
  // A length of 0xFFFFFFFF runs far past the six bytes that follow it, so the reader must report
  // truncation.
  const std::string huge("\xFF\xFF\xFF\xFF", 4);
  // In the third case the 4-byte name length 1 and the name "X" come first, so the huge value sits
  // in the container length. In the fourth case it follows an 8-byte attachment date of zeros.
  const std::string cases[] = {
      "ZLTc" + huge + "abcdef",
      "ZLTl" + huge + "abcdef",
      std::string("ZLTl\x01\x00\x00\x00X", 9) + huge + "abcdef",
      "ZLTa" + std::string(8, '\0') + huge + "abcdef",
  };
  for (const std::string& data : cases) {
    const auto error = ErrorOf([&] { ReadAll(data); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), UpdateError::Kind::kTruncated);
  }
}

TEST(RecordBlocksTest, AppendChannelAndProgrammesRoundTrip) {
  ChannelRecord channel;
  channel.name = Utf8ToCp1251("Культура");
  channel.info = "info";
  const std::vector<ProgrammeRecord> programmes = {
      {EncodeDate(2024, 3, 4) + 0.25, EncodeDate(2024, 3, 4) + 0.3, 13, "Opera", "GIF89a"}};
  std::string reply;
  // AppendChannel writes the record as a compressed container, so the test decompresses it before
  // parsing; the empty site, logo and extra part must survive the trip.
  AppendChannel(reply, channel);
  AppendProgrammes(reply, channel.name, programmes);

  BlockReader reader(reply);
  Block b;
  ASSERT_TRUE(reader.Next(b));
  EXPECT_EQ(ParseChannelRecord(DecompressContainer(b.container)), channel);
  ASSERT_TRUE(reader.Next(b));
  EXPECT_EQ(b.channel_name, channel.name);
  EXPECT_EQ(ParseProgrammes(DecompressContainer(b.container)), programmes);
  EXPECT_FALSE(reader.Next(b));
}

}  // namespace
}  // namespace zlt
