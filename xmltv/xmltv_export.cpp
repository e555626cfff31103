/*
 * Writes the TV database as one XMLTV document. ExportXmltvText loads every channel of lChanel,
 * works out all their ids in one call, and writes every channel element first. It then writes each
 * channel's programmes by start, split into title and desc by SplitText, with all text passed
 * through Xml. ExportXmltvFile writes that text to a ".part" file beside the target and renames it
 * over the target.
 */
#include "xmltv/xmltv_export.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "base/cp1251.h"
#include "tvdata/tv_base.h"
#include "xmltv/xmltv_channel_id.h"
#include "xmltv/xmltv_time.h"

namespace zlt {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::string_view(" \t\r\n").find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && std::string_view(" \t\r\n").find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

// Windows-1251 text as escaped UTF-8 for element text and attributes.
std::string Xml(std::string_view cp1251) {
  std::string out;
  for (unsigned char c : Cp1251ToUtf8(cp1251)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // Control characters other than tab, newline and CR become blanks; bytes of multibyte UTF-8
      // are 0x80 or above, so they pass unchanged.
      default: out += (c < 0x20 && c != '\t' && c != '\n' && c != '\r') ? ' ' : char(c);
    }
  }
  return out;
}

// The title and the rest of a programme text (see the header).
std::pair<std::string, std::string> SplitText(std::string_view text) {
  text = Trim(text);
  // Only the first ". " is considered: "News. Today. Late" gives title "News" and rest "Today.
  // Late".
  const size_t dot = text.find(". ");
  if (dot != std::string_view::npos) {
    const std::string_view title = text.substr(0, dot), rest = text.substr(dot + 2);
    // A text starting with ". " has an empty title, which counts as ending in '.', so the text
    // stays whole.
    const char last = title.empty() ? '.' : title.back();
    // "…" is 0x85 in Windows-1251.
    const bool ends = last == '.' || last == '!' || last == '?' || last == '\x85';
    // Both sides must have no blanks at their edges: "A.  B" leaves rest " B", which differs once
    // trimmed, so all of it stays the title.
    if (!ends && Trim(title) == title && !rest.empty() && Trim(rest) == rest)
      return {std::string(title), std::string(rest)};
  }
  return {std::string(text), {}};
}

}  // namespace

std::string ExportXmltvText(TTVBase& db, const XmltvCategories& categories, XmltvExportResult* result) {
  XmltvExportResult counts;
  const std::vector<Oid> oids = db.lChanel().ElementOids();
  std::vector<std::unique_ptr<tChanel>> channels;
  std::vector<std::string> names, infos;
  for (Oid oid : oids) {
    channels.push_back(LoadTvObject<tChanel>(db, oid));
    names.push_back(channels.back()->name);
    infos.push_back(channels.back()->info->value());
  }
  // Index i of ids belongs to channel i, since names and infos were filled in oid order.
  const std::vector<std::string> ids = ExportXmltvIds(names, infos);

  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
      "<tv generator-info-name=\"Zeltravia VURE\">\n";
  for (size_t i = 0; i < channels.size(); ++i) {
    const tChanel& c = *channels[i];
    out += "  <channel id=\"" + Xml(ids[i]) + "\">\n";
    out += "    <display-name>" + Xml(c.name) + "</display-name>\n";
    if (!Trim(c.site).empty()) out += "    <url>" + Xml(Trim(c.site)) + "</url>\n";
    out += "  </channel>\n";
    ++counts.channels;
  }
  for (size_t i = 0; i < channels.size(); ++i) {
    std::vector<std::unique_ptr<tPer>> programmes;
    for (Oid p : channels[i]->List->ElementOids()) programmes.push_back(LoadTvObject<tPer>(db, p));
    // stable_sort keeps the list's order for programmes with equal starts.
    std::stable_sort(programmes.begin(), programmes.end(),
                     [](const auto& a, const auto& b) { return a->dBegin < b->dBegin; });
    for (const auto& p : programmes) {
      const auto [title, rest] = SplitText(p->desc);
      // The stop is never before the start: an end earlier than the begin is written as a
      // zero-length programme.
      out += "  <programme start=\"" + FormatXmltvTime(p->dBegin) + "\" stop=\"" +
             FormatXmltvTime(std::max(p->dBegin, p->dEnd)) + "\" channel=\"" + Xml(ids[i]) + "\">\n";
      out += "    <title>" + Xml(title) + "</title>\n";
      if (!rest.empty()) out += "    <desc>" + Xml(rest) + "</desc>\n";
      if (const std::optional<std::string> category = categories.CategoryOf(p->genre))
        out += "    <category>" + Xml(Utf8ToCp1251(*category)) + "</category>\n";
      out += "  </programme>\n";
      ++counts.programmes;
    }
  }
  out += "</tv>\n";
  // The counts reach the caller only after the whole document was built.
  if (result) *result = counts;
  return out;
}

XmltvExportResult ExportXmltvFile(TTVBase& db, const std::string& path, const XmltvCategories& categories) {
  XmltvExportResult result;
  const std::string text = ExportXmltvText(db, categories, &result);
  // The target is replaced only by a fully written file; a failed write or rename removes the
  // ".part" file.
  const std::string tmp = path + ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    // Closing before the check makes a failed final flush count as a failed write.
    out.close();
    if (!out) {
      std::remove(tmp.c_str());
      throw std::runtime_error("cannot write " + path);
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    throw std::runtime_error("cannot write " + path);
  }
  return result;
}

}  // namespace zlt
