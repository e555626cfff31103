#include "channels/print_rows.h"

#include <gtest/gtest.h>

#include <string>

namespace zlt {
namespace {

// Rows written as letters: D a day separator, C a channel separator, P a
// programme row; the copy keeps what heads something.
TEST(PrintRowsTest, SeparatorsThatHeadNothingAreDropped) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"DCPCP", "DCPCP"},
      {"DCCP", "DCP"},        // a channel with no programmes that day: no heading
      {"DCDCP", "DCP"},       // a day with only an empty channel: no heading either
      {"DCPDC", "DCP"},
      {"CPCDCP", "CPDCP"},
      {"", ""},
  };
  for (const Case& c : cases) {
    TextPool texts;
    ProgrammeRows in(texts);
    int day = 0;
    for (const char* k = c.in; *k; ++k) {
      ProgrammeRow r;
      if (*k == 'D') r = ProgrammeRow::DaySeparator(46000 + day++);
      if (*k == 'P') {
        r.start = 46000.5;
        r.end = 46000.6;
        r.text = texts.Add("p");
      }
      in.Append(r);
    }
    TextPool out_texts;
    ProgrammeRows out(out_texts);
    CopyPrintRows(in, out);
    std::string got;
    for (int i = 0; i < out.Count(); ++i) {
      const ProgrammeRow r = out.At(i);
      got += r.IsDaySeparator() ? 'D' : r.IsChannelSeparator() ? 'C' : 'P';
      if (!r.IsSeparator()) {
        EXPECT_EQ(out.Text(r), "p");
      }
    }
    EXPECT_EQ(got, c.out) << c.in;
  }
}

TEST(PrintRowsTest, ZoneLabelIsTheBracketedOffset) {
  EXPECT_EQ(PrintZoneLabel(6), "GMT +03:00");
  EXPECT_EQ(PrintZoneLabel(-7), "GMT -03:30");
}

}  // namespace
}  // namespace zlt
