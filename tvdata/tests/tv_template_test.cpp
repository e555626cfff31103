// The compiled-in template database: it opens as a TV database and holds
// the sample schedule; writing it refuses to overwrite unless asked.
#include "tvdata/tv_template.h"

#include <gtest/gtest.h>

#include "base/datetime.h"
#include "engine/qdb_kernel.h"
#include "engine/tests/test_util.h"
#include "tvdata/pictures.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_settings.h"

namespace zlt {
namespace {

// The written file must match TvTemplateImage byte for byte, so the checks after it test what is
// read back, not how the file was written.
TEST(TvTemplate, OpensWithTheSampleSchedule) {
  test::TempDir dir;
  const std::string file = dir.File("tvbase.zlt");
  WriteTvTemplate(file, false);
  EXPECT_EQ(test::ReadFileBytes(file), std::string(TvTemplateImage()));

  TTVBase db;
  ASSERT_TRUE(db.OpenFile(file, std::string(kTvAccessWord)));
  // The kernel version is read straight through the engine handles, not through TTVBase.
  EXPECT_EQ(KernelGetVersion(db.db_handle(), db.user_handle()), 9);
  EXPECT_TRUE(db.StringsEnciphered());
  EXPECT_GE(db.PageCount(), 10u);
  EXPECT_EQ(db.SysInfo().login, "");
  EXPECT_EQ(db.lAlarm().Count(), 0);

  ASSERT_EQ(db.lUpdates().Count(), 1);
  // The cast checks that the object made for the stored week's class is a tUpdates; ASSERT_NE
  // stops the test before a null w is used.
  auto week = db.MakeObject(db.lUpdates().ElementOids()[0]);
  auto* w = dynamic_cast<tUpdates*>(week.get());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(DayOfWeekMon1(w->Weeks), 1);
  // Weeks equal to DateOf(Weeks) means the week starts at time 0 on its Monday.
  EXPECT_EQ(w->Weeks, DateOf(w->Weeks));
  EXPECT_EQ(w->memoTexts->lines(), (TextArray{" "}));
  EXPECT_EQ(w->lUpdated->ElementOids(), db.lChanel().ElementOids());

  ASSERT_EQ(db.lChanel().Count(), 2);
  int programmes = 0;
  for (Oid oid : db.lChanel().ElementOids()) {
    tChanel c(&db);
    c.SetOid(oid);
    c.Load();
    EXPECT_FALSE(c.name.empty());
    EXPECT_EQ(c.zone, 6);
    // Every channel logo is a GIF image, which starts with the bytes "GIF89a".
    EXPECT_EQ(c.logo->data().substr(0, 6), "GIF89a");
    // The lists read logos and pictures by OID alone.
    EXPECT_EQ(PictureBytes(db, c.logo->oid()), c.logo->data());
    EXPECT_EQ(PictureBytes(db, oid), "");  // a channel is not a picture
    EXPECT_EQ(PictureBytes(db, kNullOid), "");
    EXPECT_EQ(c.lWeeks->ElementOids(), std::vector<Oid>{w->oid()});
    // last starts at 0, so the first programme only has to start at or after the week's Monday.
    TDateTime last = 0;
    for (Oid p_oid : c.List->ElementOids()) {
      tPer p(&db);
      p.SetOid(p_oid);
      p.Load();
      ASSERT_EQ(p.chanel->target(), oid);
      EXPECT_GE(p.dBegin, last);  // sorted by start
      EXPECT_GE(p.dBegin, w->Weeks);
      EXPECT_LE(p.dEnd, w->Weeks + 8);
      last = p.dBegin;
      ++programmes;
    }
  }
  // This counts the programmes of both channels together, after the per-programme checks.
  EXPECT_EQ(programmes, 378);

  ASSERT_EQ(db.lGroup().Count(), 1);
  tGroup g(&db);
  g.SetOid(db.lGroup().ElementOids()[0]);
  g.Load();
  ASSERT_EQ(g.lUserChanel->Count(), 2);
  // Entry i of the single group names channel i, and its name equals the channel's ShownName
  // (userName when set, else name).
  for (int i = 0; i < 2; ++i) {
    tUserChanel u(&db);
    u.SetOid(g.lUserChanel->ElementOids()[size_t(i)]);
    u.Load();
    EXPECT_EQ(u.chanel->target(), db.lChanel().ElementOids()[size_t(i)]);
    tChanel c(&db);
    c.SetOid(u.chanel->target());
    c.Load();
    EXPECT_EQ(u.name, c.ShownName());
  }
}

TEST(TvTemplate, WritingRefusesToOverwriteUnlessAsked) {
  test::TempDir dir;
  const std::string file = dir.File("tvbase.zlt");
  // The existing content must survive the refused write: it throws runtime_error with the text
  // "<path>: file exists".
  test::WriteFileBytes(file, "keep me");
  try {
    WriteTvTemplate(file, false);
    FAIL() << "overwrote";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), file + ": file exists");
  }
  EXPECT_EQ(test::ReadFileBytes(file), "keep me");
  // With overwrite asked, the file is replaced by the full image, and no file+".new" is left next
  // to it.
  WriteTvTemplate(file, true);
  EXPECT_EQ(test::FileSize(file), TvTemplateImage().size());
  EXPECT_FALSE(test::FileExists(file + ".new"));
  // A missing folder raises runtime_error as well.
  EXPECT_THROW(WriteTvTemplate(dir.File("no/such/folder.zlt"), false), std::runtime_error);
}

}  // namespace
}  // namespace zlt
