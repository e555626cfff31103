/*
 * Checks that FormatText puts each argument in place of the next %s, drops any %s left over once
 * the arguments run out, turns %% into %, and copies other % text and high bytes unchanged.
 */
#include "base/format_text.h"

#include <gtest/gtest.h>

namespace zlt {
namespace {

TEST(FormatText, SubstitutesInOrder) {
  EXPECT_EQ(FormatText("a %s b \"%s\"?", {"x", "y z"}), "a x b \"y z\"?");
  EXPECT_EQ(FormatText("%s%s", {"1"}), "1");        // arguments ran out
  EXPECT_EQ(FormatText("100%% %d %", {"unused"}), "100% %d %");
  EXPECT_EQ(FormatText("\xc2\xf1\xfe %s", {"\xed\xe5\xe4\xe5\xeb\xfe"}), "\xc2\xf1\xfe \xed\xe5\xe4\xe5\xeb\xfe");
}

}  // namespace
}  // namespace zlt
