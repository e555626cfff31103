// FormatReal: printf's "%.15g" and "%.15G" of the C locale, in any locale.
#include "base/format_real.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "base/tests/in_locale.h"

namespace zlt {
namespace {

// What printf writes in the "C" locale, whatever the process's locale is.
std::string PrintfInC(const char* format, double value) {
  // Switches only this thread to a fresh C locale, so snprintf writes a decimal point whatever
  // LC_ALL the InLocale fixture set.
  const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  const locale_t before = uselocale(c);
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  // The previous locale goes back in before the C one is freed, since a locale must not be freed
  // while still in use.
  uselocale(before);
  freelocale(c);
  return text;
}

// Values at each edge of %g: signed zeros, the 15- and 16-digit boundary where %.15g switches to
// exponent form, small values either side of 1e-4, subnormals, the largest double, and infinities
// and NaNs of both signs.
const double kValues[] = {
    0.0, -0.0, 1.0, -1.0, 7.0, 42.0, 2147483647.0, -2147483648.0, 123456789012345.0,
    1e15, 1e15 + 2, 999999999999999.0, 9999999999999999.0, 1e16, 1e20, 1e100, 1.7976931348623157e308,
    0.5, 0.1, 0.25, 3.5, -3.5, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, -2.0 / 3, 3.141592653589793, 2.718281828459045,
    0.0001, 0.00012345, 1e-5, 1.5e-5, 0.000099999999999999, 1e-10, -1e-10, 1e-300,
    2.2250738585072014e-308, 4.9406564584124654e-324, 1.23456789e-320,
    46370.75, 46370.999999999, 12.5e6, 100.0, 1000000.0,
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
};

using FormatRealTest = test::InLocale;

// FormatReal(v, digits, upper) must match %.{digits}g byte for byte, with upper selecting %G; the
// failure message shows the value at 17 digits, enough to tell apart doubles that look alike at
// 15.
TEST_P(FormatRealTest, IsPrintfInTheCLocale) {
  for (double v : kValues) {
    EXPECT_EQ(FormatReal(v, 15, true), PrintfInC("%.15G", v)) << PrintfInC("%.17g", v);
    EXPECT_EQ(FormatReal(v, 15), PrintfInC("%.15g", v)) << PrintfInC("%.17g", v);
    EXPECT_EQ(FormatReal(v, 6), PrintfInC("%.6g", v)) << PrintfInC("%.17g", v);
    EXPECT_EQ(FormatReal(v, 1), PrintfInC("%.1g", v)) << PrintfInC("%.17g", v);
    EXPECT_EQ(FormatReal(v, 17), PrintfInC("%.17g", v)) << PrintfInC("%.17g", v);
  }
}

// Fixed texts catch a change that moves both sides together: the exponent keeps at least two
// digits, as in 1e-05, and a NaN keeps its sign.
TEST_P(FormatRealTest, KnownTexts) {
  struct Case {
    double value;
    const char* g;
    const char* upper_g;
  } cases[] = {
      {3.5, "3.5", "3.5"},
      {0.1 + 0.2, "0.3", "0.3"},
      {1e15, "1e+15", "1E+15"},
      {999999999999999.0, "999999999999999", "999999999999999"},
      {1e-5, "1e-05", "1E-05"},
      {0.0001, "0.0001", "0.0001"},
      {-1.0 / 3, "-0.333333333333333", "-0.333333333333333"},
      {4.9406564584124654e-324, "4.94065645841247e-324", "4.94065645841247E-324"},
      {std::numeric_limits<double>::infinity(), "inf", "INF"},
      {-std::numeric_limits<double>::quiet_NaN(), "-nan", "-NAN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatReal(c.value, 15), c.g);
    EXPECT_EQ(FormatReal(c.value, 15, true), c.upper_g);
  }
}

// Runs both tests once per locale in kTestLocales.
INSTANTIATE_TEST_SUITE_P(Locales, FormatRealTest, ::testing::ValuesIn(test::kTestLocales), test::LocaleName);

}  // namespace
}  // namespace zlt
