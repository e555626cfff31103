/*
 * Checks the byte layouts of channel descriptions and programme records against their encoders and
 * parsers. Sample builders supply cp1251 text and GIF-like blobs. Each layout is tested four ways:
 * by round trip, by a byte image laid out by hand, by data cut short at chosen offsets, and by
 * inputs the encoder must refuse. A channel description is a fixed 528-byte head followed by its
 * info, logo and extra bytes, and a programme record is a 24-byte head followed by its text and
 * picture. ProgrammeBlockWeek is checked against Mondays, one of them across a year boundary.
 */
#include "updates/records.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/cp1251.h"
#include "base/le_bytes.h"
#include "updates/tests/update_test_util.h"

namespace zlt {
namespace {

using testing::ErrorOf;

// Returns exactly n bytes that start with the GIF89a signature and are padded with bytes i*37 kept
// to their low eight bits (0, 37, 74, ...). For n of 6 or less the loop never runs and the
// signature itself is cut, so Gif(2) is "GI".
std::string Gif(size_t n) {
  std::string s = "GIF89a";
  for (size_t i = 0; s.size() < n; ++i) s.push_back(static_cast<char>(i * 37));
  return s.substr(0, n);
}

// Every part but extra is filled, so the last encoded byte of this description belongs to its
// 300-byte logo.
ChannelRecord SampleChannel() {
  ChannelRecord c;
  c.name = Utf8ToCp1251("Первый канал");
  c.site = "http://example.org/first";
  c.info = Utf8ToCp1251("Общественное телевидение. Новости, кино, спорт.");
  c.logo = Gif(300);
  return c;
}

// Fields are in the order begin, end, genre, desc, picture. The three records cover text only,
// text with a 120-byte picture, and neither.
std::vector<ProgrammeRecord> SampleProgrammes() {
  const TDateTime day = EncodeDate(2024, 3, 4);
  return {
      {day + EncodeTime(6, 0, 0), day + EncodeTime(9, 0, 0), 0, Utf8ToCp1251("Доброе утро"), ""},
      {day + EncodeTime(9, 0, 0), day + EncodeTime(10, 45, 0), 1,
       Utf8ToCp1251("Фильм. Приключения в горах."), Gif(120)},
      {day + EncodeTime(10, 45, 0), day + EncodeTime(11, 0, 0), 14, "", ""},
  };
}

// ------------------------------------------------------------ channel

TEST(ChannelRecordTest, RoundTrips) {
  // The largest description the layout holds: 255 bytes for name and site, whose lengths take one
  // byte, and 65535 for info, logo and extra, whose lengths take 16 bits.
  ChannelRecord longest;
  longest.name = std::string(255, 'n');
  longest.site = std::string(255, 's');
  longest.info = std::string(65535, 'i');
  longest.logo = Gif(65535);
  longest.extra = std::string(65535, 'x');
  // The default record checks that empty parts survive as zero lengths.
  for (const ChannelRecord& c : {ChannelRecord{}, SampleChannel(), longest}) {
    EXPECT_EQ(ParseChannelRecord(EncodeChannelRecord(c)), c);
  }
}

// A description laid out byte by byte, not by the encoder.
TEST(ChannelRecordTest, ParsesTheLayout) {
  // The 528 bytes are the whole head. Filling them with 0x7F forces the parser to read each field
  // by its offset. The name slot spans bytes 1 to 255, the site length sits at 256, and the 16-bit
  // lengths at 512, 514 and 516 leave bytes 518 to 527 as junk.
  std::string data(528, '\x7F');  // unused bytes hold junk
  data[0] = 3;
  data.replace(1, 3, "One");
  data[256] = 0;
  PutU16(reinterpret_cast<uint8_t*>(data.data()) + 512, 4);
  PutU16(reinterpret_cast<uint8_t*>(data.data()) + 514, 2);
  PutU16(reinterpret_cast<uint8_t*>(data.data()) + 516, 1);
  // The parts follow the head in the order info, logo, extra, matching the lengths 4, 2 and 1
  // written above.
  data += "infoGIX";
  // Bytes after the last part are not an error, because the record parse reads only what the
  // lengths cover.
  data += "trailing";

  const ChannelHead head = ParseChannelHead(data);
  EXPECT_EQ(head.name, "One");
  EXPECT_EQ(head.site, "");
  EXPECT_EQ(head.info_length, 4);
  EXPECT_EQ(head.logo_length, 2);
  EXPECT_EQ(head.extra_length, 1);

  const ChannelRecord c = ParseChannelRecord(data);
  EXPECT_EQ(c.info, "info");
  EXPECT_EQ(c.logo, "GI");
  EXPECT_EQ(c.extra, "X");
}

TEST(ChannelRecordTest, TruncatedDescriptions) {
  const std::string good = EncodeChannelRecord(SampleChannel());
  struct Case {
    const char* name;
    std::string data;
    bool head_readable;
  };
  // The head parse needs all 528 head bytes, so 527 fails and 528 passes. The full record parse
  // fails in every case, even with the whole head present, because the sample's info and logo
  // lengths point past the end.
  const Case cases[] = {
      {"empty", "", false},
      {"527 bytes", good.substr(0, 527), false},
      {"head only", good.substr(0, 528), true},
      {"logo cut", good.substr(0, good.size() - 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { ParseChannelHead(c.data); }).has_value(), !c.head_readable);
    const auto error = ErrorOf([&] { ParseChannelRecord(c.data); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), UpdateError::Kind::kTruncated);
  }
}

// Lengths wider than their fields throw std::length_error rather than UpdateError. 256 does not
// fit the one-byte name length, and 65536 does not fit a 16-bit logo length.
TEST(ChannelRecordTest, EncodeRefusesWhatTheLayoutCannotHold) {
  ChannelRecord c;
  c.name = std::string(256, 'n');
  EXPECT_THROW(EncodeChannelRecord(c), std::length_error);
  c = {};
  c.logo = std::string(65536, 'g');
  EXPECT_THROW(EncodeChannelRecord(c), std::length_error);
}

// ------------------------------------------------------------ programmes

TEST(ProgrammeRecordTest, RoundTrips) {
  // Empty input is zero records, not a truncation.
  EXPECT_TRUE(ParseProgrammes("").empty());
  EXPECT_EQ(ParseProgrammes(EncodeProgrammes(SampleProgrammes())), SampleProgrammes());
}

TEST(ProgrammeRecordTest, ParsesTheLayout) {
  std::string data;
  // The 24-byte head holds begin and end as doubles at 0 and 8 and the genre at 16. Three unused
  // bytes follow, then the 16-bit text and picture lengths at 20 and 22.
  AppendF64(data, 45000.25);
  AppendF64(data, 45000.5);
  data += '\x05';
  data += "\xEE\xEE\xEE";  // unused
  AppendU16(data, 3);
  AppendU16(data, 2);
  data += "NewGI";

  ProgrammeReader reader(data);
  ProgrammeRecord p;
  ASSERT_TRUE(reader.Next(p));
  EXPECT_EQ(p.begin, 45000.25);
  EXPECT_EQ(p.end, 45000.5);
  EXPECT_EQ(p.genre, 5);
  EXPECT_EQ(p.desc, "New");
  EXPECT_EQ(p.picture, "GI");
  // After one record the position is just past its picture. Next at the end returns false instead
  // of throwing.
  EXPECT_EQ(reader.position(), data.size());
  EXPECT_FALSE(reader.Next(p));
}

// A text or picture that runs past the end is left empty; the record stays.
TEST(ProgrammeRecordTest, PartsRunningPastTheEnd) {
  ProgrammeRecord p = SampleProgrammes()[1];  // text and picture
  const std::string one = EncodeProgrammeRecord(p);
  // Where the text ends inside the record: the 24-byte head plus the text. The picture follows it.
  const size_t text_end = 24 + p.desc.size();
  struct Case {
    const char* name;
    size_t keep;  // bytes of the record kept
    bool desc_kept;
  };
  // One byte short of text_end leaves the text incomplete, so both parts come back empty. Exactly
  // text_end keeps the text while the picture is absent. One byte short of the whole record cuts
  // the picture.
  const Case cases[] = {
      {"text cut", text_end - 1, false},
      {"picture missing", text_end, true},
      {"picture cut", one.size() - 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A whole first record ahead of the cut one shows that the damage stays in the last record.
    const std::string data = EncodeProgrammeRecord(SampleProgrammes()[0]) + one.substr(0, c.keep);
    const std::vector<ProgrammeRecord> got = ParseProgrammes(data);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], SampleProgrammes()[0]);
    EXPECT_EQ(got[1].begin, p.begin);
    EXPECT_EQ(got[1].genre, p.genre);
    EXPECT_EQ(got[1].desc, c.desc_kept ? p.desc : "");
    EXPECT_EQ(got[1].picture, "");
  }
}

// 1 to 23 bytes after the last record are the start of a head that cannot
// be read.
TEST(ProgrammeRecordTest, CutHeadIsAnError) {
  const std::string data = EncodeProgrammes(SampleProgrammes());
  // Any remainder under 24 bytes is a head cut short, and 1 and 23 are the two ends of that range.
  for (size_t extra : {1, 23}) {
    SCOPED_TRACE(extra);
    const auto error = ErrorOf([&] { ParseProgrammes(data + std::string(extra, '\0')); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), UpdateError::Kind::kTruncated);
  }
}

// The times of a record are the ones the database check accepts: finite,
// the end not before the start (a programme of no length is allowed).
TEST(ProgrammeRecordTest, TimesTheDatabaseCannotHoldAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const TDateTime t = EncodeDateTime(2024, 3, 4, 6, 0, 0);
  struct Case {
    const char* name;
    TDateTime begin, end;
    bool refused;
  };
  // Times are in days, so 1.0/24 is an hour and 1.0/1440 a minute. A zero-length programme passes,
  // while one that ends a minute before it begins fails.
  const Case cases[] = {
      {"an hour", t, t + 1.0 / 24, false},
      {"no length", t, t, false},
      {"ends before it begins", t, t - 1.0 / 1440, true},
      {"start NaN", nan, t, true},
      {"end NaN", t, nan, true},
      {"end infinite", t, inf, true},
      {"start minus infinity", -inf, t, true},
      {"both infinite", inf, inf, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bad record comes second: the one before it is read, then the
    // reader refuses.
    const std::string data = EncodeProgrammes({SampleProgrammes()[0], {c.begin, c.end, 3, "x", ""}});
    ProgrammeReader reader(data);
    ProgrammeRecord p;
    ASSERT_TRUE(reader.Next(p));
    const auto error = ErrorOf([&] { reader.Next(p); });
    EXPECT_EQ(error.has_value(), c.refused);
    if (error) {
      EXPECT_EQ(error->kind(), UpdateError::Kind::kFormat);
      // The refusal carries the shared format text rather than a message of its own.
      EXPECT_EQ(error->what(), testing::FormatText());
    }
  }
}

TEST(ProgrammeRecordTest, EncodeRefusesAnOverlongText) {
  ProgrammeRecord p;
  p.desc = std::string(65536, 'd');
  EXPECT_THROW(EncodeProgrammeRecord(p), std::length_error);
}

// ------------------------------------------------------------ week of a block

TEST(ProgrammeBlockWeekTest, MondayOfTheFirstStartKeepingItsTime) {
  // The Monday of the week holding the start, with the time of day kept, so a Sunday belongs to
  // the week before it. Sunday 10 March 23:30 gives Monday 4 March 23:30, and Wednesday 1 January
  // 2025 gives Monday 30 December 2024.
  struct Case {
    const char* name;
    TDateTime start, week;
  };
  const Case cases[] = {
      {"Sunday 23:30", EncodeDateTime(2024, 3, 10, 23, 30, 0), EncodeDateTime(2024, 3, 4, 23, 30, 0)},
      {"Monday 00:00", EncodeDate(2024, 3, 4), EncodeDate(2024, 3, 4)},
      {"Wednesday 06:00", EncodeDateTime(2024, 3, 6, 6, 0, 0), EncodeDateTime(2024, 3, 4, 6, 0, 0)},
      {"across a year", EncodeDateTime(2025, 1, 1, 12, 0, 0), EncodeDateTime(2024, 12, 30, 12, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared with a tolerance, since the result is a computed double.
    EXPECT_DOUBLE_EQ(ProgrammeBlockWeek(c.start), c.week);
  }
}

}  // namespace
}  // namespace zlt
