/*
 * Tests the scan that reads update data before an import. It covers ScanUpdateData on a file
 * image, ScanPlainUpdate on blocks handed over unencoded, CheckReplyData on server replies without
 * a header, and the file readers. The fixture's ScanHooks answer from its own sets, so each test
 * chooses which channels the database knows and which are loaded for week_. Tests then compare the
 * listed channels' checked and enabled flags, the progress positions and the breath count. Damaged
 * inputs are built by flipping, cutting or appending bytes after good blocks, and each must fail
 * with a given UpdateError kind and, where fixed, a given text.
 */
#include "updates/update_scan.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/cp1251.h"
#include "updates/container.h"
#include "updates/tests/update_test_util.h"

namespace zlt {
namespace {

using testing::ErrorOf;
using testing::FormatText;

// Only the cp1251 name varies between channels, and that is all the scan compares.
ChannelRecord Channel(const std::string& utf8_name) {
  ChannelRecord c;
  c.name = Utf8ToCp1251(utf8_name);
  c.site = "http://example.org";
  c.info = Utf8ToCp1251("Описание канала");
  c.logo = "GIF89a";
  return c;
}

// A fixture with hook verbs: a database that knows some channels and has
// some loaded for one week, and a recorder of progress and breathing.
class UpdateScanTest : public ::testing::Test {
 protected:
  // The week of every header built here. loaded_channels answers with loaded_ only for this week
  // and with nothing for any other.
  const TDateTime week_ = EncodeDate(2024, 3, 4);

  std::string Header() const { return EncodeUpdateHeader(week_, "account"); }

  // Names are stored in cp1251 so they match byte for byte the names the scan reads from records.
  void Know(const std::string& utf8_name) { known_.insert(Utf8ToCp1251(utf8_name)); }
  void Loaded(const std::string& utf8_name) { loaded_.push_back(Utf8ToCp1251(utf8_name)); }

  ScanHooks Hooks() {
    ScanHooks h;
    // An exact set lookup, so names that differ only in letter case are different channels.
    h.channel_exists = [this](const std::string& name) { return known_.count(name) > 0; };
    h.loaded_channels = [this](TDateTime week) {
      asked_weeks_.push_back(week);
      return week == week_ ? loaded_ : std::vector<std::string>{};
    };
    // Positions are kept in call order. Totals go into a set so a test can check that only one
    // total was ever reported.
    h.progress = [this](size_t position, size_t size) {
      positions_.push_back(position);
      sizes_.insert(size);
    };
    h.breathe = [this] { ++breaths_; };
    return h;
  }

  UpdateScan Scan(const std::string& data) { return ScanUpdateData(data, Hooks()); }

  std::set<std::string> known_;
  std::vector<std::string> loaded_;
  std::vector<TDateTime> asked_weeks_;
  std::vector<size_t> positions_;
  std::set<size_t> sizes_;
  int breaths_ = 0;
};

TEST_F(UpdateScanTest, HeaderOnly) {
  const std::string data = Header();
  ASSERT_EQ(data.size(), 62u);
  const UpdateScan scan = Scan(data);
  EXPECT_EQ(scan.week, week_);
  EXPECT_TRUE(scan.channels.empty());
  // With no blocks the scan still reports the start and the end. It asks once for the channels
  // loaded in the header's week, and never breathes, since breaths go with blocks.
  EXPECT_EQ(positions_, (std::vector<size_t>{0, 62}));
  EXPECT_EQ(sizes_, (std::set<size_t>{62}));
  EXPECT_EQ(asked_weeks_, std::vector<TDateTime>{week_});
  EXPECT_EQ(breaths_, 0);
}

TEST_F(UpdateScanTest, ListsChannelsMarkedAgainstTheDatabase) {
  Know("Первый");
  Know("Второй");
  Loaded("Второй");
  std::string data = Header();
  struct Row {
    const char* name;
    bool checked, enabled;
  };
  // checked follows whether the database knows the name. enabled is false only for a channel
  // already loaded for the scanned week.
  const Row rows[] = {
      {"Новый", false, true},    // unknown to the database
      {"Первый", true, true},    // known, not loaded for this week
      {"Второй", true, false},   // already loaded for this week
      {"первый", false, true},   // names compare with letter case
  };
  for (const Row& r : rows) AppendChannel(data, Channel(r.name));

  const UpdateScan scan = Scan(data);
  ASSERT_EQ(scan.channels.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(scan.channels[i].name, Utf8ToCp1251(rows[i].name));
    EXPECT_EQ(scan.channels[i].checked, rows[i].checked);
    EXPECT_EQ(scan.channels[i].enabled, rows[i].enabled);
  }
}

TEST_F(UpdateScanTest, ProgressAndBreathingFollowTheBlocks) {
  std::string data = Header();
  std::vector<size_t> kind_ends;
  // Each expected position is a block's start plus 4, taken before the block is appended. Progress
  // is therefore reported once each block's 4-byte kind has been read.
  kind_ends.push_back(data.size() + 4);
  AppendChannel(data, Channel("Первый"));
  kind_ends.push_back(data.size() + 4);
  AppendProgrammes(data, Utf8ToCp1251("Первый"), {{45000.25, 45000.3, 0, "News", ""}});
  kind_ends.push_back(data.size() + 4);
  AppendAttachmentBlock(data, week_, "banner");
  // These three bytes are not read as another block, yet the final position still counts them.
  data += "\x01\x02\x03";  // ignored tail

  const UpdateScan scan = Scan(data);
  ASSERT_EQ(scan.channels.size(), 1u);
  std::vector<size_t> expected = {0};
  expected.insert(expected.end(), kind_ends.begin(), kind_ends.end());
  expected.push_back(data.size());
  EXPECT_EQ(positions_, expected);
  // One breath per block: channel, programmes and attachment. The attachment counts even though it
  // adds no channel.
  EXPECT_EQ(breaths_, 3);
}

// Update data handed over open: the file EncodeUpdateFile makes is the one
// the block writers make of the same records, and both forms scan alike;
// what a header or the import would refuse is refused.
TEST_F(UpdateScanTest, OpenDataScanAsTheirFileDoes) {
  Know("Первый");
  Loaded("Второй");
  const std::vector<ProgrammeRecord> programmes = {{45000.25, 45000.3, 0, "News", ""}};
  PlainUpdate plain;
  plain.week = week_;
  plain.account_tag = "account";
  // A PlainUpdate block holds its kind, the channel name for a programmes block, and the encoded
  // records before any container is made.
  plain.blocks = {{BlockKind::kChannel, "", EncodeChannelRecord(Channel("Первый"))},
                  {BlockKind::kChannel, "", EncodeChannelRecord(Channel("Второй"))},
                  {BlockKind::kProgrammes, Utf8ToCp1251("Первый"), EncodeProgrammes(programmes)}};
  std::string file = Header();
  AppendChannel(file, Channel("Первый"));
  AppendChannel(file, Channel("Второй"));
  AppendProgrammes(file, Utf8ToCp1251("Первый"), programmes);
  // EncodeUpdateFile must reproduce, byte for byte, the file built with the block writers.
  EXPECT_EQ(EncodeUpdateFile(plain), file);

  const UpdateScan from_file = Scan(file);
  const UpdateScan open = ScanPlainUpdate(plain, Hooks());
  EXPECT_EQ(open.week, from_file.week);
  ASSERT_EQ(open.channels.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(open.channels[i].name, from_file.channels[i].name);
    EXPECT_EQ(open.channels[i].checked, from_file.channels[i].checked);
    EXPECT_EQ(open.channels[i].enabled, from_file.channels[i].enabled);
  }
  // The second channel is loaded for week_, so the open scan disables it just as the file scan
  // does.
  EXPECT_FALSE(open.channels[1].enabled);
  // Progress on open data ends at the PlainUpdate's own size.
  EXPECT_EQ(positions_.back(), plain.size());

  struct Case {
    const char* what;
    std::function<void(PlainUpdate&)> damage;
    UpdateError::Kind kind;
  };
  // week_ is a Monday, so one day more is a Tuesday. A week before year 1 is a date no header
  // holds. An attachment is refused in open data, 20 bytes is less than the 24-byte programme
  // head, and swapped times fail the time check.
  const Case cases[] = {
      {"a Tuesday", [](PlainUpdate& p) { p.week += 1; }, UpdateError::Kind::kFormat},
      {"a year no header holds", [](PlainUpdate& p) { p.week = EncodeDate(1, 1, 1) - 7; },
       UpdateError::Kind::kFormat},
      {"an attachment", [](PlainUpdate& p) { p.blocks[0].kind = BlockKind::kAttachment; },
       UpdateError::Kind::kFormat},
      {"a programme's head cut short", [](PlainUpdate& p) { p.blocks[2].records.resize(20); },
       UpdateError::Kind::kTruncated},
      {"a programme ending before its start",
       [](PlainUpdate& p) { p.blocks[2].records = EncodeProgrammes({{45000.3, 45000.25, 0, "News", ""}}); },
       UpdateError::Kind::kFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlainUpdate damaged = plain;
    c.damage(damaged);
    // Scanned with default hooks, so each refusal comes from the data alone.
    const std::optional<UpdateError> error = ErrorOf([&] { ScanPlainUpdate(damaged); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), c.kind);
  }
}

TEST_F(UpdateScanTest, Refusals) {
  const std::string good_container = CompressContainer(EncodeChannelRecord(Channel("Первый")));
  std::string bad_crc = good_container;
  // Flipping one bit of byte 8 makes the CRC check fail, and that check is the one named in the
  // case table.
  bad_crc[8] ^= 1;
  std::string bad_size = good_container;
  bad_size[5] = static_cast<char>(bad_size[5] + 1);  // S + 256

  std::string wrong_case = Header();
  wrong_case[0] = 'z';
  std::string unknown_kind = Header();
  AppendChannelBlock(unknown_kind, good_container);
  // Six bytes, the last two zero. More than five bytes remain, so they are read as a block of
  // unknown kind.
  unknown_kind += std::string("ZLTx\0\0", 6);  // more than five bytes left
  std::string crc = Header();
  AppendChannelBlock(crc, bad_crc);
  std::string size = Header();
  AppendChannelBlock(size, bad_size);
  std::string cut = Header();
  AppendChannelBlock(cut, good_container);
  // Dropping the last 10 bytes ends the data inside the block, which is reported as a truncation.
  cut.resize(cut.size() - 10);
  std::string short_head = Header();
  // A container that decodes without error to fewer bytes than the 528-byte channel head.
  AppendChannelBlock(short_head, CompressContainer("too short for a channel head"));
  // Every container is read as the import reads it, whatever comes before:
  // a good channel and a good week of programmes, then the damage.
  std::string good = Header();
  AppendChannel(good, Channel("Первый"));
  AppendProgrammes(good, Utf8ToCp1251("Первый"), {{45000.25, 45000.3, 0, "News", ""}});
  std::string programmes_crc = good;
  std::string programmes_container = CompressContainer(EncodeProgrammes({{45001.25, 45001.3, 0, "Film", ""}}));
  programmes_container[8] ^= 1;
  AppendProgrammesBlock(programmes_crc, "Any", programmes_container);
  std::string not_a_container = good;
  // Plain bytes in place of a container are refused with a size mismatch.
  AppendProgrammesBlock(not_a_container, "Any", "not a container");
  std::string backwards = good;
  AppendProgrammes(backwards, "Any", {{45001.25, 45001.3, 0, "Film", ""}, {45001.3, 45001.25, 0, "Backwards", ""}});
  std::string records_cut = good;
  AppendProgrammesBlock(records_cut, "Any",
                        CompressContainer(EncodeProgrammes({{45001.25, 45001.3, 0, "Film", ""}}) + "12345"));
  std::string channel_text_cut = good;
  std::string cut_record = EncodeChannelRecord(Channel("Второй"));
  // Dropping the final byte cuts the logo, the last part filled in Channel.
  cut_record.pop_back();
  AppendChannelBlock(channel_text_cut, CompressContainer(cut_record));

  struct Case {
    const char* name;
    std::string data;
    UpdateError::Kind kind;
    std::string text;  // empty: any
  };
  const Case cases[] = {
      {"magic in another letter case", wrong_case, UpdateError::Kind::kFormat, FormatText()},
      {"unknown block kind", unknown_kind, UpdateError::Kind::kFormat, FormatText()},
      {"wrong CRC", crc, UpdateError::Kind::kCrc, "CRC Decompression Error !"},
      {"wrong size", size, UpdateError::Kind::kSizeMismatch,
       "Decompression Error: Size Mismatch !"},
      {"block cut", cut, UpdateError::Kind::kTruncated, ""},
      {"channel head cut", short_head, UpdateError::Kind::kTruncated, ""},
      {"programmes with wrong CRC", programmes_crc, UpdateError::Kind::kCrc, "CRC Decompression Error !"},
      {"programmes not a container", not_a_container, UpdateError::Kind::kSizeMismatch,
       "Decompression Error: Size Mismatch !"},
      {"programme ending before it begins", backwards, UpdateError::Kind::kFormat, FormatText()},
      {"programme record cut", records_cut, UpdateError::Kind::kTruncated, ""},
      {"channel logo cut", channel_text_cut, UpdateError::Kind::kTruncated, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto error = ErrorOf([&] { Scan(c.data); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), c.kind);
    if (!c.text.empty()) {
      EXPECT_EQ(error->what(), c.text);
    }
  }
}

// A server reply is read as the import reads it: every container decoded and
// its records read up to the first block of unknown kind, where the import
// stops.
TEST_F(UpdateScanTest, ServerReplies) {
  std::string good;
  AppendChannel(good, Channel("Первый"));
  AppendProgrammes(good, Utf8ToCp1251("Первый"), {{45000.25, 45000.3, 0, "News", ""}});
  std::string damaged = CompressContainer(EncodeProgrammes({{45001.25, 45001.3, 0, "Film", ""}}));
  damaged[8] ^= 1;
  std::string crc = good;
  AppendProgrammesBlock(crc, "Any", damaged);
  std::string backwards = good;
  AppendProgrammes(backwards, "Any", {{45001.3, 45001.25, 0, "Backwards", ""}});
  // Reading stops at the unknown kind, so the damaged container after it is never decoded and the
  // reply passes.
  std::string after_unknown = good + "ZLTx";
  AppendProgrammesBlock(after_unknown, "Any", damaged);

  struct Case {
    const char* name;
    std::string data;
    std::optional<UpdateError::Kind> error;
  };
  const Case cases[] = {
      {"good", good, std::nullopt},
      {"empty", "", std::nullopt},
      {"a damaged container after good blocks", crc, UpdateError::Kind::kCrc},
      {"a programme ending before it begins", backwards, UpdateError::Kind::kFormat},
      {"a damaged container after an unknown kind", after_unknown, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto error = ErrorOf([&] { CheckReplyData(c.data); });
    ASSERT_EQ(error.has_value(), c.error.has_value());
    if (error) {
      EXPECT_EQ(error->kind(), *c.error);
    }
  }
}

// ------------------------------------------------------------ files

class UpdateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrent runs of this binary from sharing a directory.
    // TearDown removes it with all its contents.
    dir_ = std::filesystem::temp_directory_path() /
           ("zlt_update_scan_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& data) {
    const std::string path = (dir_ / name).string();
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }

  std::filesystem::path dir_;
};

TEST_F(UpdateFileTest, ScansAndLoadsAFile) {
  const TDateTime week = EncodeDate(2024, 3, 11);
  std::string data = EncodeUpdateHeader(week, "tag");
  AppendChannel(data, Channel("Первый"));
  const std::string path = Write("week.zlt_l", data);

  const UpdateScan scan = ScanUpdateFile(path);
  EXPECT_EQ(scan.week, week);
  ASSERT_EQ(scan.channels.size(), 1u);
  // No hooks are given, so no channel counts as known and none is checked.
  EXPECT_FALSE(scan.channels[0].checked);

  const UpdateFile file = LoadUpdateFile(path);
  // LoadUpdateFile keeps the raw bytes alongside the parsed header.
  EXPECT_EQ(file.data, data);
  EXPECT_EQ(file.header.week, week);
}

TEST_F(UpdateFileTest, FileErrors) {
  const auto missing = ErrorOf([&] { ScanUpdateFile((dir_ / "none.zlt_l").string()); });
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->kind(), UpdateError::Kind::kIo);

  // Long enough to reach the header parse, so the refusal is a format error rather than an I/O
  // error.
  const std::string bad = Write("bad.zlt_l", "Not an update file at all, but long enough for a header.....");
  const auto format = ErrorOf([&] { LoadUpdateFile(bad); });
  ASSERT_TRUE(format.has_value());
  EXPECT_EQ(format->kind(), UpdateError::Kind::kFormat);
}

// Only a regular file of at most kMaxUpdateFileSize bytes is read: anything
// else is refused at once, without waiting for a writer or reading a byte.
TEST_F(UpdateFileTest, OnlyRegularFilesOfABoundedSizeAreRead) {
  const std::string fifo = (dir_ / "fifo.zlt_l").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = (dir_ / "folder.zlt_l").string();
  std::filesystem::create_directory(folder);
  // Sparse: no block of it is written, so only a reader would see its size.
  const std::string huge = Write("huge.zlt_l", "");
  // resize_file extends the file without writing any blocks, so the test costs no disk space.
  std::filesystem::resize_file(huge, kMaxUpdateFileSize + 1);

  struct Case {
    const char* name;
    std::string path;
    std::string why;
  };
  const Case cases[] = {
      {"a FIFO", fifo, "not a regular file"},
      {"a directory", folder, "not a regular file"},
      {"a device", "/dev/zero", "not a regular file"},
      {"one byte over the limit", huge,
       "larger than the " + std::to_string(kMaxUpdateFileSize) + " bytes an update file may have"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The read runs on another thread so that a read stuck opening the FIFO shows up as a timeout
    // instead of hanging the test.
    auto reading = std::async(std::launch::async, [&] { return ErrorOf([&] { ReadUpdateFile(c.path); }); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Still waiting for a writer: give it one so that the test can end.
      ::close(::open(c.path.c_str(), O_WRONLY | O_NONBLOCK));
      ADD_FAILURE() << "the read blocked";
    }
    // get() waits for the thread. If a writer was opened above, the blocked open has returned by
    // now.
    const std::optional<UpdateError> error = reading.get();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), UpdateError::Kind::kIo);
    // The message names the path and the reason it was refused.
    EXPECT_EQ(error->what(), "Cannot read " + c.path + ": " + c.why);
  }
}

}  // namespace
}  // namespace zlt
