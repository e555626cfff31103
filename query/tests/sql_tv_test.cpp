// SQL selections on the guide's own database (the template with its sample
// schedule): programmes with reminders, channels by name, LIKE on
// Cyrillic descriptions, and the guide's application objects as results.
#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "engine/d_list.h"
#include "engine/tests/test_util.h"
#include "query/sql_processor.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"
#include "tvdata/tv_settings.h"
#include "tvdata/tv_template.h"

namespace zlt {
namespace {

// Each test gets a fresh database written from the template into a temporary directory and opened
// with the access word. The channel at list position 2 is kept, and it must have at least six
// programmes because the tests address programmes 1 to 6.
class SqlTvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("tvbase.zlt");
    WriteTvTemplate(file_, false);
    ASSERT_TRUE(db_.OpenFile(file_, std::string(kTvAccessWord)));
    ASSERT_GE(db_.lChanel().Count(), 2);
    std::unique_ptr<d_Object> obj = db_.lChanel().ElementAt(2);
    // The generic element is released into the application class; if it is not a tChanel, the cast
    // gives null and the next assertion stops the test.
    chanel_.reset(dynamic_cast<tChanel*>(obj.release()));
    ASSERT_TRUE(chanel_);
    ASSERT_GE(chanel_->List->Count(), 6);
  }

  // Programme n of the kept channel, with n counted from 1 as in ProgrammesWhere; the pointer is
  // null if that element is not a tPer.
  std::unique_ptr<tPer> Programme(int n) {
    std::unique_ptr<d_Object> obj = chanel_->List->ElementAt(n);
    return std::unique_ptr<tPer>(dynamic_cast<tPer*>(obj.release()));
  }

  // Walks the channel's programmes through the application class.
  template <typename Pred>
  std::vector<Oid> ProgrammesWhere(Pred pred) {
    std::vector<Oid> out;
    // Positions run from 1 to Count inclusive, so the identifiers come out in list order, the
    // order the SQL results are compared against.
    for (int n = 1; n <= chanel_->List->Count(); ++n) {
      std::unique_ptr<tPer> p = Programme(n);
      if (pred(*p)) out.push_back(p->oid());
    }
    return out;
  }

  // Identifiers in result order, so comparing them with ProgrammesWhere checks order as well as
  // membership.
  static std::vector<Oid> Oids(const std::vector<std::unique_ptr<d_Object>>& objects) {
    std::vector<Oid> out;
    for (const auto& o : objects) out.push_back(o->oid());
    return out;
  }

  test::TempDir dir_;
  std::string file_;
  TTVBase db_;
  std::unique_ptr<tChanel> chanel_;
};

TEST_F(SqlTvTest, ProgrammesWithAReminderInListOrder) {
  // The reminders are set out of order (5, 2, 6), so a result in list order (2, 5, 6) must come
  // from walking the list. Store writes each change back before the query runs.
  for (int n : {5, 2, 6}) {
    std::unique_ptr<tPer> p = Programme(n);
    p->alarm = true;
    p->Store();
  }
  const std::vector<Oid> expected = ProgrammesWhere([](const tPer& p) { return p.alarm; });
  // At least three, because the template's own programmes may already carry reminders.
  ASSERT_GE(expected.size(), 3u);

  TqdbSQLprocessor sql(db_);
  std::vector<std::unique_ptr<d_Object>> all = sql.Select(chanel_->List, "SELECT ALL tPer * WHERE alarm = true");
  EXPECT_EQ(Oids(all), expected);
  for (const auto& o : all) {
    auto* p = dynamic_cast<tPer*>(o.get());  // the guide's own class
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->alarm);
  }
  // ANY stops at the first match, which is the first programme with a reminder in list order.
  EXPECT_EQ(Oids(sql.Select(chanel_->List, "SELECT ANY tPer * WHERE alarm = true")),
            std::vector<Oid>{expected.front()});
  // Each programme either has a reminder or not, so the two selections together cover the list.
  EXPECT_EQ(sql.SelectOids(chanel_->List, "SELECT ALL tPer * WHERE alarm = false").size(),
            size_t(chanel_->List->Count()) - expected.size());
}

// Lower-case and upper-case keywords must select the same channel; with a null context, FROM names
// the database's lChanel list.
TEST_F(SqlTvTest, ChannelByNameInAnyKeywordCase) {
  const std::string name = chanel_->name;
  ASSERT_FALSE(name.empty());
  // The name is pasted between quotes, so a quote inside it would end the literal early.
  ASSERT_EQ(name.find('\''), std::string::npos);
  TqdbSQLprocessor sql(db_);
  for (const std::string& text : {"select any tChanel from lChanel where name = '" + name + "'",
                                  "SELECT ANY tChanel FROM lChanel WHERE name = '" + name + "'"}) {
    std::vector<std::unique_ptr<d_Object>> got = sql.Select(nullptr, text);
    ASSERT_EQ(got.size(), 1u) << text;
    auto* c = dynamic_cast<tChanel*>(got[0].get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->oid(), chanel_->oid());
    EXPECT_EQ(c->name, name);
  }
  // A SELECT without ALL or ANY is accepted, and no match gives an empty result rather than an
  // error.
  EXPECT_TRUE(sql.SelectOids(nullptr, "SELECT tChanel FROM lChanel WHERE name = 'no such channel'").empty());
  // An unknown class must be rejected with TSqlError carrying exactly this message.
  try {
    sql.SelectOids(chanel_->List, "SELECT tNoSuchClass * WHERE alarm = true");
    ADD_FAILURE() << "no error";
  } catch (const TSqlError& e) {
    EXPECT_STREQ(e.what(), "Invalid selecting class");
  }
}

TEST_F(SqlTvTest, LikeMatchesUpperCasedDescriptions) {
  // The same word in different letter cases; programme 6 holds a shorter word that must not match.
  // The texts are converted to cp1251 before they are stored.
  const std::pair<int, const char*> descs[] = {
      {1, "Новости дня"}, {3, "Итоговые НОВОСТИ"}, {4, "новостИ спорта"}, {6, "Новост"}};
  for (const auto& [n, desc] : descs) {
    std::unique_ptr<tPer> p = Programme(n);
    p->desc = Utf8ToCp1251(desc);
    p->Store();
  }
  // The expected set comes from upper-casing each description and searching for the upper-case
  // word, so LIKE must match regardless of the description's case.
  const std::string word = Utf8ToCp1251("НОВОСТИ");
  const std::vector<Oid> expected =
      ProgrammesWhere([&](const tPer& p) { return UpperCase(p.desc).find(word) != std::string::npos; });
  // At least programmes 1, 3 and 4.
  ASSERT_GE(expected.size(), 3u);
  TqdbSQLprocessor sql(db_);
  EXPECT_EQ(sql.SelectOids(chanel_->List, "SELECT tPer * WHERE like(desc, '%" + word + "%')"), expected);
  // The same from the channel itself, through its List attribute.
  EXPECT_EQ(sql.SelectOids(chanel_.get(), "SELECT tPer FROM List WHERE like(desc, '%" + word + "%')"), expected);
}

}  // namespace
}  // namespace zlt
