/*
 * Turns update data into XMLTV text in three steps. Begin reads the channel blocks of the first
 * week, gives each channel name an id "chN.bench" in block order and writes the channel elements.
 * Programmes then writes each programme block under the id of its channel name, so Begin must come
 * first. End closes the document. The ids live in one static map shared by every writer, so each
 * Begin replaces them.
 */
#include "bench/xmltv_listings.h"

#include <map>
#include <stdexcept>

#include "base/cp1251.h"
#include "updates/blocks.h"
#include "updates/container.h"
#include "updates/records.h"
#include "xmltv/xmltv_categories.h"
#include "xmltv/xmltv_time.h"

namespace zlt::bench {

namespace {

std::string Escaped(const std::string& cp1251) {
  std::string out;
  // Bytes are escaped after conversion to UTF-8; the bytes of a multibyte sequence never equal
  // these ASCII characters, so Cyrillic passes unchanged.
  for (char c : Cp1251ToUtf8(cp1251)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The channel ids by name, in the order of the first week's descriptions.
std::map<std::string, std::string>& Ids() {
  static std::map<std::string, std::string> ids;
  return ids;
}

}  // namespace

void XmltvListingsWriter::Put(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size())
    throw std::runtime_error("cannot write the listings");
  // size_ counts the bytes handed to fwrite, so callers can stop after a given size, as
  // WriteListings does.
  size_ += text.size();
}

void XmltvListingsWriter::Begin(const std::string& first_week) {
  Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"zlt_bench\">\n");
  BlockReader reader(first_week, kUpdateHeaderSize);
  Block block;
  // Cleared so that a new Begin numbers from ch1 again; each id takes its number from the map's
  // current size.
  Ids().clear();
  while (reader.Next(block)) {
    if (block.kind != BlockKind::kChannel) continue;
    const ChannelRecord c = ParseChannelRecord(DecompressContainer(block.container));
    const std::string id = "ch" + std::to_string(Ids().size() + 1) + ".bench";
    Ids()[c.name] = id;
    Put("  <channel id=\"" + id + "\">\n    <display-name>" + Escaped(c.name) + "</display-name>\n  </channel>\n");
  }
}

void XmltvListingsWriter::Programmes(const std::string& update_data, TDateTime shift_days) {
  static const XmltvCategories categories = XmltvCategories::Defaults();
  BlockReader reader(update_data, kUpdateHeaderSize);
  Block block;
  std::string chunk;
  while (reader.Next(block)) {
    if (block.kind != BlockKind::kProgrammes) continue;
    // at throws for a channel name that Begin did not see, that is, one absent from the first
    // week.
    const std::string& id = Ids().at(std::string(block.channel_name));
    chunk.clear();
    for (const ProgrammeRecord& r : ParseProgrammes(DecompressContainer(block.container))) {
      const size_t dot = r.desc.find(". ");
      // "Фильм. Сюжет" gives the title "Фильм" and the desc "Сюжет"; text without ". " is all
      // title, with no desc.
      const std::string title = dot == std::string::npos ? r.desc : r.desc.substr(0, dot);
      chunk += "  <programme start=\"" + FormatXmltvTime(r.begin + shift_days) + "\" stop=\"" +
               FormatXmltvTime(r.end + shift_days) + "\" channel=\"" + id + "\">\n    <title>" + Escaped(title) +
               "</title>\n";
      if (dot != std::string::npos) chunk += "    <desc>" + Escaped(r.desc.substr(dot + 2)) + "</desc>\n";
      // Genres that have no category in the default table get no category element.
      if (auto category = categories.CategoryOf(r.genre)) chunk += "    <category>" + *category + "</category>\n";
      chunk += "  </programme>\n";
    }
    // Each programme block is written in one Put; chunk is reused across blocks.
    Put(chunk);
  }
}

void XmltvListingsWriter::End() { Put("</tv>\n"); }

std::string XmltvOfUpdate(const std::string& update_data) {
  char* buf = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&buf, &size);
  if (!f) throw std::runtime_error("open_memstream failed");
  {
    XmltvListingsWriter w(f);
    w.Begin(update_data);
    w.Programmes(update_data, 0);
    w.End();
  }
  // buf and size hold their final values only after fclose, so the copy comes after it.
  std::fclose(f);
  std::string text(buf, size);
  std::free(buf);
  return text;
}

}  // namespace zlt::bench
