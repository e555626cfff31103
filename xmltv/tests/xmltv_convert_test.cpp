// Listings to update data: what maps to what on the fixture of a week, the
// choices of language, logos, missing stops, duplicates, the week split,
// channels already in a database, and each bad programme skipped with a
// note while the rest is converted.
#include "xmltv/xmltv_convert.h"

#include <gtest/gtest.h>

#include <ctime>

#include "xmltv/tests/xmltv_test_util.h"
#include "xmltv/xmltv_channel_id.h"

namespace zlt {
namespace {

using testing::DecodedWeek;
using testing::DecodeUpdateFile;
using testing::Stored;
using testing::W;

// Converts listings through XmltvConverter with TZ fixed to Central European rules, and keeps the
// converter's notes for the checks.
class XmltvConvertTest : public ::testing::Test {
 protected:
  // Times without a zone are read in Central European time.
  void SetUp() override { tzset(); }
  // tz_ is reset first, restoring the environment variable, so that tzset then rereads the zone
  // the process had before the test.
  void TearDown() override {
    tz_.reset();
    tzset();
  }

  // The text is read before EmitWeeks is called through Emit; the optional lookup tells the
  // converter which channels a database already has.
  std::vector<DecodedWeek> ConvertFile(const std::string& path, XmltvOptions options = {}) {
    XmltvConverter converter(std::move(options));
    converter.ReadFile(path);
    return Emit(converter);
  }
  std::vector<DecodedWeek> ConvertText(const std::string& xml, XmltvOptions options = {},
                                       ChannelLookup lookup = {}) {
    XmltvConverter converter(std::move(options), std::move(lookup));
    converter.ReadText(xml);
    return Emit(converter);
  }
  // Each emitted week is encoded as an update file and decoded again, so the tests see what an
  // import would read; the decoded Monday must equal the week's own.
  std::vector<DecodedWeek> Emit(XmltvConverter& converter) {
    std::vector<DecodedWeek> weeks;
    converter.EmitWeeks([&](PlainUpdate week) {
      weeks.push_back(DecodeUpdateFile(EncodeUpdateFile(week)));
      EXPECT_EQ(weeks.back().monday, week.week);
    });
    // Taken after EmitWeeks, so the notes cover both reading and emitting.
    notes_ = converter.notes();
    return weeks;
  }
  // The notes as "line: text".
  std::vector<std::string> Notes() const {
    std::vector<std::string> out;
    for (const XmltvNote& n : notes_) out.push_back(n.Text());
    return out;
  }
  // True when a note on that input line contains the fragment; lines count from 1, the "<tv>" line
  // being 1 in the inline texts.
  bool Noted(long line, const std::string& fragment) const {
    for (const XmltvNote& n : notes_)
      if (n.line == line && n.text.find(fragment) != std::string::npos) return true;
    return false;
  }

  // POSIX TZ rules: CET at UTC+1, CEST from the last Sunday of March to the last Sunday of October
  // at 03:00, so December times are read at +0100.
  std::unique_ptr<test::ScopedEnv> tz_ = std::make_unique<test::ScopedEnv>("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  test::TempDir dir_;
  std::vector<XmltvNote> notes_;
};

// The staged fixture spans two weeks, each keyed by its Monday.
TEST_F(XmltvConvertTest, TheWeekFixtureMapsAsDocumented) {
  const std::vector<DecodedWeek> weeks = ConvertFile(testing::StageWeekListings(dir_));
  ASSERT_EQ(weeks.size(), 2u);
  EXPECT_EQ(weeks[0].monday, EncodeDate(2026, 12, 21));
  EXPECT_EQ(weeks[1].monday, EncodeDate(2026, 12, 28));

  // Every week describes every channel of the file, in file order.
  for (const DecodedWeek& w : weeks) {
    ASSERT_EQ(w.channels.size(), 3u);
    EXPECT_EQ(w.channels[0].name, "Channel One");
    EXPECT_EQ(w.channels[0].site, "http://one.example.org/");
    EXPECT_EQ(w.channels[0].logo, testing::OneGif());
    EXPECT_EQ(XmltvIdOfInfo(w.channels[0].info), "one.example.org");
    EXPECT_EQ(w.channels[1].name, W("Два & Три"));
    EXPECT_EQ(w.channels[1].logo, "");
    EXPECT_EQ(w.channels[2].name, "three.example.org");  // no <channel>: named by its id
    EXPECT_EQ(XmltvIdOfInfo(w.channels[2].info), "three.example.org");
  }

  struct Expected {
    std::string channel;
    TDateTime begin, end;
    std::string text;
    uint8_t genre;
  };
  // The expected first-week programmes, listed per channel in the order the records must have.
  const std::vector<Expected> first_week = {
      {"Channel One", Stored(2026, 12, 21, 6, 0), Stored(2026, 12, 21, 7, 0), "Morning News", 0},
      // +0200, stop from <length>; the first category known decides.
      {"Channel One", Stored(2026, 12, 21, 7, 0), Stored(2026, 12, 21, 8, 30),
       "Film <Classic>. Part 1. A story of \"love\" & <war>.", 2},
      // UTC, stop from the next start; no ". " after "!".
      {"Channel One", Stored(2026, 12, 21, 8, 30), Stored(2026, 12, 21, 10, 0), "Cartoons! Short ones.", 3},
      {"Channel One", Stored(2026, 12, 21, 10, 0), Stored(2026, 12, 21, 11, 0), "Quiz", 9},
      {"Channel One", Stored(2026, 12, 21, 23, 30), Stored(2026, 12, 22, 1, 30), "Late Film", 1},
      {"Channel One", Stored(2026, 12, 27, 23, 30), Stored(2026, 12, 28, 0, 30), "Across the week", kOtherGenre},
      {W("Два & Три"), Stored(2026, 12, 21, 22, 0), Stored(2026, 12, 21, 23, 0), W("Спорт"), 4},
      // Local time (CET): midnight is 02:00 stored.
      {"three.example.org", Stored(2026, 12, 22, 2, 0), Stored(2026, 12, 22, 8, 0), "Night on three", kOtherGenre},
  };
  // The total is checked first, so a programme the list lacks fails as well as a wrong one.
  size_t seen = 0;
  for (const auto& [channel, records] : weeks[0].programmes) seen += records.size();
  EXPECT_EQ(seen, first_week.size());
  // next holds, per channel, the index of its next expected record, so expectations of different
  // channels may interleave while each channel's records are still checked in order.
  std::map<std::string, size_t> next;
  for (const Expected& e : first_week) {
    const std::vector<ProgrammeRecord>& records = weeks[0].Of(e.channel);
    const size_t i = next[e.channel]++;
    ASSERT_LT(i, records.size()) << e.text;
    EXPECT_EQ(records[i].begin, e.begin) << e.text;
    EXPECT_EQ(records[i].end, e.end) << e.text;
    EXPECT_EQ(records[i].desc, e.text);
    EXPECT_EQ(records[i].genre, e.genre) << e.text;
  }
  // The second week has a block for one channel only.
  ASSERT_EQ(weeks[1].programmes.size(), 1u);
  const std::vector<ProgrammeRecord>& next_week = weeks[1].Of("Channel One");
  ASSERT_EQ(next_week.size(), 1u);  // "Unknown end" has no end
  EXPECT_EQ(next_week[0].desc, "Next week");

  EXPECT_EQ(Notes().size(), 2u) << ::testing::PrintToString(Notes());
  EXPECT_TRUE(Noted(14, "http://two.example.org/logo.png is not a local file"));
  EXPECT_TRUE(Noted(51, "has no stop and no length; its end cannot be known and it is skipped"));
}

// With lang "ru" the Russian display name and titles are chosen; "Quiz" has no Russian title and
// keeps its only one.
TEST_F(XmltvConvertTest, TheChosenLanguageNamesTheChannelAndTitlesTheProgramme) {
  XmltvOptions options;
  options.lang = "ru";
  const std::vector<DecodedWeek> weeks = ConvertFile(testing::StageWeekListings(dir_), options);
  ASSERT_FALSE(weeks.empty());
  EXPECT_EQ(weeks[0].channels[0].name, W("Первый"));
  EXPECT_EQ(weeks[0].Of(W("Первый")).at(0).desc, W("Утренние новости"));
  // A language a text does not have: its first.
  EXPECT_EQ(weeks[0].Of(W("Первый")).at(3).desc, "Quiz");
}

TEST_F(XmltvConvertTest, IconsOtherThanLocalGifsAreSkippedWithANote) {
  // Contents begin with the PNG signature and a JPEG start marker, so both files are refused with
  // the same note.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
  test::WriteFileBytes(dir_.File("logo.png"), png);
  test::WriteFileBytes(dir_.File("logo.jpg"), "\xFF\xD8\xFF\xE0 jpeg");
  test::WriteFileBytes(dir_.File("logo.txt"), "hello");
  // 6 + 70000 = 70006 bytes, beyond the 65535-byte limit though the file starts as a GIF.
  test::WriteFileBytes(dir_.File("big.gif"), "GIF89a" + std::string(70000, 'x'));
  test::WriteFileBytes(dir_.File("sub dir.gif"), testing::OneGif());
  struct Case {
    std::string src;
    std::string logo;  // what the channel gets
    const char* note;  // nullptr: none
  };
  // Relative names are looked up in options.icon_folder, set to dir_ below.
  const Case cases[] = {
      {"file://" + dir_.File("sub%20dir.gif"), testing::OneGif(), nullptr},
      {dir_.File("sub dir.gif"), testing::OneGif(), nullptr},
      {"logo.png", "", "is PNG or JPEG"},
      {"logo.jpg", "", "is PNG or JPEG"},
      {"logo.txt", "", "is not a GIF image"},
      {"big.gif", "", "larger than 65535 bytes"},
      {"missing.gif", "", "cannot be read"},
      {"https://example.org/a.gif", "", "is not a local file"},
  };
  for (const Case& c : cases) {
    XmltvOptions options;
    options.icon_folder = dir_.path();
    const std::vector<DecodedWeek> weeks = ConvertText(
        "<tv>\n<channel id=\"a\"><display-name>A</display-name><icon src=\"" + c.src +
            "\"/></channel>\n<programme start=\"20261221060000 +0300\" stop=\"20261221070000 +0300\" "
            "channel=\"a\"><title>t</title></programme></tv>",
        options);
    ASSERT_EQ(weeks.size(), 1u) << c.src;
    EXPECT_EQ(weeks[0].channels.at(0).logo, c.logo) << c.src;
    if (c.note)
      EXPECT_TRUE(Noted(2, c.note)) << c.src << ": " << ::testing::PrintToString(Notes());
    else
      EXPECT_TRUE(notes_.empty()) << c.src << ": " << ::testing::PrintToString(Notes());
  }
}

// An end comes from the stop attribute, else from <length>, else from the next start on the same
// channel. "by next" at 06:00 ends at channel a's 07:00, not at b's 06:30; "by hours" 07:00 + 2 h
// ends at 09:00; b1 06:30 + 600 s ends at 06:40.
TEST_F(XmltvConvertTest, StopsComeFromTheStopTheLengthOrTheNextStart) {
  const std::vector<DecodedWeek> weeks = ConvertText(
      "<tv>\n"
      "<programme start=\"20261221060000 +0300\" channel=\"a\"><title>by next</title></programme>\n"
      "<programme start=\"20261221063000 +0300\" channel=\"b\"><title>b1</title>"
      "<length units=\"seconds\">600</length></programme>\n"
      "<programme start=\"20261221070000 +0300\" channel=\"a\"><title>by hours</title>"
      "<length units=\"hours\">2</length></programme>\n"
      "<programme start=\"20261221100000 +0300\" channel=\"a\"><title>bad length</title>"
      "<length units=\"weeks\">1</length></programme>\n"
      "<programme start=\"20261221090000 +0300\" channel=\"a\"><title>earlier</title></programme>\n"
      "<programme start=\"20261221095000 +0300\" stop=\"20261221095500 +0300\" channel=\"a\">"
      "<title>last</title></programme>\n"
      "</tv>");
  ASSERT_EQ(weeks.size(), 1u);
  const std::vector<ProgrammeRecord>& a = weeks[0].Of("a");
  // Four of channel a's five programmes remain: "bad length" is dropped.
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0].desc, "by next");
  EXPECT_EQ(a[0].end, Stored(2026, 12, 21, 7, 0));
  EXPECT_EQ(a[1].desc, "by hours");
  EXPECT_EQ(a[1].end, Stored(2026, 12, 21, 9, 0));
  // "bad length" waits for the next start, which is earlier: no end known.
  EXPECT_EQ(a[2].desc, "earlier");
  // "earlier" at 09:00 ends where "last" starts, 09:50.
  EXPECT_EQ(a[2].end, Stored(2026, 12, 21, 9, 50));
  EXPECT_EQ(a[3].desc, "last");
  EXPECT_EQ(weeks[0].Of("b").at(0).end, Stored(2026, 12, 21, 6, 40));
  EXPECT_TRUE(Noted(5, "the length \"1\" does not read")) << ::testing::PrintToString(Notes());
  EXPECT_TRUE(Noted(5, "the next one on its channel does not start later")) << ::testing::PrintToString(Notes());
  EXPECT_EQ(notes_.size(), 2u) << ::testing::PrintToString(Notes());
}

// Starts in different offsets are compared as instants: 20:30 +0000 is 23:30 +0300, the same as
// "Sun", so the later "Sun again" replaces it; 21:45 +0100 is 23:45 +0300 and follows it. "Mon" at
// 00:00 +0300 on the 28th starts the next week.
TEST_F(XmltvConvertTest, TheSameStartTwiceKeepsTheLaterAndWeeksSplitOnMondays) {
  const std::vector<DecodedWeek> weeks = ConvertText(
      "<tv>\n"
      "<programme start=\"20261228000000 +0300\" stop=\"20261228010000 +0300\" channel=\"a\"><title>Mon</title>"
      "</programme>\n"
      "<programme start=\"20261227233000 +0300\" stop=\"20261228003000 +0300\" channel=\"a\"><title>Sun</title>"
      "</programme>\n"
      "<programme start=\"20261227203000 +0000\" stop=\"20261227210000 +0000\" channel=\"a\"><title>Sun again"
      "</title></programme>\n"
      "<programme start=\"20261227214500 +0100\" stop=\"20261227215500 +0100\" channel=\"a\"><title>Sun 2"
      "</title></programme>\n"
      "</tv>");
  ASSERT_EQ(weeks.size(), 2u);
  EXPECT_EQ(weeks[0].monday, EncodeDate(2026, 12, 21));
  const std::vector<ProgrammeRecord>& sunday = weeks[0].Of("a");
  ASSERT_EQ(sunday.size(), 2u);
  EXPECT_EQ(sunday[0].begin, Stored(2026, 12, 27, 23, 30));
  EXPECT_EQ(sunday[0].desc, "Sun again");  // the same instant, later in the file
  EXPECT_EQ(sunday[1].desc, "Sun 2");
  // Week one holds a single programme block, channel a's.
  EXPECT_EQ(weeks[0].programme_blocks, 1);
  EXPECT_EQ(weeks[1].monday, EncodeDate(2026, 12, 28));
  EXPECT_EQ(weeks[1].Of("a").at(0).desc, "Mon");
}

TEST_F(XmltvConvertTest, BadProgrammesAreSkippedWithTheirLineAndTheRestConverted) {
  struct Case {
    std::string programme;  // written on line 2
    const char* note;
  };
  const std::string stop = " stop=\"20261221070000 +0300\"";
  const Case cases[] = {
      {"<programme start=\"20261221060000 +0300\"" + stop + "><title>x</title></programme>",
       "a programme without a channel attribute is skipped"},
      {"<programme start=\"20261221060000 +0300\" stop=\"20261221055900 +0300\" channel=\"a\"><title>x</title>"
       "</programme>",
       "the stop 20261221055900 +0300 is before the start 20261221060000 +0300; the programme is skipped"},
      {"<programme start=\"20261321060000 +0300\"" + stop + " channel=\"a\"><title>x</title></programme>",
       "start: the time stamp \"20261321060000 +0300\" names no real date and time; the programme is skipped"},
      {"<programme start=\"18001221060000 +0300\"" + stop + " channel=\"a\"><title>x</title></programme>",
       "start: the time stamp \"18001221060000 +0300\" names a year outside 1900..9999"},
      {"<programme start=\"20261221060000 XYZ\"" + stop + " channel=\"a\"><title>x</title></programme>",
       "start: the zone \"XYZ\" is unknown"},
      {"<programme start=\"20261221060000 +0300\" stop=\"tomorrow\" channel=\"a\"><title>x</title></programme>",
       "stop: the time stamp \"tomorrow\" is not yyyymmdd"},
      {"<programme channel=\"a\"" + stop + "><title>x</title></programme>", "start: the time stamp \"\""},
  };
  for (const Case& c : cases) {
    const std::vector<DecodedWeek> weeks = ConvertText(
        "<tv>\n" + c.programme +
        "\n<programme start=\"20261222060000 +0300\" stop=\"20261222070000 +0300\" channel=\"a\"><title>good"
        "</title></programme>\n</tv>");
    EXPECT_TRUE(Noted(2, c.note)) << c.programme << "\n" << ::testing::PrintToString(Notes());
    EXPECT_EQ(notes_.size(), 1u) << ::testing::PrintToString(Notes());
    ASSERT_EQ(weeks.size(), 1u) << c.programme;
    ASSERT_EQ(weeks[0].Of("a").size(), 1u) << c.programme;
    EXPECT_EQ(weeks[0].Of("a")[0].desc, "good");
  }
}

// 10 << 20 is 10485760 bytes: cut to 262144 on reading, then to 65535 for the record, with one
// note each.
TEST_F(XmltvConvertTest, ATenMegabyteTitleIsCutWithANoteAndKept) {
  const std::string title(10 << 20, 'T');
  const std::vector<DecodedWeek> weeks = ConvertText(
      "<tv>\n<programme start=\"20261221060000 +0300\" stop=\"20261221070000 +0300\" channel=\"a\"><title>" +
      title + "</title></programme>\n</tv>");
  ASSERT_EQ(weeks.size(), 1u);
  const ProgrammeRecord& r = weeks[0].Of("a").at(0);
  EXPECT_EQ(r.desc, std::string(65535, 'T'));
  EXPECT_TRUE(Noted(2, "the title is longer than 262144 bytes; it is cut")) << ::testing::PrintToString(Notes());
  EXPECT_TRUE(Noted(2, "the programme text is longer than 65535 bytes")) << ::testing::PrintToString(Notes());
}

TEST_F(XmltvConvertTest, CharactersWindows1251LacksBecomeQuestionMarksWithANote) {
  const std::vector<DecodedWeek> weeks = ConvertText(
      "<tv>\n<channel id=\"a\"><display-name>Ελλάδα TV</display-name></channel>\n"
      "<programme start=\"20261221060000 +0300\" stop=\"20261221070000 +0300\" channel=\"a\">"
      "<title>Why? Café — 東京</title></programme>\n"
      "<programme start=\"20261221070000 +0300\" stop=\"20261221080000 +0300\" channel=\"a\">"
      "<title>日本</title></programme>\n"
      "<programme start=\"20261221080000 +0300\" stop=\"20261221090000 +0300\" channel=\"a\">"
      "<title>Ёлки?</title></programme>\n</tv>");
  ASSERT_EQ(weeks.size(), 1u);
  // The six Greek letters give six '?'.
  EXPECT_EQ(weeks[0].channels.at(0).name, "?????? TV");
  const std::vector<ProgrammeRecord>& p = weeks[0].Of("?????? TV");
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].desc, W("Why? Caf? — ??"));
  EXPECT_EQ(p[1].desc, "??");
  EXPECT_EQ(p[2].desc, W("Ёлки?"));
  EXPECT_TRUE(Noted(2, "the name of channel \"a\" has characters Windows-1251 does not have"));
  EXPECT_TRUE(Noted(3, "written as '?' (here and in every such text after it)"));
  EXPECT_EQ(notes_.size(), 2u) << ::testing::PrintToString(Notes());
}

TEST_F(XmltvConvertTest, MalformedXmlEndsTheConversionWithItsLine) {
  XmltvConverter converter;
  try {
    converter.ReadText("<tv>\n<programme start=\"20261221\" channel=\"a\"><title>x</programme>\n</tv>");
    FAIL() << "taken";
  } catch (const XmltvError& e) {
    EXPECT_EQ(e.line(), 2);
  }
}

TEST_F(XmltvConvertTest, ChannelsTheDatabaseKnowsKeepTheirNameAndWhatTheFileLeavesOut) {
  ChannelLookup lookup = [](const std::string& id, const std::string& name) -> std::optional<KnownChannel> {
    if (id == "a.example" || name == "Old B")
      return KnownChannel{id == "a.example" ? W("Наш А") : "Old B", "http://kept/", W("Описание"), "GIF89a-kept"};
    return std::nullopt;
  };
  const std::vector<DecodedWeek> weeks = ConvertText(
      "<tv>\n<channel id=\"a.example\"><display-name>A renamed</display-name><url>http://new/</url></channel>\n"
      "<channel id=\"b.example\"><display-name>Old B</display-name></channel>\n"
      "<channel id=\"c.example\"><display-name>Old B</display-name></channel>\n"
      "<programme start=\"20261221060000 +0300\" stop=\"20261221070000 +0300\" channel=\"a.example\">"
      "<title>t</title></programme>\n</tv>",
      {}, lookup);
  ASSERT_EQ(weeks.size(), 1u);
  const std::vector<ChannelRecord>& c = weeks[0].channels;
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].name, W("Наш А"));
  EXPECT_EQ(c[0].site, "http://new/");
  EXPECT_EQ(c[0].info, W("Описание") + "\r\nXMLTV: a.example");
  EXPECT_EQ(c[0].logo, "GIF89a-kept");
  EXPECT_EQ(c[1].name, "Old B");
  EXPECT_EQ(c[1].site, "http://kept/");
  // A second channel of the same name is told apart by its id.
  EXPECT_EQ(c[2].name, "Old B (c.example)");
  EXPECT_TRUE(Noted(4, "shares its name with \"b.example\"")) << ::testing::PrintToString(Notes());
  // The programmes of a.example are filed under the name the database gave it.
  EXPECT_EQ(weeks[0].Of(W("Наш А")).size(), 1u);
}

}  // namespace
}  // namespace zlt
