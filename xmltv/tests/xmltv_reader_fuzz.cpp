// libFuzzer target: any bytes as an XMLTV document. The reader must hand
// over what it can and refuse the rest with XmltvError, never crash, and
// keep every text within its limit; every time stamp it hands over goes
// through the time parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xmltv/xmltv_reader.h"
#include "xmltv/xmltv_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zlt::XmltvReader reader;
  auto within = [](const std::string& text) {
    if (text.size() > zlt::kXmltvTextLimit) std::abort();
  };
  reader.on_channel = [&](zlt::XmltvChannel& c) {
    for (const zlt::XmltvText& n : c.display_names) within(n.text);
  };
  reader.on_programme = [&](zlt::XmltvProgramme& p) {
    for (const auto* texts : {&p.titles, &p.sub_titles, &p.descs})
      for (const zlt::XmltvText& t : *texts) within(t.text);
    std::string why;
    const auto start = zlt::ParseXmltvTime(p.start, &why);
    if (!start && why.empty()) std::abort();  // a refusal always says why
    zlt::ParseXmltvTime(p.stop);
  };
  try {
    reader.ReadText(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const zlt::XmltvError&) {
  }
  return 0;
}
