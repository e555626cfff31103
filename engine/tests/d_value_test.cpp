// The value classes, the memos and TGO against a real database file: round
// trips with and without an access word, the stored bytes, the protocol
// edges, text forms and the element-type vocabulary.
#include "engine/d_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>

#include "base/cp1251.h"
#include "base/le_bytes.h"
#include "engine/access_cipher.h"
#include "engine/d_database.h"
#include "engine/d_memo.h"
#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "engine/tests/test_util.h"
#include "engine/tgo.h"

namespace zlt {
namespace {

using namespace qdbfmt;

// Shared by the file-backed tests below: it creates and opens a fresh database under a given
// access word and reads stored payloads unprocessed.
class DatabaseFixture {
 protected:
  void OpenWith(const std::string& word) {
    file_ = dir_.File("values.qdb");
    ASSERT_TRUE(d_Database::CreateDatabaseFile(file_, 9, 1, word));
    ASSERT_TRUE(db_.OpenFile(file_, word));
    // Strings are enciphered exactly when the access word is non-empty. The stored-byte tests rely
    // on this.
    ASSERT_EQ(db_.StringsEnciphered(), !word.empty());
  }
  // The payload exactly as stored.
  std::string Raw(Oid oid, int type) {
    // The buffer is sized by ElementSize and read from offset 0 with the element's type. Under a
    // non-empty word the result is therefore the enciphered form.
    std::string out(db_.ElementSize(oid), '\0');
    EXPECT_TRUE(db_.ReadElement(oid, out.data(), out.size(), 0, type));
    return out;
  }

  test::TempDir dir_;
  std::string file_;
  d_Database db_;
};

// ---------------------------------------------------------------- every class, every word

class ValueWordTest : public DatabaseFixture, public ::testing::TestWithParam<std::string> {
 protected:
  // Each test runs once per access word: none, a plain one, and a Cyrillic one in cp1251.
  void SetUp() override { OpenWith(GetParam()); }
};

// Cycles the bytes 1 to 255 and never produces zero. For example, n = 256 gives 1, 2, …, 255 and
// then 1 again, so every non-zero byte value appears without an embedded terminator.
std::string AllNonZeroBytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char(1 + i % 255);
  return s;
}

// One row per value class: a factory, the element type it must be stored under, a first value with
// its expected Text, and a second value that Store must write over the first.
struct ValueCase {
  const char* name;
  std::function<std::unique_ptr<d_Value>(d_Database*)> make;
  int type;
  Variant first;
  std::string first_text;
  Variant second;  // replaces the first through Store
};

std::vector<ValueCase> ValueCases() {
  // Converted to cp1251, so the string bytes include values above 127.
  const std::string hello = Utf8ToCp1251("Привет, мир");
  const std::string third = Utf8ToCp1251("третья");
  const TDateTime when = EncodeDateTime(2024, 3, 5, 7, 8, 9);
  // The typed null pointer only selects T. The returned factory builds a T bound to the given
  // database.
  auto make = []<typename T>(T*) {
    return [](d_Database* db) -> std::unique_ptr<d_Value> { return std::make_unique<T>(db); };
  };
  // The second values push each class to an edge: 255 bytes of 0xFF, an impossible leap day, a
  // 100000-byte string, the integer minimums, a negative date-time, a 3000-byte memo line with
  // lone CR and LF, and 70000 zero bytes. d_DateTime shares kTypeDouble with d_Double.
  return {
      {"ChStr", make((d_ChStr*)nullptr), kTypeChStr, hello, '"' + hello + '"', std::string(255, '\xFF')},
      {"Date", make((d_Date*)nullptr), kTypeDate, "05.03.2024", "05.03.2024", "29.02.2023"},
      {"String", make((d_String*)nullptr), kTypeString, hello, '"' + hello + '"', AllNonZeroBytes(100000)},
      {"Integer", make((d_Integer*)nullptr), kTypeInteger, -123456, "-123456", int64_t{INT32_MIN}},
      {"Int64", make((d_Int64*)nullptr), kTypeInt64, (int64_t{1} << 40) + 5, "1099511627781", INT64_MIN},
      {"Double", make((d_Double*)nullptr), kTypeDouble, 2.5, "2.5", -1e300},
      {"DateTime", make((d_DateTime*)nullptr), kTypeDouble, DateTimeValue{when}, "05.03.2024 07:08:09",
       DateTimeValue{-1.25}},
      {"Boolean", make((d_Boolean*)nullptr), kTypeBoolean, true, "true", false},
      {"SMemo", make((d_SMemo*)nullptr), kTypeSMemo, TextArray{"first", "", third},
       "('first',''," + ('\'' + third + "')"), TextArray{AllNonZeroBytes(3000), "x\ry\nz"}},
      {"AMemo", make((d_AMemo*)nullptr), kTypeAMemo, std::string("\0a\0\xFF", 4), "", std::string(70000, '\0')},
  };
}

TEST_P(ValueWordTest, EveryClassRoundTrips) {
  for (const ValueCase& c : ValueCases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<d_Value> obj = c.make(&db_);
    obj->SetValue(c.first);
    obj->CreatePersistent();
    ASSERT_NE(obj->oid(), kNullOid);
    EXPECT_EQ(db_.ElementType(obj->oid()), c.type);
    EXPECT_EQ(obj->ElementType(), c.type);
    // Every value class here stores class number 0.
    EXPECT_EQ(obj->StoredClassNumber(), 0);

    // NewInstance yields an empty object of the same dynamic class and database. The round trip is
    // proven by loading through this object, because obj still holds the value in memory.
    std::unique_ptr<d_Object> fresh = obj->NewInstance();
    ASSERT_EQ(typeid(*fresh), typeid(*obj));
    EXPECT_EQ(fresh->database(), &db_);
    auto& loaded = static_cast<d_Value&>(*fresh);
    loaded.SetOid(obj->oid());
    loaded.Load();
    EXPECT_TRUE(loaded.loaded());
    EXPECT_EQ(loaded.GetValue(), c.first);
    EXPECT_EQ(loaded.Text(), c.first_text);

    // Store rewrites the existing element. Reloading the same loaded object shows the second value
    // replaced the first.
    obj->SetValue(c.second);
    obj->Store();
    loaded.Load();
    EXPECT_EQ(loaded.GetValue(), c.second);
  }
}

TEST_P(ValueWordTest, AMemoKindAndTgoRoundTrip) {
  d_AMemo memo(&db_);
  memo.CreatePersistent();  // a new memo: no data, kind 0
  d_AMemo loaded(&db_);
  loaded.SetOid(memo.oid());
  // The kind is set to 9 before Load, so reading 0 afterwards proves Load overwrote it from the
  // element.
  loaded.set_kind(9);
  loaded.Load();
  EXPECT_EQ(loaded.data(), "");
  EXPECT_EQ(loaded.kind(), 0);
  // The AMemo element is its data followed by one kind byte (see the stored bytes below), so an
  // empty memo takes one byte.
  EXPECT_EQ(db_.ElementSize(memo.oid()), 1u);

  memo.set_data("abc");
  memo.set_kind(200);
  memo.Store();
  loaded.Load();
  EXPECT_EQ(loaded.data(), "abc");
  EXPECT_EQ(loaded.kind(), 200);

  // The TGO holds a name oid and an object oid and is stored as a kTypeRootEntry element.
  TGO tgo(&db_);
  tgo.set_name_oid(memo.oid());
  tgo.set_object_oid(0x12345678);
  tgo.CreatePersistent();
  EXPECT_EQ(db_.ElementType(tgo.oid()), kTypeRootEntry);
  TGO back(&db_);
  back.SetOid(tgo.oid());
  back.Load();
  EXPECT_EQ(back.name_oid(), memo.oid());
  EXPECT_EQ(back.object_oid(), 0x12345678u);
  EXPECT_TRUE(back.CompareWithValue(tgo));
}

TEST_P(ValueWordTest, EmptyStringIsOneZeroByte) {
  d_String s(&db_);
  s.CreatePersistent();
  // An empty string is stored as its terminator alone. That zero byte stays zero even under an
  // access word.
  EXPECT_EQ(Raw(s.oid(), kTypeString), std::string(1, '\0'));
  d_String back(&db_);
  // The stale value shows that Load replaces the in-memory value even when the stored one is
  // empty.
  back.set_value("stale");
  back.SetOid(s.oid());
  back.Load();
  EXPECT_EQ(back.value(), "");
}

TEST_P(ValueWordTest, CreateMakesANewElementEachTime) {
  d_ChStr s(&db_);
  s.set_value("one");
  s.CreatePersistent();
  Oid first = s.oid();
  s.set_value("two");
  s.CreatePersistent();
  // CreatePersistent allocates a fresh element and moves the object to it. The element at the old
  // oid keeps the earlier value.
  ASSERT_NE(s.oid(), first);
  d_ChStr a(&db_), b(&db_);
  a.SetOid(first);
  a.Load();
  b.SetOid(s.oid());
  b.Load();
  EXPECT_EQ(a.value(), "one");
  EXPECT_EQ(b.value(), "two");
}

TEST_P(ValueWordTest, NullOidLoadAndStoreDoNothing) {
  // Saving first means IsModified at the end shows that the null-oid calls touched nothing.
  db_.Save();
  for (const ValueCase& c : ValueCases()) {
    if (c.type == kTypeAMemo) continue;  // refuses instead; see AMemoWithoutOidIsError76
    SCOPED_TRACE(c.name);
    std::unique_ptr<d_Value> obj = c.make(&db_);
    obj->SetValue(c.first);
    obj->Store();
    // With no oid, Store and Load neither write nor read. The value stays in memory and the object
    // is not marked loaded.
    obj->Load();
    EXPECT_EQ(obj->oid(), kNullOid);
    EXPECT_EQ(obj->GetValue(), c.first);
    EXPECT_FALSE(obj->loaded());
  }
  EXPECT_FALSE(db_.IsModified());
}

TEST_P(ValueWordTest, DeleteAndClearResetTheValue) {
  for (const ValueCase& c : ValueCases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<d_Value> obj = c.make(&db_);
    // A fresh object's value is the default that DeletePersistent and Clear return to.
    const Variant reset = obj->GetValue();
    obj->SetValue(c.first);
    obj->CreatePersistent();
    Oid oid = obj->oid();
    // DeletePersistent removes the element, nulls the oid and resets the value. Loading the old
    // oid through another instance then throws.
    obj->DeletePersistent();
    EXPECT_EQ(obj->oid(), kNullOid);
    EXPECT_EQ(obj->GetValue(), reset);
    std::unique_ptr<d_Object> gone = obj->NewInstance();
    gone->SetOid(oid);
    EXPECT_THROW(gone->Load(), qdb_Error);

    obj->SetValue(c.first);
    obj->CreatePersistent();
    // Clear leaves the object in the same state: null oid and default value.
    obj->Clear();
    EXPECT_EQ(obj->oid(), kNullOid);
    EXPECT_EQ(obj->GetValue(), reset);
  }
}

// Each suffix is the word's byte length, giving word0, word3 and word10; the cp1251 word takes one
// byte per character.
INSTANTIATE_TEST_SUITE_P(Words, ValueWordTest,
                         ::testing::Values(std::string(), std::string("abc"), Utf8ToCp1251("Ключ-слово")),
                         [](const auto& info) { return "word" + std::to_string(info.param.size()); });

// ---------------------------------------------------------------- stored bytes under the word "abc"

class StoredBytesTest : public DatabaseFixture, public ::testing::Test {
 protected:
  void SetUp() override { OpenWith("abc"); }
  // K(i) of the word "abc": k = {3, 'a', 'b', 'c'}, K(i) = k[i mod 3].
  static uint8_t K(size_t i) { return "\3abc"[i % 3]; }
};

// ChStr and Date are stored as a plain length byte followed by the characters, with no terminator.
TEST_F(StoredBytesTest, ShortStringsKeepTheLengthByte) {
  d_ChStr s(&db_);
  s.set_value("WXYZ");
  s.CreatePersistent();
  d_Date d(&db_);
  d.set_value("12.03.2024");
  d.CreatePersistent();
  for (auto [oid, type, plain] : {std::tuple{s.oid(), int(kTypeChStr), std::string("WXYZ")},
                                  std::tuple{d.oid(), int(kTypeDate), std::string("12.03.2024")}}) {
    std::string raw = Raw(oid, type);
    ASSERT_EQ(raw.size(), plain.size() + 1);
    EXPECT_EQ(uint8_t(raw[0]), plain.size());
    // The third character is combined with the length byte 3, the fourth
    // with the first letter again.
    EXPECT_EQ(uint8_t(raw[3]), uint8_t(255 - 3 - uint8_t(plain[2])));
    EXPECT_EQ(uint8_t(raw[4]), uint8_t(255 - 'a' - uint8_t(plain[3])));
    // Position i, counted from the length byte at 0, stores 255 − K(i) − c modulo 256. For
    // example, 'X' (88) at position 2 with K(2) = 'b' (98) becomes 255 − 98 − 88 = 69.
    for (size_t i = 1; i <= plain.size(); ++i)
      EXPECT_EQ(uint8_t(raw[i]), uint8_t(255 - K(i) - uint8_t(plain[i - 1]))) << i;
  }
}

TEST_F(StoredBytesTest, ChStrHoldsAtMost255Characters) {
  for (size_t n : {255u, 256u, 1000u}) {
    d_ChStr s(&db_);
    std::string text = AllNonZeroBytes(n);
    s.set_value(text);
    // set_value keeps at most 255 bytes, the most a length byte can count. Every case is therefore
    // stored in 256 bytes.
    EXPECT_EQ(s.value(), text.substr(0, 255));
    s.CreatePersistent();
    EXPECT_EQ(db_.ElementSize(s.oid()), 256u);
    d_ChStr back(&db_);
    back.SetOid(s.oid());
    back.Load();
    EXPECT_EQ(back.value(), text.substr(0, 255));
  }
  d_ChStr v(&db_);
  // SetValue through a Variant truncates the same way.
  v.SetValue(std::string(300, 'x'));
  EXPECT_EQ(v.value().size(), 255u);
}

TEST_F(StoredBytesTest, LongTextNeverHoldsAZeroBeforeTheEnd) {
  // Every byte value at every key position, including those whose sum with
  // the key is 255 and so would become zero under the short-string cipher.
  d_String s(&db_);
  std::string text = AllNonZeroBytes(255 * 3 + 7);
  s.set_value(text);
  s.CreatePersistent();
  std::string raw = Raw(s.oid(), kTypeString);
  // Long strings carry no length byte: the characters are followed by one zero terminator.
  ASSERT_EQ(raw.size(), text.size() + 1);
  // The first zero is the terminator, so no enciphered character turned into zero.
  EXPECT_EQ(raw.find('\0'), text.size());
  EXPECT_NE(raw.substr(0, text.size()), text);
  for (size_t i = 1; i <= text.size(); ++i) {
    uint8_t c = uint8_t(text[i - 1]);
    // Where c + K(i) is 255, the short-string formula would give zero, so such bytes stay
    // unchanged. For example, at i = 252 the key is 3 and c is 252, so 252 is stored as is; every
    // other byte uses 255 − K(i) − c.
    uint8_t want = uint8_t(c + K(i)) == 255 ? c : uint8_t(255 - K(i) - c);
    ASSERT_EQ(uint8_t(raw[i - 1]), want) << i;
  }
}

TEST_F(StoredBytesTest, MemosAreEncipheredWhole) {
  d_SMemo sm(&db_);
  sm.set_lines({"ab", "c"});
  sm.CreatePersistent();
  d_AMemo am(&db_);
  am.set_data(std::string("\0\1", 2));
  am.set_kind(7);
  am.CreatePersistent();
  // The plain forms are the SMemo lines joined with CR LF and ended by a zero, and the AMemo data
  // followed by its kind byte. Each is enciphered from position 1 with no length byte and no zero
  // exception, terminator included.
  for (auto [oid, type, plain] : {std::tuple{sm.oid(), int(kTypeSMemo), std::string("ab\r\nc\0", 6)},
                                  std::tuple{am.oid(), int(kTypeAMemo), std::string("\0\1\7", 3)}}) {
    std::string raw = Raw(oid, type);
    ASSERT_EQ(raw.size(), plain.size());
    for (size_t i = 1; i <= plain.size(); ++i)
      EXPECT_EQ(uint8_t(raw[i - 1]), uint8_t(255 - K(i) - uint8_t(plain[i - 1]))) << i;
  }
}

TEST_F(StoredBytesTest, NumbersAndTgoAreNeverEnciphered) {
  d_Integer i(&db_);
  i.set_value(-2);
  i.CreatePersistent();
  EXPECT_EQ(Raw(i.oid(), kTypeInteger), std::string("\xFE\xFF\xFF\xFF"));
  d_Int64 l(&db_);
  l.set_value(0x0102030405060708);
  l.CreatePersistent();
  // Numbers are stored little-endian as given, so 0x0102030405060708 comes out low byte first. The
  // word is never applied.
  EXPECT_EQ(Raw(l.oid(), kTypeInt64), std::string("\x08\x07\x06\x05\x04\x03\x02\x01"));
  d_Double d(&db_);
  d.set_value(1.0);  // 0x3FF0000000000000
  d.CreatePersistent();
  EXPECT_EQ(Raw(d.oid(), kTypeDouble), std::string("\0\0\0\0\0\0\xF0\x3F", 8));
  d_Boolean b(&db_);
  b.set_value(true);
  b.CreatePersistent();
  EXPECT_EQ(Raw(b.oid(), kTypeBoolean), std::string("\1"));
  TGO t(&db_);
  t.set_name_oid(0x04030201);
  t.set_object_oid(0x08070605);
  t.CreatePersistent();
  // TGO stores the name oid and then the object oid, each as four little-endian bytes.
  EXPECT_EQ(Raw(t.oid(), kTypeRootEntry), std::string("\1\2\3\4\5\6\7\x08"));
}

// ---------------------------------------------------------------- refusals

TEST_F(StoredBytesTest, ZeroInAMemoLineIsRefused) {
  d_SMemo m(&db_);
  m.set_lines({"fine"});
  m.CreatePersistent();
  // A line holding a zero byte makes both Store and CreatePersistent throw. The lines stored
  // earlier remain.
  m.set_lines({"ok", std::string("bad\0line", 8)});
  const std::function<void()> ops[] = {[&] { m.Store(); }, [&] { m.CreatePersistent(); }};
  for (const auto& op : ops) {
    try {
      op();
      ADD_FAILURE() << "no error";
    } catch (const qdb_Error& e) {
      EXPECT_STREQ(e.what(), "#0 detected");
    }
  }
  d_SMemo back(&db_);
  back.SetOid(m.oid());
  back.Load();
  EXPECT_EQ(back.lines(), TextArray{"fine"});
}

TEST_F(StoredBytesTest, AMemoWithoutOidIsError76) {
  d_AMemo m(&db_);
  m.set_data("x");
  // Unlike the other values, an AMemo with no oid refuses Load and Store with error 76. The error
  // is also recorded as the database's LastError, and the data in memory stays.
  for (auto op : {&d_AMemo::Load, &d_AMemo::Store}) {
    try {
      (m.*op)();
      ADD_FAILURE() << "no error";
    } catch (const qdb_Error& e) {
      EXPECT_STREQ(e.what(), "Error number: 76");
    }
    EXPECT_EQ(db_.LastError(), 76);
  }
  EXPECT_EQ(m.data(), "x");
}

// ---------------------------------------------------------------- values in memory

TEST(ValueTextTest, DateShowsQuestionMarkUnlessValid) {
  // Text shows the date only when it is a real calendar date with a four-digit year; day and month
  // may have one digit. Anything else, including 29.02 outside a leap year, shows "?".
  struct {
    std::string text, shown;
  } cases[] = {
      {"05.03.2024", "05.03.2024"}, {"5.3.2024", "5.3.2024"}, {"29.02.2024", "29.02.2024"},
      {"29.02.2023", "?"},          {"32.01.2024", "?"},      {"", "?"},
      {"abc", "?"},                 {"05.03.24", "?"},
  };
  for (const auto& c : cases) {
    d_Date d;
    d.set_value(c.text);
    EXPECT_EQ(d.Text(), c.shown) << c.text;
  }
  d_Date d;
  // From a date-time only the date part is kept, as DD.MM.YYYY. set_value likewise drops a time
  // after the date.
  d.SetValue(DateTimeValue{EncodeDateTime(2001, 2, 3, 4, 5, 6)});
  EXPECT_EQ(d.value(), "03.02.2001");
  d.set_value("05.03.2024 10:00");
  EXPECT_EQ(d.value(), "05.03.2024");
}

TEST(ValueTextTest, TextForms) {
  d_SMemo m;
  // An empty SMemo shows as "()". SetValue splits only at CR LF, so the lone LF stays inside the
  // second line.
  EXPECT_EQ(m.Text(), "()");
  m.SetValue("a\r\nb c\nd");
  EXPECT_EQ(m.Text(), "('a','b c\nd')");
  d_String s;
  s.set_value("x y");
  EXPECT_EQ(s.Text(), "\"x y\"");
  d_Double d;
  // 0.1 + 0.2 prints as 0.3, so the text is rounded rather than exact. Whole values print without
  // a fraction, and large ones use an exponent.
  for (auto [v, text] : {std::pair{0.1 + 0.2, "0.3"}, {-3.0, "-3"}, {1e20, "1e+20"}}) {
    d.set_value(v);
    EXPECT_EQ(d.Text(), text);
  }
  d_DateTime dt;
  dt.set_value(EncodeDateTime(1999, 12, 31, 23, 59, 58));
  EXPECT_EQ(dt.Text(), "31.12.1999 23:59:58");
  d_Boolean b;
  EXPECT_EQ(b.Text(), "false");
}

// Each class accepts only the Variant kinds shown. A double is taken as an integer only when it
// has no fraction, and text becomes SMemo lines split at CR LF.
TEST(ValueSetTest, KindsEachClassTakes) {
  struct {
    const char* name;
    std::function<std::unique_ptr<d_Value>()> make;
    Variant given;
    Variant expected;  // unassigned: refused with std::invalid_argument
  } cases[] = {
      {"int from whole number", [] { return std::make_unique<d_Integer>(); }, 7.0, 7},
      {"int from fraction", [] { return std::make_unique<d_Integer>(); }, 7.5, {}},
      {"int from text", [] { return std::make_unique<d_Integer>(); }, "7", {}},
      {"int64 from number", [] { return std::make_unique<d_Int64>(); }, -4.0, -4},
      {"double from integer", [] { return std::make_unique<d_Double>(); }, 3, 3.0},
      {"double from date-time", [] { return std::make_unique<d_Double>(); }, DateTimeValue{2.5}, 2.5},
      {"date-time from number", [] { return std::make_unique<d_DateTime>(); }, 2.5, DateTimeValue{2.5}},
      {"double from boolean", [] { return std::make_unique<d_Double>(); }, true, {}},
      {"boolean from integer", [] { return std::make_unique<d_Boolean>(); }, 1, {}},
      {"chstr from integer", [] { return std::make_unique<d_ChStr>(); }, 1, {}},
      {"smemo from text", [] { return std::make_unique<d_SMemo>(); }, "a\r\nb", TextArray{"a", "b"}},
      {"amemo from lines", [] { return std::make_unique<d_AMemo>(); }, TextArray{"a"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<d_Value> v = c.make();
    if (c.expected.IsUnassigned()) {
      EXPECT_THROW(v->SetValue(c.given), std::invalid_argument);
    } else {
      v->SetValue(c.given);
      EXPECT_EQ(v->GetValue(), c.expected);
    }
  }
  d_Integer i;
  // A whole number beyond the int32 range raises out_of_range rather than invalid_argument.
  EXPECT_THROW(i.SetValue(int64_t{INT32_MAX} + 1), std::out_of_range);
  i.set_value(5);
  // An unassigned Variant resets the integer to 0 instead of throwing.
  i.SetValue(Variant());
  EXPECT_EQ(i.value(), 0);
}

// CompareWithValue compares by value across classes: text against text, and an integer against a
// double by number. A TGO never equals a string.
TEST(ValueCompareTest, ValuesAcrossClassesAndCopies) {
  d_ChStr c;
  c.set_value("same");
  d_String s;
  s.set_value("same");
  d_String other;
  other.set_value("different");
  EXPECT_TRUE(c.CompareWithValue(s));
  EXPECT_FALSE(c.CompareWithValue(other));
  d_Integer i;
  i.set_value(3);
  d_Double d;
  d.set_value(3.0);
  EXPECT_TRUE(i.CompareWithValue(d));
  d.set_value(3.5);
  EXPECT_FALSE(i.CompareWithValue(d));
  TGO t;
  EXPECT_FALSE(c.CompareWithValue(t));

  // Clone: same class, same value, transient.
  c.SetOid(MakeOid(1, 5));
  std::unique_ptr<d_Object> copy = c.Clone();
  ASSERT_EQ(typeid(*copy), typeid(d_ChStr));
  EXPECT_EQ(static_cast<d_ChStr&>(*copy).value(), "same");
  EXPECT_EQ(copy->oid(), kNullOid);

  // AssignTo leaves objects of another class alone.
  c.AssignTo(other);
  EXPECT_EQ(other.value(), "different");
  d_DateTime dt;
  dt.set_value(1.5);
  d_Double plain;
  // A d_DateTime does pass its value to a d_Double.
  dt.AssignTo(plain);
  EXPECT_EQ(plain.value(), 1.5);
}

// ---------------------------------------------------------------- vocabulary

TEST(ElementTypeVocabularyTest, NamesOfTypes) {
  // Unassigned numbers and those out of range give "?", while 0 gives an empty name.
  const std::pair<int, const char*> table[] = {
      {0, ""},           {1, "free element"}, {2, "deleted object"}, {3, "d_ChStr"},
      {4, "?"},          {5, "d_Date"},       {6, "d_SMemo"},        {7, "d_List"},
      {8, "?"},          {9, "user_d_Object"}, {14, "?"},            {15, "d_AMemo"},
      {18, "d_Expression"}, {21, "d_String"}, {22, "d_BLOB"},         {23, "d_View"},
      {24, "d_Integer"}, {25, "d_Double"},    {26, "d_Boolean"},     {27, "d_Struct"},
      {28, "d_Array"},   {29, "d_Collection"}, {30, "?"},            {31, "?"},
      {-1, "?"},         {256 + 3, "?"},
  };
  for (auto [type, name] : table) EXPECT_EQ(ElementTypeName(type), name) << type;
}

TEST(ElementTypeVocabularyTest, TypesOfKeywords) {
  // Matching ignores case and accepts a "D_" or "DB_" prefix; the words on the last two rows give
  // 31. "D_SET" maps to the d_Collection type. A trailing space is not trimmed.
  const std::pair<const char*, int> table[] = {
      {"", 0},
      {"d_ChStr", 3},        {"CHSTR", 3},          {"db_chstr", 3},      {"D_DATE", 5},
      {"date", 5},           {"D_SMEMO", 6},        {"SMemo", 6},         {"D_LIST", 7},
      {"LIST", 7},           {"D_AMEMO", 15},       {"AMEMO", 15},        {"D_STRING", 21},
      {"String", 21},        {"D_INTEGER", 24},     {"DB_Integer", 24},   {"D_DOUBLE", 25},
      {"D_BOOLEAN", 26},     {"D_STRUCT", 27},      {"D_ARRAY", 28},      {"D_SET", 29},
      {"D_EXPRESSION", 18},  {"Expression", 18},    {"USER_D_OBJECT", 9}, {"D_BLOB", 22},
      {"D_VIEW", 23},
      // Only the basic types go without the prefix; no other spelling counts.
      {"INTEGER", 31},       {"DOUBLE", 31},        {"BLOB", 31},         {"D_CHSTR ", 31},
      {"DB_", 31},           {"DBB_CHSTR", 31},     {"D_INT64", 31},      {"DB_USER_D_OBJECT", 31},
  };
  for (auto [word, type] : table) EXPECT_EQ(ElementTypeOfKeyword(word), type) << word;
}

}  // namespace
}  // namespace zlt
