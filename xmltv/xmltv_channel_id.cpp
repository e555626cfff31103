/*
 * Keeps a channel's XMLTV id as the last line, "XMLTV: <id>", of its Windows-1251 description. It
 * reads that line back, replaces or removes it, and makes an id from the channel name when none is
 * stored. ExportXmltvIds brings these together: stored ids are claimed first, then derived ids are
 * added with numeric suffixes until each is unique.
 */
#include "xmltv/xmltv_channel_id.h"

#include <set>
#include <string_view>

#include "base/cp1251.h"

namespace zlt {

namespace {

// Windows-1251 0xE0..0xFF (а..я) in Latin letters.
constexpr const char* kTranslit[32] = {"a", "b",  "v",  "g",   "d", "e", "zh", "z", "i",  "y", "k",
                                       "l", "m",  "n",  "o",   "p", "r", "s",  "t", "u",  "f", "h",
                                       "c", "ch", "sh", "sch", "",  "y", "",   "e", "yu", "ya"};

// Where the last line of `info` begins.
size_t LastLineStart(const std::string& info) {
  // With no newline the whole description is its last line.
  const size_t nl = info.find_last_of('\n');
  return nl == std::string::npos ? 0 : nl + 1;
}

}  // namespace

std::string XmltvIdOfInfo(const std::string& info) {
  const std::string_view last = std::string_view(info).substr(LastLineStart(info));
  const std::string_view prefix(kXmltvIdPrefix);
  // Only the last line is examined, and it must begin with the exact prefix.
  if (last.substr(0, prefix.size()) != prefix) return {};
  std::string id(last.substr(prefix.size()));
  while (!id.empty() && (id.back() == '\r' || id.back() == ' ')) id.pop_back();
  return id;
}

std::string InfoWithXmltvId(const std::string& info, const std::string& id) {
  std::string out = info;
  if (!XmltvIdOfInfo(out).empty()) {
    // The old id line is erased, then the line breaks before it are stripped, so a replaced id
    // does not leave an empty line behind.
    out.erase(LastLineStart(out));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  }
  if (id.empty()) return out;
  // Lines are joined with CRLF; a description that was empty becomes just the id line.
  if (!out.empty()) out += "\r\n";
  return out + kXmltvIdPrefix + id;
}

// Letters and digits are kept, and each run of other characters becomes one '-', with none at the
// start. For example, "BBC World!" gives "bbc", '-', "world", '-', the trailing '-' is dropped,
// and the result is "bbc-world.zeltravia".
std::string DerivedXmltvId(const std::string& name) {
  std::string id;
  for (unsigned char c : LowerCase(name)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      id += char(c);
    } else if (c >= 0xE0) {
      // Bytes 0xE0..0xFF index the 32-entry table directly; entries that are empty make that
      // letter vanish.
      id += kTranslit[c - 0xE0];
    } else if (c == 0xB8) {  // ё
      id += "e";
    } else if (!id.empty() && id.back() != '-') {
      id += '-';
    }
  }
  while (!id.empty() && id.back() == '-') id.pop_back();
  // A name with no letter or digit gets "channel", so the id is never just the suffix.
  if (id.empty()) id = "channel";
  return id + ".zeltravia";
}

std::vector<std::string> ExportXmltvIds(const std::vector<std::string>& names, const std::vector<std::string>& infos) {
  // Stored ids first, so that a derived id never takes one of them.
  std::vector<std::string> ids(names.size());
  std::set<std::string> taken;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string id = i < infos.size() ? XmltvIdOfInfo(infos[i]) : std::string();
    // The first channel to carry a stored id keeps it; a later channel carrying the same one is
    // left for the second pass.
    if (!id.empty() && taken.insert(id).second) ids[i] = id;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (!ids[i].empty()) continue;
    std::string id = i < infos.size() ? XmltvIdOfInfo(infos[i]) : std::string();
    if (id.empty()) id = DerivedXmltvId(names[i]);
    std::string unique = id;
    // Suffixes are tried from 2 upward until one is free. Two channels storing "x" get "x" and
    // "x-2"; a derived id that equals a stored one gets "-2".
    for (int n = 2; taken.count(unique); ++n) unique = id + "-" + std::to_string(n);
    taken.insert(unique);
    ids[i] = unique;
  }
  return ids;
}

}  // namespace zlt
