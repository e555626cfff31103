// OQL queries the way the guide runs them: on a channel of the template
// database, over its programme list, by time window, text and reminder
// flag; results in list order with exact window boundaries.
#include <gtest/gtest.h>

#include <set>

#include "query/exp_errors.h"
#include "query/keywords.h"
#include "query/like_match.h"
#include "query/tests/oql_test_util.h"

namespace zlt {
namespace {

using test::OqlMessage;
using test::OidsOf;

// OqlTvTest adds nothing to TvFixture. Each test gets its own fixture, which writes the template
// file again in SetUp and rounds the first channel's programme times to whole minutes, so flags
// stored by one test, such as alarm, are not seen by another.
class OqlTvTest : public test::TvFixture {};

// Each window's expected set comes from a direct scan that loads every programme through tPer and
// applies the same overlap rule. The query result must match that scan in both membership and list
// order.
TEST_F(OqlTvTest, WindowSelectsOverlappingProgrammesInListOrder) {
  // A programme is in when it ends after t1 and starts at or before t2.
  const size_t k = Contiguous();  // k-1 ends at Begin(k), k+1 starts at End(k)
  // The date part of the first programme's start. The window {day, Begin(0)} then runs from the
  // start of that date to the first start, and the later check asserts that it holds only
  // programme 0.
  const TDateTime day = DateOf(Begin(0));
  // Times are TDateTime values counted in days, so 10.0 / 1440 is ten minutes and day + 1 is the
  // next date.
  const struct {
    TDateTime t1, t2;
  } windows[] = {
      {Begin(k), Begin(k + 1)},  // the one ending at t1 out, the one starting at t2 in
      {Begin(k) + 10.0 / 1440, Begin(k + 1) - 10.0 / 1440},
      {day, Begin(0)},  // only the first, by its start
      {At("01.01.2000 00:00:00"), At("01.01.2000 01:00:00")},  // nothing
      {At("01.01.2000 00:00:00"), At("01.01.2100 00:00:00")},  // everything
      {Begin(30), Begin(30)},  // one instant: the one starting then
      {day + 1, day + 2},
  };
  // Each window is checked two ways: by the scan and by the guide's query text.
  for (const auto& w : windows) {
    // SCOPED_TRACE labels a failure with the window as text, since several windows share one
    // EXPECT.
    SCOPED_TRACE(Text(w.t1) + " .. " + Text(w.t2));
    // The bounds go through Text and back through At so that the scan uses the exact second the
    // query literal reads. Otherwise a value such as Begin(k) + 10.0 / 1440 could carry a fraction
    // the literal drops.
    const TDateTime t1 = At(Text(w.t1)), t2 = At(Text(w.t2));
    // The rule uses a strict end and an inclusive start. A programme that ends exactly at t1 is
    // out, and one that starts exactly at t2 is in.
    const std::vector<Oid> expected = Where(*chanel_, [&](const tPer& p) { return p.dEnd > t1 && p.dBegin <= t2; });
    EXPECT_EQ(OidsOf(*Query(*chanel_, WindowQuery(Text(w.t1), Text(w.t2)))), expected);
  }
  // The boundaries by position.
  EXPECT_EQ(OidsOf(*Query(*chanel_, WindowQuery(Text(Begin(k)), Text(Begin(k + 1))))),
            (std::vector<Oid>{all_[k], all_[k + 1]}));
  // Programme 0 ends after the start of its date and starts exactly at t2, so it passes. The
  // assertion says that no other programme does.
  EXPECT_EQ(OidsOf(*Query(*chanel_, WindowQuery(Text(day), Text(Begin(0))))), (std::vector<Oid>{all_[0]}));
  // The range from 2000 to 2100 is wide enough to take every programme, so the count equals the
  // list size.
  EXPECT_EQ(Query(*chanel_, WindowQuery("01.01.2000 00:00:00", "01.01.2100 00:00:00"))->Count(), Count());
}

// The elements are expected to be tPer instances with their attributes loaded, not generic copies.
// The desc check compares them with a fresh load from the database.
TEST_F(OqlTvTest, ResultsAreTheDatabasesLoadedProgrammes) {
  const size_t k = Contiguous();
  std::shared_ptr<v_d_Collection> r = Query(*chanel_, WindowQuery(Text(Begin(k)), Text(Begin(k + 1))));
  ASSERT_EQ(r->Count(), 2);
  const auto* first = dynamic_cast<const tPer*>(r->ElementAt(0).get());
  const auto* second = dynamic_cast<const tPer*>(r->ElementAt(1).get());
  // Both casts must succeed. A plain transient copy would fail them.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->dBegin, Begin(k));
  EXPECT_EQ(second->dBegin, Begin(k + 1));
  // The chanel reference of a programme points back to the channel object the query ran on.
  EXPECT_EQ(first->chanel->target(), chanel_->oid());
  EXPECT_EQ(first->desc, LoadPer(first->oid())->desc);
  EXPECT_NE(first, second);  // each result its own instance, not a reused one
}

// The first `n` words of a text, upper case, joined and surrounded by "%"
// the way the guide makes its search pattern.
std::string Pattern(const std::string& text, size_t n) {
  // The pattern starts as "%". Each accepted word is appended with a trailing "%", so for "Good
  // news, today." n = 1 gives "%GOOD%" and n = 2 gives "%GOOD%NEWS%".
  std::string out = "%", word;
  size_t taken = 0;
  // The appended blank flushes the last word. Runs of separators leave an empty word, which is
  // skipped.
  for (char ch : UpperCase(text) + " ") {
    if (ch == ' ' || ch == '.' || ch == ',') {
      // Words past the first n are read but dropped.
      if (!word.empty() && taken < n) {
        out += word + "%";
        ++taken;
      }
      word.clear();
    } else {
      word += ch;
    }
  }
  return out;
}

TEST_F(OqlTvTest, LikeKeepsProgrammesWhoseTextContainsTheWordInAnyCase) {
  // The word is taken from programme 0's own description, and programme 0 lies in the two-day
  // window. So channel 0 is the channel asserted to have a non-empty result.
  const std::string word = Pattern(LoadPer(all_[0])->desc, 1);
  const TDateTime day = DateOf(Begin(0));
  // Every channel is queried with the same window, which starts from the first channel's first
  // date.
  for (size_t c = 0; c < Channels(); ++c) {
    std::unique_ptr<tChanel> ch = LoadChanel(c);
    const std::string t1 = Text(day), t2 = Text(day + 2);
    const std::vector<Oid> expected = Where(*ch, [&](const tPer& p) {
      // Like from like_match.h is the reference matcher for the query's like function.
      return p.dEnd > At(t1) && p.dBegin <= At(t2) && Like(p.desc, word);
    });
    // The tail is appended after the window conditions as "and(like(X.desc,\"...\"))".
    EXPECT_EQ(OidsOf(*Query(*ch, WindowQuery(t1, t2, "and(like(X.desc,\"" + word + "\"))"))), expected);
    // Only channel 0 is required to match, since the word comes from its programme.
    if (c == 0) {
      EXPECT_FALSE(expected.empty());
    }
  }
  // The phrase is converted to CP1251, as every pattern compared with descriptions here is. The
  // query over a week must select nothing.
  EXPECT_EQ(Query(*chanel_, WindowQuery(Text(day), Text(day + 7), "and(like(X.desc,\"" + Utf8ToCp1251("%НЕТ ТАКОГО%") +
                                                                     "\"))"))
                ->Count(),
            0);
  // The guide's pattern for a search of several words: blanks become "%".
  const std::string two = Pattern(LoadPer(all_[1])->desc, 2);
  // The scan has no time bound. The query's 2000–2100 window excludes nothing, so both sides cover
  // the whole list. The statement also ends with ";".
  const std::vector<Oid> expected = Where(*chanel_, [&](const tPer& p) { return Like(p.desc, two); });
  // The two-word pattern comes from programme 1's own description, so it must match at least once.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(OidsOf(*Query(*chanel_, WindowQuery("01.01.2000 00:00:00", "01.01.2100 00:00:00",
                                                 "and(like(X.desc,\"" + two + "\"));"))),
            expected);
}

// Three programmes are flagged and stored. Then the flag is tested inside a window, as a bare
// condition, and negated.
TEST_F(OqlTvTest, AlarmFlagSelectsMarkedProgrammes) {
  // Programmes 3, 4 and the last one are flagged. Store writes the flag back so that the query
  // reads it.
  const std::vector<Oid>& all = all_;
  const size_t last = all.size() - 1;
  for (size_t i : {size_t(3), size_t(4), last}) {
    std::unique_ptr<tPer> p = LoadPer(all[i]);
    p->alarm = true;
    p->Store();
  }
  // The window from Begin(3) to Begin(4) takes programme 4 by its inclusive start. The alarm tail
  // drops any unflagged neighbour, and the last programme lies outside the window.
  EXPECT_EQ(OidsOf(*Query(*chanel_, WindowQuery(Text(Begin(3)), Text(Begin(4)), "and(X.alarm=true)"))),
            (std::vector<Oid>{all[3], all[4]}));
  // A boolean attribute alone is a condition.
  EXPECT_EQ(OidsOf(*Query(*chanel_, "select X from List.X where X.alarm;")),
            (std::vector<Oid>{all[3], all[4], all[last]}));
  // The negation selects every unflagged programme: the list size minus the three marked.
  EXPECT_EQ(Query(*chanel_, "select X from List.X where not X.alarm")->Count(), Count() - 3);
}

// Each statement form runs through both Query and QueryEach. Both must give the same OIDs in list
// order.
TEST_F(OqlTvTest, StatementForms) {
  const std::vector<Oid> all = all_;
  // Midnight of the date after the first programme's date, as a literal.
  const std::string next_day = Text(DateOf(Begin(0)) + 1);
  std::vector<Oid> every;  // all programmes, channel by channel
  int zone6 = 0;
  for (size_t c = 0; c < Channels(); ++c) {
    std::unique_ptr<tChanel> ch = LoadChanel(c);
    const std::vector<Oid> list = ch->List->ElementOids();
    every.insert(every.end(), list.begin(), list.end());
    // Adding a bool counts it as 0 or 1. This gives the number of channels with zone 6.
    zone6 += ch->zone == 6;
  }
  // The cases differ in keyword case, in the three ways to bind a variable (List.X, List As X, X
  // in List), in nested selects with and without ";", and in arithmetic inside a condition.
  const struct {
    std::string text;
    std::vector<Oid> expected;
  } cases[] = {
      {"select X from List.X;", all},
      {"SELECT X FROM List.X WHERE X.genre=0", Where(*chanel_, [](const tPer& p) { return p.genre == 0; })},
      {"Select X From List As X Where X.genre = 14;", Where(*chanel_, [](const tPer& p) { return p.genre == 14; })},
      {"select X from X in List where X.genre>12", Where(*chanel_, [](const tPer& p) { return p.genre > 12; })},
      {"select X from X in (select Y from List.Y where Y.genre=4) where X.dBegin<datetime'" + next_day + "'",
       Where(*chanel_, [&](const tPer& p) { return p.genre == 4 && p.dBegin < At(next_day); })},
      {"select X from (select Y from List.Y where Y.genre = 3).X;",
       Where(*chanel_, [](const tPer& p) { return p.genre == 3; })},
      {"select X from (select Y from List.Y;) as X where X.genre = 3",
       Where(*chanel_, [](const tPer& p) { return p.genre == 3; })},
      {"select X from List.X where X.dBegin=X.dBegin and X.genre<>X.genre", {}},
      {"select X from List.X where X.chanel.name=\"" + chanel_->name + "\"", all},
      {"select X from List.X where (X.genre * 2 + 1) / 3 = 3",
       Where(*chanel_, [](const tPer& p) { return p.genre == 4; })},
  };
  // Every case is checked both collected and streamed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(OidsOf(*Query(*chanel_, c.text)), c.expected);
    std::vector<Oid> streamed;
    // QueryEach hands each row to the callback in turn instead of building a collection.
    QueryEach(*chanel_, c.text, [&](d_Object& row) { streamed.push_back(row.oid()); });
    EXPECT_EQ(streamed, c.expected) << "QueryEach";
  }
  // Without context the first name is a root; the items run as nested loops.
  EXPECT_EQ(OidsOf(*Query(db_, "select P from lChanel.C, C.List.P;")), every);
  // Without a context object, lChanel resolves as a database root.
  EXPECT_EQ(Query(db_, "select C from lChanel.C where C.zone=6;")->Count(), zone6);
}

// Pairs over two variables of the same list, with and without DISTINCT.
TEST_F(OqlTvTest, DistinctAndPairs) {
  // Every programme starts once in its list, so the pairs with equal start
  // are the programme with itself; DISTINCT keeps each once.
  std::shared_ptr<v_d_Collection> once =
      Query(*chanel_, "select distinct X from List.X, List.Y where X.dBegin=Y.dBegin");
  // DISTINCT collapses the diagonal pairs to one row per programme, in list order.
  EXPECT_EQ(OidsOf(*once), chanel_->List->ElementOids());
  std::shared_ptr<v_d_Collection> pairs =
      Query(*chanel_, "select X from List.X, List.Y where (X.genre=Y.genre) and (X.genre=14)");
  // Without DISTINCT, each of the n genre-14 programmes pairs with every one of them, so 3 such
  // programmes give 9 rows.
  const size_t n = Where(*chanel_, [](const tPer& p) { return p.genre == 14; }).size();
  EXPECT_EQ(size_t(pairs->Count()), n * n);
}

TEST_F(OqlTvTest, QueryEachStreamsWhatQueryCollects) {
  // The helper records each streamed row's OID and counts the rows that are structures.
  auto streamed = [&](const std::string& text) {
    std::vector<Oid> oids;
    int structures = 0;
    QueryEach(*chanel_, text, [&](d_Object& row) {
      oids.push_back(row.oid());
      // A bool adds as 0 or 1.
      structures += dynamic_cast<v_d_Struct*>(&row) != nullptr;
    });
    return std::pair{oids, structures};
  };
  const std::string distinct = "select distinct X from List.X, List.Y where X.dBegin=Y.dBegin";
  EXPECT_EQ(streamed(distinct).first, OidsOf(*Query(*chanel_, distinct)));
  // A parenthesised select list yields structure rows.
  const std::string pairs = "select (X.dBegin, Y.desc) from List.X, List.Y where (X.genre=Y.genre) and (X.genre=14)";
  const auto [oids, structures] = streamed(pairs);
  EXPECT_GT(structures, 0);
  EXPECT_EQ(structures, Query(*chanel_, pairs)->Count());
  // Every streamed row was a structure, since the structure count equals the number of rows seen.
  EXPECT_EQ(size_t(structures), oids.size());
  // An error ends the stream with the error.
  int rows = 0;
  // The division fails on the first row, before any row is handed to the callback.
  EXPECT_THROW(QueryEach(*chanel_, "select X from List.X where X.genre/0=1", [&](d_Object&) { ++rows; }),
               TqdArithmeticError);
  EXPECT_EQ(rows, 0);
}

// Quantified conditions over each channel's programme list.
TEST_F(OqlTvTest, ExistsAndForAll) {
  // From the channels (no context): those with a programme of a word, and
  // those whose programmes all have a genre below a limit.
  for (const char* word : {"%НОВОСТИ%", "%ЛЁТЧИК%", "%ПОНЧИКА%", "%ZZZ%"}) {
    // Each pattern is converted to CP1251 before it is used in the scan and in the query.
    const std::string pattern = Utf8ToCp1251(word);
    std::vector<Oid> expected;
    for (size_t c = 0; c < Channels(); ++c) {
      std::unique_ptr<tChanel> ch = LoadChanel(c);
      // A channel is expected when at least one of its programmes matches.
      if (!Where(*ch, [&](const tPer& p) { return Like(p.desc, pattern); }).empty()) expected.push_back(ch->oid());
    }
    EXPECT_EQ(OidsOf(*Query(db_, "select C from lChanel.C where exists C.List.P: like(P.desc,\"" + pattern + "\")")),
              expected)
        << word;
  }
  for (int limit : {13, 14, 15}) {
    std::vector<Oid> expected;
    for (size_t c = 0; c < Channels(); ++c) {
      std::unique_ptr<tChanel> ch = LoadChanel(c);
      // A channel is expected when none of its programmes reaches the limit. An empty list is
      // expected too, so the query must hold for all to be true on it.
      if (Where(*ch, [&](const tPer& p) { return p.genre >= limit; }).empty()) expected.push_back(ch->oid());
    }
    EXPECT_EQ(OidsOf(*Query(db_, "select C from lChanel.C where for all P in C.List: P.genre<" +
                                     std::to_string(limit))),
              expected)
        << limit;
  }
  // These two checks together assert that no genre in the data exceeds 14.
  EXPECT_EQ(Query(db_, "select C from lChanel.C where for all P in C.List: P.genre<15")->Count(), int(Channels()));
  EXPECT_EQ(Query(db_, "select C from lChanel.C where exists P in C.List: P.genre>14")->Count(), 0);
  // EXISTS adds one result, with the first witness current.
  std::shared_ptr<v_d_Collection> first = Query(*chanel_, "select P from List.X where exists P in List: P.genre=14");
  // The condition does not use X, so every X yields exactly one row, and the count equals the list
  // size.
  EXPECT_EQ(first->Count(), Count());
  // The selected P is the first programme for which the exists condition held.
  EXPECT_EQ(first->ElementAt(0)->oid(), Where(*chanel_, [](const tPer& p) { return p.genre == 14; }).front());
}

// Structure fields are numbered from 1.
TEST_F(OqlTvTest, ListResultsMakeStructures) {
  const size_t k = Contiguous();
  std::shared_ptr<v_d_Collection> r = Query(
      *chanel_, "select (start: X.dBegin, X.desc, X, who: X.chanel) from List.X where X.dBegin=datetime'" +
                    Text(Begin(k)) + "'");
  // Exactly one programme starts at Begin(k), since starts are unique in the list.
  ASSERT_EQ(r->Count(), 1);
  const auto* s = dynamic_cast<const v_d_Struct*>(r->ElementAt(0).get());
  ASSERT_NE(s, nullptr);
  // An unlabelled path takes its attribute's name, as "desc" does. A bare variable, as X is, gets
  // an empty name.
  ASSERT_EQ(s->FieldCount(), 4);
  EXPECT_EQ(s->FieldAt(1).name, "start");
  // A date-time field reads back as the same TDateTime through AsDate.
  EXPECT_EQ(s->FieldAt(1).value.AsDate(), Begin(k));
  EXPECT_EQ(s->FieldAt(2).name, "desc");
  const Oid oid = all_[k];
  EXPECT_EQ(s->FieldAt(2).value.AsString(), LoadPer(oid)->desc);
  EXPECT_EQ(s->FieldNumber("desc"), 2);
  EXPECT_EQ(s->FieldAt(3).name, "");
  // An object field holds the loaded tPer, not only its OID.
  EXPECT_NE(dynamic_cast<tPer*>(s->FieldAt(3).value.object().get()), nullptr);
  EXPECT_EQ(s->FieldAt(3).value.ObjectOid(), oid);
  EXPECT_EQ(s->FieldAt(4).name, "who");
  auto* owner = dynamic_cast<tChanel*>(s->FieldAt(4).value.object().get());
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->name, chanel_->name);

  // DISTINCT on structures compares their fields: one row per genre.
  std::shared_ptr<v_d_Collection> genres = Query(*chanel_, "select distinct (X.genre) from List.X;");
  std::set<int> seen;
  for (Oid o : chanel_->List->ElementOids()) seen.insert(LoadPer(o)->genre);
  EXPECT_EQ(size_t(genres->Count()), seen.size());
  // A one-element result naming a scalar gives value objects.
  std::shared_ptr<v_d_Collection> starts = Query(*chanel_, "select X.dBegin from List.X where X.genre = 4");
  ASSERT_GT(starts->Count(), 0);
  // The description reports the date-time kind, but each element is a d_Double holding the
  // TDateTime value.
  EXPECT_EQ(starts->element_desc().Kind(), ExpKind::kDateTime);
  auto* d = dynamic_cast<d_Double*>(starts->ElementAt(0).get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->value(), LoadPer(Where(*chanel_, [](const tPer& p) { return p.genre == 4; })[0])->dBegin);
}

// Single-element, existence and iterator entry points on a collection used as context.
TEST_F(OqlTvTest, CollectionEntryPoints) {
  d_List& list = *chanel_->List;
  const std::vector<Oid> all = all_;
  // QueryElement returns the one element selected.
  EXPECT_EQ(QueryElement(list, "select X from this.X where X.dBegin=datetime'" + Text(Begin(0)) + "'")->oid(), all[0]);
  const std::string two = "select X from THIS.X where X.dBegin<=datetime'" + Text(Begin(1)) + "'";
  // Two matches make QueryElement throw InvalidOQL, whose what() is the statement text.
  try {
    QueryElement(list, two);
    ADD_FAILURE() << "two elements accepted";
  } catch (const InvalidOQL& e) {
    EXPECT_EQ(std::string(e.what()), two);
  }
  // No match makes QueryElement throw NotMoreElements.
  EXPECT_THROW(QueryElement(list, "select X from This.X where X.genre>14"), NotMoreElements);
  EXPECT_TRUE(QueryExists(list, "select X from this.X where X.genre=14"));
  EXPECT_FALSE(QueryExists(list, "select X from this.X where X.genre=15"));
  EXPECT_TRUE(ExistsElement(list, "select X from this.X;"));
  // SelectElement returns the element matching the start of programme 1, which is programme 1.
  EXPECT_EQ(SelectElement(list, "select X from this.X where X.dBegin=datetime'" + Text(Begin(1)) + "'")->oid(), all[1]);

  std::shared_ptr<v_d_Collection> r;
  // On success, TryQuery returns true and fills r.
  EXPECT_TRUE(TryQuery(list, "select X from this.X where X.genre=1", r));
  ASSERT_TRUE(r);
  EXPECT_EQ(OidsOf(*r), Where(*chanel_, [](const tPer& p) { return p.genre == 1; }));
  // An unknown attribute makes TryQuery return false and leave r empty.
  EXPECT_FALSE(TryQuery(list, "select X from this.X where X.nothing=1", r));
  EXPECT_FALSE(r);
  EXPECT_FALSE(QueryCollection(list, "select X from List.X;", r));  // only THIS names the collection

  // The guide's way to read a result: an iterator on a copy, count, read and advance.
  std::unique_ptr<v_d_CollectionIterator> it = QueryIterator(list, "select X from this.X where X.genre=4");
  // The iterator is stable, so a count taken once holds for the whole loop.
  ASSERT_TRUE(it->IsStable());
  std::vector<Oid> read;
  // The count is read once, and Advance is called after each read.
  for (int i = 0, n = it->Count(); i < n; ++i) {
    read.push_back(it->CurrentElement()->oid());
    it->Advance();
  }
  EXPECT_TRUE(it->AtEnd());
  EXPECT_EQ(read, Where(*chanel_, [](const tPer& p) { return p.genre == 4; }));
  EXPECT_EQ(Select(list, "select X from this.X;")->Count(), Count());

  // A query result is itself a context collection.
  const std::string next_day = Text(DateOf(Begin(0)) + 1);
  // The genre-4 result is queried again as the collection that THIS names.
  std::shared_ptr<v_d_Collection> sport = Query(*chanel_, "select X from List.X where X.genre=4");
  EXPECT_EQ(OidsOf(*Query(*sport, "select Y from THIS.Y where Y.dBegin<datetime'" + next_day + "'")),
            Where(*chanel_, [&](const tPer& p) { return p.genre == 4 && p.dBegin < At(next_day); }));
}

// Keyword table and quote character after successful and failing queries.
TEST_F(OqlTvTest, KeywordsAndQuoteComeBackAfterEveryQuery) {
  // A keyword table and a quote char are set first. The loop then checks that each Query leaves
  // them as they were, whether it returns or throws.
  LoadKeywords("QDBSQL");
  SetQuoteChar('\'');
  const std::vector<std::string> before = KeywordNameStack();
  // The statements cover a plain statement, an undeclared lower-case variable, a division by zero,
  // an empty text and an unterminated string.
  for (const char* text : {"select X from List.X;", "select x from List.X;", "select X from List.X where 1/0=1",
                           "", "select X from List.X where like(X.desc, \"%"}) {
    SCOPED_TRACE(text);
    try {
      // Exceptions are swallowed here. Only the state left afterwards is checked.
      Query(*chanel_, text);
    } catch (const std::exception&) {
    }
    EXPECT_EQ(ActiveKeywordTable(), "QDBSQL");
    EXPECT_EQ(KeywordNameStack(), before);
    EXPECT_EQ(QuoteChar(), '\'');
  }
  // These calls take no fixture object, and TearDown does not reset their state. So the test puts
  // the keywords and the quote char back itself.
  RestoreKeywords();
  SetQuoteChar('\'');
}

// The error comes only from evaluating the condition. When an inner item selects nothing, as genre
// 99 does, no row reaches 1/0.
TEST_F(OqlTvTest, DivisionByZeroEndsTheQueryWithAnError) {
  // The first programme's genre / 0 ends the whole query with TqdArithmeticError.
  EXPECT_THROW(Query(*chanel_, "select X from List.X where X.genre/0=1"), TqdArithmeticError);
  // Not reached when an inner item is empty: nothing is evaluated.
  EXPECT_EQ(Query(*chanel_, "select X from List.X, (select Y from List.Y where Y.genre=99).Z where 1/0=1")->Count(), 0);
}

}  // namespace
}  // namespace zlt
