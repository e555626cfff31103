#pragma once
// The time-zone dialog's list: 121 items, item i standing for zone i - 60
// (half hours from GMT). An item reads "(GMT " + sign ("-" below zero, "+"
// above, a blank for zero) + two-digit hours + ":" + "00" or "30" + ")",
// and for the zones people live in, a blank and place names after it.

#include <string>

namespace zlt {

inline constexpr int kZoneItems = 121;
inline constexpr int kZoneItemOffset = 60;   // zone = item - 60
inline constexpr int kDefaultZoneItem = 66;  // GMT +03:00, Moscow
// Characters of the bracketed offset, drawn in bold.
inline constexpr int kZoneItemBoldChars = 13;

// Item `item` (0..120) in Windows-1251; empty outside the range.
std::string ZoneItemText(int item);

}  // namespace zlt
