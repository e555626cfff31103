#pragma once
// Sorting a stored list by attribute values.
//
// SortList(list, names) checks, before touching anything (each failure a
// std::runtime_error with exactly this text):
//   untyped list                      "Sort: list not typified"
//   class-typed list, unknown name    "Sort: attribute \"<name>\" does not exist"
//   ... attribute not scalar          "Sort: attribute \"<name>\" does not have scalar value"
//   type-only list, type not 21       "Sort: objects into the list don't have scalar value"
//   d_String list given names         "Sort: objects into the list don't have attributes"
// Then, inside one transaction level of the list's database: reads every
// element's sort keys (a class-typed list: the named attributes from the
// element's record, read through the list's class; a d_String list: the
// text itself), sorts with an unstable sort (equal keys may change their
// order), and unless the list is already in that order clears it and
// appends the elements again in sorted order; then commits the level. Any failure aborts the level, reloads the list
// object from the file and raises the failure again.

#include <string>
#include <vector>

#include "engine/variant.h"

namespace zlt {

class d_List;

void SortList(d_List& list, const std::vector<std::string>& attribute_names);

// The order of two sort keys: < 0, 0 or > 0. Unassigned values come first,
// then numbers, date-times, integers and booleans (false < true) compared
// by value (a NaN before every other number), then texts compared without
// regard to letter case (Windows-1251 letters, Ё/ё right after Е/е), then
// text arrays element by element.
int CompareSortKeys(const Variant& a, const Variant& b);

}  // namespace zlt
