#pragma once
// The XMLTV id of a channel, kept in the database so that a later import
// finds the same channel and an export writes the same id. A channel has no
// field of its own for it: the id is the last line of its description
// (tChanel.info), written "XMLTV: <id>", which the channel information
// window shows as it stands. Texts here are Windows-1251, as stored.

#include <string>
#include <vector>

namespace zlt {

inline constexpr char kXmltvIdPrefix[] = "XMLTV: ";

// The id the description carries, empty when none.
std::string XmltvIdOfInfo(const std::string& info);

// The description with its id line set to `id` (added as the last line, or
// replacing the one there); an empty id removes the line.
std::string InfoWithXmltvId(const std::string& info, const std::string& id);

// An id for a channel that has none, made of its name: letters and digits
// (Cyrillic transliterated) in lower case, other characters as '-', then
// ".zeltravia". Never empty; equal names give equal ids.
std::string DerivedXmltvId(const std::string& name);

// One id per channel for an export, in the order given: the stored id when
// there is one, else the derived one; a repeated id gets "-2", "-3", …
std::vector<std::string> ExportXmltvIds(const std::vector<std::string>& names, const std::vector<std::string>& infos);

}  // namespace zlt
