// The streaming reader: what it hands over for channels and programmes
// (entities, CDATA, languages, lines), gzip files, the encodings, the cut
// of an enormous text, and the documents it refuses.
#include "xmltv/xmltv_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "base/cp1251.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

// The document the reading tests share: one channel and one programme. Between them they use named
// and numeric character references, a CDATA section, display names in two languages, repeated
// categories, a length with units, and a title nested inside an element the reader does not know.
constexpr char kListings[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<tv>\n"
    "  <channel id=\"a.example\">\n"
    "    <display-name lang=\"en\">A &amp; B</display-name>\n"
    "    <display-name lang=\"ru\">Канал А</display-name>\n"
    "    <icon src=\"a.gif\"/><url>http://a.example/</url>\n"
    "  </channel>\n"
    "  <programme start=\"20261221060000 +0300\" stop=\"20261221070000 +0300\" channel=\"a.example\">\n"
    "    <title lang=\"en\">News &lt;live&gt;</title>\n"
    "    <sub-title>&#1055;&#x440;ямой</sub-title>\n"
    "    <desc><![CDATA[Said \"hi\" & <left>]]></desc>\n"
    "    <category>News</category><category>Talk</category>\n"
    "    <length units=\"minutes\">60</length>\n"
    "    <unknown-part><title>not a title</title></unknown-part>\n"
    "  </programme>\n"
    "</tv>\n";

// Copies of what the reader hands over, kept in the order it hands them over, so a test can check
// the whole document after the read.
struct Collected {
  std::vector<XmltvChannel> channels;
  std::vector<XmltvProgramme> programmes;
};

// The returned reader's two callbacks capture `out` by reference and push copies into it. `out`
// must therefore outlive every read made with that reader.
XmltvReader ReaderInto(Collected& out) {
  XmltvReader reader;
  reader.on_channel = [&out](XmltvChannel& c) { out.channels.push_back(c); };
  reader.on_programme = [&out](XmltvProgramme& p) { out.programmes.push_back(p); };
  return reader;
}

// The checks that every way of reading kListings must pass, whether from text or from a gzip file.
// Lines count from 1: the channel element opens on the third line of kListings and the programme
// on the eighth.
void ExpectTheListings(const Collected& got) {
  ASSERT_EQ(got.channels.size(), 1u);
  const XmltvChannel& c = got.channels[0];
  EXPECT_EQ(c.line, 3);
  EXPECT_EQ(c.id, "a.example");
  ASSERT_EQ(c.display_names.size(), 2u);
  EXPECT_EQ(c.display_names[0].text, "A & B");
  EXPECT_EQ(c.display_names[0].lang, "en");
  EXPECT_EQ(c.display_names[1].text, "Канал А");
  EXPECT_EQ(c.icons, std::vector<std::string>{"a.gif"});
  EXPECT_EQ(c.urls, std::vector<std::string>{"http://a.example/"});
  ASSERT_EQ(got.programmes.size(), 1u);
  const XmltvProgramme& p = got.programmes[0];
  EXPECT_EQ(p.line, 8);
  EXPECT_EQ(p.channel, "a.example");
  EXPECT_EQ(p.start, "20261221060000 +0300");
  EXPECT_EQ(p.stop, "20261221070000 +0300");
  ASSERT_EQ(p.titles.size(), 1u);  // the title inside an unknown element is not one
  EXPECT_EQ(p.titles[0].text, "News <live>");
  EXPECT_EQ(p.titles[0].lang, "en");
  // The sub-title mixes a decimal reference, a hexadecimal reference and literal letters, and all
  // of them must come out as one UTF-8 text.
  EXPECT_EQ(p.sub_titles.at(0).text, "Прямой");
  // Inside CDATA the quotes, the ampersand and the angle bracket are kept as written, with no
  // reference processing.
  EXPECT_EQ(p.descs.at(0).text, "Said \"hi\" & <left>");
  EXPECT_EQ(p.categories, (std::vector<std::string>{"News", "Talk"}));
  EXPECT_EQ(p.length, "60");
  EXPECT_EQ(p.length_units, "minutes");
  EXPECT_TRUE(p.cut.empty());
}

TEST(XmltvReaderTest, HandsOverChannelsAndProgrammesWithEntitiesAndCdataResolved) {
  Collected got;
  ReaderInto(got).ReadText(kListings);
  ExpectTheListings(got);
}

TEST(XmltvReaderTest, ReadsGzipFilesAsPlainOnes) {
  test::TempDir dir;
  const std::string gz = dir.File("listings.xml.gz");
  gzFile f = gzopen(gz.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // sizeof counts the terminating NUL, so one byte is taken off to write exactly the text; gzwrite
  // returns the uncompressed byte count.
  ASSERT_EQ(gzwrite(f, kListings, unsigned(sizeof kListings - 1)), int(sizeof kListings - 1));
  gzclose(f);
  // The first two bytes on disk differ from "<?", so the read below succeeds only because the
  // reader decompresses.
  ASSERT_NE(test::ReadFileBytes(gz).substr(0, 2), std::string(kListings).substr(0, 2));  // really compressed
  Collected got;
  ReaderInto(got).ReadFile(gz);
  ExpectTheListings(got);
}

// A plain and a gzip XMLTV file count as XMLTV. An RSS root, an update file, a truncated document
// and a missing path all give false, with no exception, since one would fail the loop.
TEST(XmltvReaderTest, TellsXmltvFilesFromOthers) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("plain.xml"), kListings);
  gzFile f = gzopen(dir.File("packed.xml.gz").c_str(), "wb");
  gzwrite(f, kListings, unsigned(sizeof kListings - 1));
  gzclose(f);
  test::WriteFileBytes(dir.File("feed.xml"), "<?xml version=\"1.0\"?><rss><channel/></rss>");
  // Building the contents from two std::string pieces keeps the forty NUL bytes, which a single
  // literal would end at.
  test::WriteFileBytes(dir.File("update.zlt_l"), std::string("Zeltravia_Update_file_20261221") + std::string(40, '\0'));
  test::WriteFileBytes(dir.File("broken.xml"), "<?xml version=\"1.0\"?><t");
  struct Case {
    const char* name;
    bool xmltv;
  };
  const Case cases[] = {{"plain.xml", true},     {"packed.xml.gz", true}, {"feed.xml", false},
                        {"update.zlt_l", false}, {"broken.xml", false},   {"missing.xml", false}};
  for (const Case& c : cases) EXPECT_EQ(IsXmltvFile(dir.File(c.name)), c.xmltv) << c.name;
}

// The display name is stored as Windows-1251 bytes under a matching declaration, and the reader
// must hand it back as UTF-8.
TEST(XmltvReaderTest, ReadsWindows1251Documents) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<tv><channel id=\"x\"><display-name>" +
                          Utf8ToCp1251("Россия К") + "</display-name></channel></tv>";
  Collected got;
  ReaderInto(got).ReadText(xml);
  ASSERT_EQ(got.channels.size(), 1u);
  EXPECT_EQ(got.channels[0].display_names.at(0).text, "Россия К");
}

TEST(XmltvReaderTest, RefusedDocumentsNameTheLineAndKeepWhatCameBefore) {
  struct Case {
    std::string xml;
    long line;
    const char* message;
    size_t programmes_before;
  };
  const std::string head = "<?xml version=\"1.0\"?>\n<tv>\n";
  const std::string good = "<programme start=\"20261221\" channel=\"a\"><title>x</title></programme>\n";
  const Case cases[] = {
      // The unclosed programme shows where </tv> does not match it.
      {head + good + good + "<programme start=\"1\" channel=\"a\"><title>x</title>\n</tv>\n", 6,
       "malformed XML: mismatched tag", 2},
      {head + good + "<programme channel=\"a & b\"/>\n</tv>", 4, "malformed XML", 1},
      {"<?xml version=\"1.0\" encoding=\"x-klingon\"?>\n<tv/>", 1, "unknown encoding \"x-klingon\"", 0},
      {"<?xml version=\"1.0\"?>\n<rss><programme/></rss>", 1, "the root element is <rss>", 0},
      {"", 1, "malformed XML", 0},
  };
  for (const Case& c : cases) {
    Collected got;
    try {
      ReaderInto(got).ReadText(c.xml);
      ADD_FAILURE() << c.xml << ": taken";
    } catch (const XmltvError& e) {
      EXPECT_EQ(e.line(), c.line) << c.xml;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // rfind with position 0 only looks for the prefix at the start, so it works as a starts-with
      // check on "line N: ".
      EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << e.what();
    }
    // This check runs whether or not the document threw, so programmes handed over before the
    // fault must stay handed over.
    EXPECT_EQ(got.programmes.size(), c.programmes_before) << c.xml;
  }
  // A file that cannot be opened is also an XmltvError, and its message names the path; its line
  // is not checked.
  try {
    XmltvReader().ReadFile("/nonexistent/listings.xml");
    ADD_FAILURE() << "a missing file was read";
  } catch (const XmltvError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot open /nonexistent/listings.xml"), std::string::npos) << e.what();
  }
}

TEST(XmltvReaderTest, AnEnormousTitleIsCutAtTheLimitOnACharacterBoundary) {
  // Ten megabytes of two-byte letters, and a programme after it.
  std::string title;
  // 10 << 20 is 10485760 bytes; reserving once avoids regrowing the string while it is filled.
  title.reserve(10 << 20);
  while (title.size() < (10u << 20)) title += "Ж";
  const std::string xml = "<tv>\n<programme start=\"20261221\" channel=\"a\">\n<title>" + title +
                          "</title>\n<desc>kept</desc></programme>\n"
                          "<programme start=\"20261222\" channel=\"a\"><title>next</title></programme></tv>";
  Collected got;
  ReaderInto(got).ReadText(xml);
  ASSERT_EQ(got.programmes.size(), 2u);
  const XmltvProgramme& p = got.programmes[0];
  // With two-byte letters the kept title is either the limit itself or one byte short of it when
  // the limit is odd, since a letter is never split.
  EXPECT_LE(p.titles.at(0).text.size(), kXmltvTextLimit);
  EXPECT_GE(p.titles.at(0).text.size(), kXmltvTextLimit - 1);
  EXPECT_TRUE(IsUtf8(p.titles.at(0).text));
  // Only the oversized element is named. The desc after it and the next programme come through
  // whole, so one huge text does not end the read.
  EXPECT_EQ(p.cut, std::vector<std::string>{"title"});
  EXPECT_EQ(p.descs.at(0).text, "kept");
  EXPECT_TRUE(got.programmes[1].cut.empty());
}

}  // namespace
}  // namespace zlt
