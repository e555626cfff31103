#pragma once
// XMLTV time stamps: "yyyymmdd[hh[mm[ss]]]", then optionally (after blanks
// or directly) the zone: "+hhmm" / "-hhmm" (also "+hh:mm" and "+hh"), or a
// zone name from XmltvZoneOffset's table. A stamp without a zone is in the
// local time of the machine (the TZ environment variable, as the C library
// reads it). Missing parts of the time are 0.
//
// Stored times are TDateTime values in GMT+03:00 (tvdata/zones.h,
// kStoredZone), to the second.

#include <optional>
#include <string>
#include <string_view>

#include "base/datetime.h"

namespace zlt {

// Years a stamp may name. Earlier dates run backwards in TDateTime, later
// ones have no week record.
inline constexpr int kXmltvFirstYear = 1900;
inline constexpr int kXmltvLastYear = 9999;

// The stamp as a stored time, or nullopt with `why` (English) set: a stamp
// of the wrong length or with non-digits, a date or time that does not
// exist (month 13, 25:00), a year outside the range above, an unknown zone
// name or a malformed offset.
std::optional<TDateTime> ParseXmltvTime(std::string_view stamp, std::string* why = nullptr);

// Minutes east of GMT for a zone name the XMLTV tools know (UTC, GMT, BST,
// CET, CEST, EET, MSK, EST, PST, …; letter case ignored); nullopt for any
// other name.
std::optional<int> XmltvZoneOffset(std::string_view name);

// "yyyymmddhhmmss +0300": a stored time as it stands, with the stored
// zone's offset. Rounded to the second.
std::string FormatXmltvTime(TDateTime stored);

}  // namespace zlt
