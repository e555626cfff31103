#include "tvdata/programme_query.h"

namespace zlt {

namespace {

// A date-time literal: the text between single quotes, each quote inside
// doubled.
std::string Stamp(TDateTime t) {
  std::string out = "'";
  for (char c : FormatDateTime("dd.mm.yyyy hh:nn:00", t)) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out + "'";
}

}  // namespace

std::string ProgrammeWindowQuery(TDateTime from, TDateTime to) {
  return "select X from List.X where (X.dEnd>datetime" + Stamp(from) + ")and(X.dBegin<=datetime" + Stamp(to) + ")";
}

}  // namespace zlt
