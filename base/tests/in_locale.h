#pragma once
// Runs a test in each of kTestLocales, to show that what it checks does not
// follow the process's C locale. SetUp switches LC_ALL to the test's
// parameter, or skips the test when that locale is not installed
// (scripts/install-deps.sh generates ru_RU.UTF-8; generating it needs
// root); TearDown goes back to "C", where every test program starts.

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <string>

namespace zlt::test {

inline constexpr const char* kTestLocales[] = {"C", "ru_RU.UTF-8"};

class InLocale : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!std::setlocale(LC_ALL, GetParam()))
      GTEST_SKIP() << "the locale " << GetParam() << " is not installed (scripts/install-deps.sh makes it)";
    // Under ru_RU printf writes a decimal comma: without it the locale
    // would test nothing.
    if (std::string(GetParam()) != "C") {
      char text[16];
      std::snprintf(text, sizeof text, "%.1f", 0.5);
      ASSERT_STREQ(text, "0,5") << GetParam() << " has no decimal comma";
    }
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// "C" -> "C", "ru_RU.UTF-8" -> "ru_RU_UTF_8": a name gtest takes.
inline std::string LocaleName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

}  // namespace zlt::test
