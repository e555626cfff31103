#pragma once
// The TV database written as an XMLTV file (UTF-8):
//   <channel id>     one per channel of "lChanel", in its order; the id is
//                    the one kept from an import, else made of the name
//                    (xmltv/xmltv_channel_id.h), so it is the same on every
//                    export
//   <display-name>   tChanel.name (the key imports address it by)
//   <url>            tChanel.site, when set
//   <programme>      every programme of the channel by start: start and
//                    stop as "yyyymmddhhmmss +0300" (stored zone)
//   <title> <desc>   tPer.desc, split at its first ". " when both sides are
//                    non-empty and the first does not end in . ! ? or …;
//                    else all of it as the title
//   <category>       the genre through XmltvCategories (none for a genre
//                    the table does not name)
// Logos and pictures are not written (an XMLTV icon is a link, not data).
// Characters XML cannot carry (control characters) become blanks.
//
// The file is written beside the target and renamed over it, so a failure
// leaves no half-written file. Throws std::runtime_error when it cannot be
// written; engine errors pass through. The database is only read.

#include <cstddef>
#include <string>

#include "xmltv/xmltv_categories.h"

namespace zlt {

class TTVBase;

struct XmltvExportResult {
  size_t channels = 0;
  size_t programmes = 0;
};

XmltvExportResult ExportXmltvFile(TTVBase& db, const std::string& path,
                                  const XmltvCategories& categories = XmltvCategories::Defaults());

// The document as text.
std::string ExportXmltvText(TTVBase& db, const XmltvCategories& categories = XmltvCategories::Defaults(),
                            XmltvExportResult* result = nullptr);

}  // namespace zlt
