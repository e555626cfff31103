/*
 * Checks how pages split into print passes. Single-sided printing is one pass over every page.
 * Double-sided printing is odd pages, then a question, then even pages, and refusing the question
 * stops before the even pass.
 */
#include "channels/print_passes.h"

#include <gtest/gtest.h>

#include <string>

namespace zlt {
namespace {

TEST(PrintPassesTest, DoubleSidedFivePagesPrintOddAskThenEven) {
  std::string log;
  const bool done = RunPrintPasses(
      5, true,
      [&](const std::vector<int>& pages) {
        for (int p : pages) log += std::to_string(p) + " ";
        return true;
      },
      [&] {
        log += "ask ";
        return true;
      });
  EXPECT_TRUE(done);
  EXPECT_EQ(log, "1 3 5 ask 2 4 ");
}

TEST(PrintPassesTest, PassesByCountAndMode) {
  using P = std::vector<std::vector<int>>;
  EXPECT_EQ(PrintPasses(3, false), (P{{1, 2, 3}}));
  EXPECT_EQ(PrintPasses(1, true), (P{{1}}));  // no even page: no second pass, no question
  EXPECT_EQ(PrintPasses(4, true), (P{{1, 3}, {2, 4}}));
  // Zero pages give no pass at all.
  EXPECT_EQ(PrintPasses(0, true), P{});
}

TEST(PrintPassesTest, CancelAtTheQuestionPrintsNoEvenPages) {
  std::vector<int> printed;
  const bool done = RunPrintPasses(
      4, true,
      [&](const std::vector<int>& pages) {
        printed.insert(printed.end(), pages.begin(), pages.end());
        return true;
      },
      [] { return false; });
  EXPECT_FALSE(done);
  EXPECT_EQ(printed, (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace zlt
