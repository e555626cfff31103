// TqdValue: kinds, text forms and the conversion from engine attribute values.
#include "query/qd_value.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "engine/d_list.h"
#include "engine/d_object.h"

namespace zlt {
namespace {

// The texts are the same in the "C" locale and in ru_RU, where printf
// writes a decimal comma; ru_RU is skipped when it is not installed
// (scripts/install-deps.sh makes it).
class TqdValueInLocale : public ::testing::TestWithParam<const char*> {
 protected:
  // A locale that setlocale cannot set makes the test skip rather than fail.
  void SetUp() override {
    if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << "the locale " << GetParam() << " is not installed";
    char text[16];
    // Checks that the locale really writes a decimal comma, so the ru_RU run tests the case it is
    // meant for; the C run checks nothing here.
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    if (std::string(GetParam()) != "C") {
      ASSERT_STREQ(text, "0,5") << GetParam() << " has no decimal comma";
    }
  }
  // Puts the C locale back so that later tests format numbers with a point.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};
// Test names allow only letters, digits and underscores, so "ru_RU.UTF-8" is shown as ru_RU.
INSTANTIATE_TEST_SUITE_P(Locales, TqdValueInLocale, ::testing::Values("C", "ru_RU.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "C" ? "C" : "ru_RU";
                         });

// Worked texts: 0.1 + 0.2 is stored as slightly more than 0.3 yet prints as 0.3, and an exponent
// has at least two digits, as in -2.5E-07. The kinds without a text form (empty, enumeration and
// object reference) print "?".
TEST_P(TqdValueInLocale, KindsAndTexts) {
  struct {
    TqdValue value;
    ExpKind kind;
    const char* text;
  } cases[] = {
      {TqdValue(), ExpKind::kEmpty, "?"},
      {TqdValue::Integer(-42), ExpKind::kInteger, "-42"},
      {TqdValue::Integer(5000000000), ExpKind::kInteger, "5000000000"},
      {TqdValue::Real(3.5), ExpKind::kReal, "3.5"},
      {TqdValue::Real(2147483647.0), ExpKind::kReal, "2147483647"},
      {TqdValue::Real(0.1), ExpKind::kReal, "0.1"},
      {TqdValue::Real(1e20), ExpKind::kReal, "1E+20"},
      {TqdValue::Real(-2.5e-7), ExpKind::kReal, "-2.5E-07"},
      {TqdValue::Real(0.1 + 0.2), ExpKind::kReal, "0.3"},
      {TqdValue::Real(1e15), ExpKind::kReal, "1E+15"},
      {TqdValue::Real(-std::numeric_limits<double>::infinity()), ExpKind::kReal, "-INF"},
      {TqdValue::Boolean(true), ExpKind::kBoolean, "true"},
      {TqdValue::Boolean(false), ExpKind::kBoolean, "false"},
      {TqdValue::String("abc"), ExpKind::kString, "abc"},
      {TqdValue::Date(EncodeDateTime(2026, 12, 14, 17, 0, 0)), ExpKind::kDate, "14.12.2026"},
      {TqdValue::Enumeration(3), ExpKind::kEnumeration, "?"},
      {TqdValue::Reference(7), ExpKind::kObject, "?"},
  };
  for (const auto& c : cases) {
    // The text is streamed so that a wrong kind names its case.
    EXPECT_EQ(c.value.Kind(), c.kind) << c.text;
    EXPECT_EQ(c.value.ToText(), c.text);
  }
}

TEST(TqdValue, FromEngineVariant) {
  EXPECT_TRUE(TqdValue(Variant()).IsEmpty());
  EXPECT_EQ(TqdValue(Variant(7)).AsInteger(), 7);
  EXPECT_EQ(TqdValue(Variant(2.5)).AsReal(), 2.5);
  EXPECT_EQ(TqdValue(Variant(true)).AsBoolean(), true);
  EXPECT_EQ(TqdValue(Variant("text")).AsString(), "text");
  // A DateTimeValue becomes kDate and keeps its day number, fraction included.
  TqdValue d(Variant(DateTimeValue{46000.75}));
  EXPECT_EQ(d.Kind(), ExpKind::kDate);
  EXPECT_EQ(d.AsDate(), 46000.75);
  TqdValue memo(Variant(TextArray{"one", "two"}));
  // In the string form each line of a text array ends with \r\n.
  EXPECT_EQ(memo.AsString(), "one\r\ntwo\r\n");
}

TEST(TqdValue, CarriedObjects) {
  auto list = std::make_shared<d_List>();
  TqdValue v = TqdValue::Object(list);
  EXPECT_EQ(v.Kind(), ExpKind::kCollection);
  EXPECT_EQ(v.object(), list);
  // ObjectOid reads the carried object's OID when asked, so it is kNullOid before SetOid and
  // follows the new OID after it.
  EXPECT_EQ(v.ObjectOid(), kNullOid);
  list->SetOid(MakeOid(3, 1));
  EXPECT_EQ(v.ObjectOid(), MakeOid(3, 1));

  TqdValue o = TqdValue::Object(std::make_shared<d_Object>());
  // A d_List is carried as kCollection and a plain d_Object as kObject; Reference holds the OID
  // itself.
  EXPECT_EQ(o.Kind(), ExpKind::kObject);
  EXPECT_EQ(TqdValue::Reference(9).ObjectOid(), 9u);
}

}  // namespace
}  // namespace zlt
