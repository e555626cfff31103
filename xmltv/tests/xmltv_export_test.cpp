// The export: valid XMLTV by the XMLTV tools' own validator, the same file
// again after export -> import into a fresh database -> export, stable
// channel ids, and how programme texts are split and escaped.
#include "xmltv/xmltv_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tvdata/tv_base.h"
#include "tvdata/tv_check.h"
#include "tvdata/tv_settings.h"
#include "tvdata/tv_template.h"
#include "updates/update_session.h"
#include "xmltv/tests/xmltv_test_util.h"
#include "xmltv/xmltv_channel_id.h"
#include "xmltv/xmltv_import.h"
#include "xmltv/xmltv_reader.h"

namespace zlt {
namespace {

using testing::Stored;
using testing::W;

// True only when the shell finds tv_validate_file on the PATH. Its output is thrown away, so only
// the exit status of `command -v` decides.
bool HaveValidator() { return std::system("command -v tv_validate_file > /dev/null 2>&1") == 0; }

// tv_validate_file's verdict on `path`: empty when valid, else its output.
// The DTD comes from the installed copy, never from the network.
std::string Validate(const test::TempDir& dir, const std::string& path) {
  const std::string out = dir.File("validate.out");
  // The path and the output file are put in single quotes, so a temp folder with spaces still
  // works. The tool's stdout and stderr both land in `out`, which becomes the failure message.
  const std::string command =
      "XMLTV_SUPPLEMENT=/usr/share/xmltv tv_validate_file '" + path + "' > '" + out + "' 2>&1";
  const int status = std::system(command.c_str());
  // Any nonzero status from std::system counts as a refusal, including a shell that could not
  // start the tool. The raw status is shown, not the decoded exit code.
  return status == 0 ? std::string() : "exit " + std::to_string(status) + ": " + test::ReadFileBytes(out);
}

class XmltvExportTest : public ::testing::Test {
 protected:
  // Every export the tests make goes through the validator when it is
  // installed.
  void ExpectValid(const std::string& text) {
    // Without the validator this check passes silently, so the round-trip and id tests still run
    // where xmltv-util is missing. Only TheExportIsValidXmltv skips outright.
    if (!HaveValidator()) return;
    // Every call overwrites the same checked.xml, so only the last text checked stays on disk.
    const std::string path = dir_.File("checked.xml");
    test::WriteFileBytes(path, text);
    EXPECT_EQ(Validate(dir_, path), "");
  }
  void SetUp() override { Open(db_, "tvbase.zlt"); }
  // Each database, db_ as well as the fresh ones of the round trips, starts from its own freshly
  // written template file in the test's temp dir.
  void Open(TTVBase& db, const std::string& name) {
    const std::string file = dir_.File(name);
    WriteTvTemplate(file, false);
    ASSERT_TRUE(db.OpenFile(file, std::string(kTvAccessWord)));
  }
  // The template with the week fixture imported (times without a zone in
  // Central European time).
  void ImportFixture() {
    {
      // ScopedEnv puts TZ back when the block ends. The tzset inside makes the C library read the
      // CET rule before the zone-less fixture times are converted.
      test::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
      tzset();
      ImportXmltvFile(db_, testing::StageWeekListings(dir_), {}, 6);
    }
    // This second tzset re-reads the restored TZ. Without it, local time would stay CET for the
    // rest of the test.
    tzset();
  }
  // Programmes of one channel written as an update file imports them.
  void ImportRecords(const std::string& name, const std::vector<ProgrammeRecord>& records) {
    // The header date 2026-12-21 is the Monday of the week in which all the records below fall.
    std::string data = EncodeUpdateHeader(EncodeDate(2026, 12, 21));
    AppendChannel(data, ChannelRecord{name, "", "", "", ""});
    AppendProgrammes(data, name, records);
    UpdateSession session(&db_);
    session.ScanData(data);
    // Every scanned channel is checked so that RunImport takes the single "Texts" channel.
    for (size_t i = 0; i < session.channels().size(); ++i) session.SetChecked(i, true);
    session.RunImport(6);
    ASSERT_EQ(session.import_error(), "");
  }

  test::TempDir dir_;
  TTVBase db_;
};

TEST_F(XmltvExportTest, TheExportIsValidXmltv) {
  if (!HaveValidator()) GTEST_SKIP() << "tv_validate_file is not installed (Debian package xmltv-util)";
  ImportFixture();
  const std::string path = dir_.File("export.xml");
  const XmltvExportResult r = ExportXmltvFile(db_, path);
  // The count covers every channel of the database, the template's own as well as the fixture's
  // three.
  EXPECT_EQ(r.channels, size_t(db_.lChanel().Count()));
  // The fixture alone brings nine programmes, so the export also carries programmes that were not
  // imported from it.
  EXPECT_GT(r.programmes, 9u);
  EXPECT_EQ(Validate(dir_, path), "");
  // The validator does see a broken file.
  test::WriteFileBytes(dir_.File("broken.xml"), test::ReadFileBytes(path).substr(0, 400));
  EXPECT_NE(Validate(dir_, dir_.File("broken.xml")), "");
}

TEST_F(XmltvExportTest, ExportImportIntoAFreshDatabaseExportGivesTheSameFile) {
  ImportFixture();
  const std::string first = dir_.File("first.xml");
  ExportXmltvFile(db_, first);
  ExpectValid(test::ReadFileBytes(first));
  TTVBase fresh;
  Open(fresh, "fresh.zlt");
  // The re-import uses the same zone, 6, as ImportFixture, which the byte-for-byte comparison
  // below depends on.
  ImportXmltvFile(fresh, first, {}, 6);
  EXPECT_EQ(CheckTvInvariants(fresh), std::vector<std::string>{});
  const std::string second = dir_.File("second.xml");
  ExportXmltvFile(fresh, second);
  // Identical bytes mean channel ids, times, texts and order all survive export, import and export
  // again.
  EXPECT_EQ(test::ReadFileBytes(second), test::ReadFileBytes(first));
  ExpectValid(test::ReadFileBytes(second));
}

TEST_F(XmltvExportTest, ChannelIdsAreTheImportedOnesOrMadeOfTheNameAndStay) {
  ImportFixture();
  std::vector<std::string> ids;
  XmltvReader reader;
  // Ids are collected in document order, which is what ids.front() relies on.
  reader.on_channel = [&](XmltvChannel& c) { ids.push_back(c.id); };
  const std::string text = ExportXmltvText(db_);
  ExpectValid(text);
  reader.ReadText(text);
  ASSERT_EQ(ids.size(), size_t(db_.lChanel().Count()));
  for (const std::string id : {"one.example.org", "two.example.org", "three.example.org"})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
  // The first channel in lChanel order belongs to the template and has no imported id. Its
  // exported id must therefore be the one derived from its name.
  const std::string first_name = LoadTvObject<tChanel>(db_, db_.lChanel().ElementOids().front())->name;
  EXPECT_EQ(ids.front(), DerivedXmltvId(first_name));
  // A second export gives the same text, so derived ids do not change between exports.
  EXPECT_EQ(ExportXmltvText(db_), text);
}

TEST_F(XmltvExportTest, ProgrammeTextsSplitAtTheFirstSentenceAndComeBackTheSame) {
  struct Case {
    std::string stored;          // tPer.desc (UTF-8 here)
    std::string title, desc;     // as exported
    std::string back;            // stored again after the import of the export
  };
  // The split happens at the first ". ". "Ура!. Все" stays whole. The trailing space of "Конец. "
  // is dropped. The XML specials &, <, > and " come back unchanged. The control byte \x07 becomes
  // a space next to the existing one.
  const std::vector<Case> cases = {
      {"Новости. Главное за день", "Новости", "Главное за день", "Новости. Главное за день"},
      {"Новости", "Новости", "", "Новости"},
      {"Д-р Хаус. Сезон 2. Серия 3", "Д-р Хаус", "Сезон 2. Серия 3", "Д-р Хаус. Сезон 2. Серия 3"},
      {"Ура!. Все", "Ура!. Все", "", "Ура!. Все"},
      {"Конец. ", "Конец.", "", "Конец."},
      {"A & B <c> \"d\"", "A & B <c> \"d\"", "", "A & B <c> \"d\""},
      {"Bell\x07 here", "Bell  here", "", "Bell  here"},
  };
  std::vector<ProgrammeRecord> records;
  for (size_t i = 0; i < cases.size(); ++i)
    records.push_back({Stored(2026, 12, 21, 6, int(i)), Stored(2026, 12, 21, 6, int(i) + 1), 0, W(cases[i].stored), ""});
  ImportRecords("Texts", records);
  std::vector<XmltvProgramme> exported;
  XmltvReader reader;
  reader.on_programme = [&](XmltvProgramme& p) {
    // Only programmes of the channel id derived from "Texts" are kept, leaving out the template's
    // own channels.
    if (p.channel == DerivedXmltvId("Texts")) exported.push_back(p);
  };
  const std::string text = ExportXmltvText(db_);
  ExpectValid(text);
  reader.ReadText(text);
  ASSERT_EQ(exported.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(exported[i].titles.at(0).text, cases[i].title) << cases[i].stored;
    EXPECT_EQ(exported[i].descs.empty() ? "" : exported[i].descs[0].text, cases[i].desc) << cases[i].stored;
    EXPECT_EQ(exported[i].categories, std::vector<std::string>{"News"});
  }
  TTVBase fresh;
  Open(fresh, "fresh.zlt");
  ImportXmltvText(fresh, text, {}, 6);
  std::vector<std::string> back;
  for (Oid c : fresh.lChanel().ElementOids()) {
    auto ch = LoadTvObject<tChanel>(fresh, c);
    if (ch->name != "Texts") continue;
    // Stored descriptions are turned back into UTF-8 so that they can be compared with the `back`
    // column.
    for (Oid p : ch->List->ElementOids()) back.push_back(Cp1251ToUtf8(LoadTvObject<tPer>(fresh, p)->desc));
  }
  ASSERT_EQ(back.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(back[i], cases[i].back);
}

TEST_F(XmltvExportTest, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
  const std::vector<std::string> before = test::FolderEntries(dir_.path());
  // One path has no parent folder. The other has a plain file where a folder should be. Both must
  // throw.
  EXPECT_THROW(ExportXmltvFile(db_, dir_.File("no/such/folder/out.xml")), std::runtime_error);
  test::WriteFileBytes(dir_.File("taken"), "");
  EXPECT_THROW(ExportXmltvFile(db_, dir_.File("taken/out.xml")), std::runtime_error);
  std::vector<std::string> after = test::FolderEntries(dir_.path());
  // "taken" was made by the test itself, so it is removed before comparing. Anything else left
  // behind, such as a partial output file, would fail the comparison.
  after.erase(std::find(after.begin(), after.end(), "taken"));
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace zlt
