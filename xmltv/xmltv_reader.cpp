/*
 * Drives expat over a plain or gzip file, or a string held in memory, and turns its events into
 * XmltvChannel and XmltvProgramme values handed to the reader's callbacks. Start, End and Chars
 * share one State per document. Depth tracks nesting: Start at depth 2 opens a channel or
 * programme and at depth 3 points State::text at the field that part fills. Chars appends to that
 * field up to kXmltvTextLimit, and End at depth 2 hands the element over and clears it. Parse owns
 * the parser and the read loop and turns expat's failures into XmltvError; IsXmltvFile reuses it
 * and stops at the root.
 */
#include "xmltv/xmltv_reader.h"

#include <expat.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string_view>

#include "base/cp1251.h"

namespace zlt {

namespace {

// Parser state: where in the document we are and the element being built.
// Depth 1 is <tv>, 2 a channel or programme, 3 their parts.
struct State {
  // Set by Parse before the first chunk, so the handlers can reach the callbacks and the parser.
  XmltvReader* reader = nullptr;
  XML_Parser parser = nullptr;
  int depth = 0;
  bool in_channel = false, in_programme = false;
  XmltvChannel channel;
  XmltvProgramme programme;
  // The part whose text is being gathered, and where it goes.
  std::string* text = nullptr;
  std::string part;  // its element name
  // Set by Chars when the current part lost bytes at kXmltvTextLimit; End records the part's name
  // when that part closes.
  bool cut = false;
  bool not_tv = false;        // the root is not <tv>
  std::string root;           // the root's name
  // Non-empty once UnknownEncoding has refused a name; Parse then reports it.
  std::string unknown_encoding;
  bool stop_at_root = false;  // IsXmltvFile: stop once the root is seen
  bool saw_root = false;
};

// expat passes attributes as a null-terminated array of name, value pairs, so names sit at even
// indices. An absent attribute gives an empty string, the same as an empty one.
std::string Attr(const XML_Char** atts, const char* name) {
  for (int i = 0; atts[i]; i += 2)
    if (std::strcmp(atts[i], name) == 0) return atts[i + 1];
  return {};
}

// The pointer stays valid while the part is open, because nothing is pushed to that vector until
// the part closes; cut restarts at false for each part.
void Gather(State& s, std::string* into, const char* name) {
  s.text = into;
  s.part = name;
  s.cut = false;
}

void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** atts) {
  State& s = *static_cast<State*>(data);
  ++s.depth;
  const std::string_view n(name);
  // Only the root's name is checked. Any name but tv sets not_tv and stops the parser, which Parse
  // turns into an error; with stop_at_root a <tv> root stops it too, and Parse returns quietly.
  if (s.depth == 1) {
    s.saw_root = true;
    s.root = name;
    if (n != "tv") s.not_tv = true;
    if (s.not_tv || s.stop_at_root) XML_StopParser(s.parser, XML_FALSE);
    return;
  }
  // Other elements at this depth leave both flags false, so their parts are ignored. The line is
  // the one expat reports for the start tag.
  if (s.depth == 2) {
    const long line = long(XML_GetCurrentLineNumber(s.parser));
    if (n == "channel") {
      s.in_channel = true;
      s.channel = XmltvChannel{};
      s.channel.line = line;
      s.channel.id = Attr(atts, "id");
    } else if (n == "programme") {
      s.in_programme = true;
      s.programme = XmltvProgramme{};
      s.programme.line = line;
      s.programme.channel = Attr(atts, "channel");
      s.programme.start = Attr(atts, "start");
      s.programme.stop = Attr(atts, "stop");
    }
    return;
  }
  // Deeper elements are skipped, but s.text stays set, so their text still lands in the enclosing
  // part.
  if (s.depth != 3) return;
  if (s.in_channel) {
    XmltvChannel& c = s.channel;
    if (n == "display-name") {
      c.display_names.push_back({{}, Attr(atts, "lang")});
      Gather(s, &c.display_names.back().text, "display-name");
    } else if (n == "icon") {
      c.icons.push_back(Attr(atts, "src"));
    } else if (n == "url") {
      c.urls.emplace_back();
      Gather(s, &c.urls.back(), "url");
    }
  } else if (s.in_programme) {
    XmltvProgramme& p = s.programme;
    // Each title, sub-title or desc becomes a new entry with its own lang, so several languages
    // are kept side by side.
    auto text_part = [&](std::vector<XmltvText>& into) {
      into.push_back({{}, Attr(atts, "lang")});
      Gather(s, &into.back().text, name);
    };
    if (n == "title") {
      text_part(p.titles);
    } else if (n == "sub-title") {
      text_part(p.sub_titles);
    } else if (n == "desc") {
      text_part(p.descs);
    } else if (n == "category") {
      p.categories.emplace_back();
      Gather(s, &p.categories.back(), "category");
    } else if (n == "length") {
      p.length.emplace();
      p.length_units = Attr(atts, "units");
      Gather(s, &*p.length, "length");
    }
  }
}

// The callbacks get the element by reference and may change it, since it is cleared right after
// they return.
void XMLCALL End(void* data, const XML_Char*) {
  State& s = *static_cast<State*>(data);
  if (s.depth == 3 && s.text) {
    if (s.cut) s.programme.cut.push_back(s.part);
    s.text = nullptr;
  } else if (s.depth == 2) {
    if (s.in_channel && s.reader->on_channel) s.reader->on_channel(s.channel);
    if (s.in_programme && s.reader->on_programme) s.reader->on_programme(s.programme);
    s.in_channel = s.in_programme = false;
    // What the element held goes now: memory stays bounded by one element.
    s.channel = XmltvChannel{};
    s.programme = XmltvProgramme{};
  }
  --s.depth;
}

void XMLCALL Chars(void* data, const XML_Char* text, int len) {
  State& s = *static_cast<State*>(data);
  if (!s.text) return;
  // Room is 0 once the part holds kXmltvTextLimit bytes or more; later chunks then append nothing
  // and keep cut set.
  const size_t room = kXmltvTextLimit - std::min(kXmltvTextLimit, s.text->size());
  // Example: with room 10, where bytes 8 to 10 are one three-byte character, text[10] and text[9]
  // are continuation bytes, so keep stops at 8 and 8 bytes are appended.
  if (size_t(len) > room) {
    // Cut on a character boundary: drop continuation bytes at the cut.
    size_t keep = room;
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    s.text->append(text, keep);
    s.cut = true;
    return;
  }
  s.text->append(text, size_t(len));
}

// windows-1251 through expat's single-byte map; every other unknown name is
// refused (and remembered for the message).
int XMLCALL UnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info) {
  // expat calls this only for names it does not know itself; ASCII capitals are lowered before the
  // comparison.
  State& s = *static_cast<State*>(data);
  std::string n(name);
  for (char& c : n) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (n != "windows-1251" && n != "cp1251" && n != "x-cp1251") {
    s.unknown_encoding = name;
    return XML_STATUS_ERROR;
  }
  // Each byte maps to the code point of its windows-1251 character, rebuilt from the one-, two- or
  // three-byte UTF-8 that Cp1251ToUtf8 gives; a one-byte result is its own value.
  for (int b = 0; b < 256; ++b) {
    const std::string utf8 = Cp1251ToUtf8(std::string(1, char(b)));
    const auto* u = reinterpret_cast<const unsigned char*>(utf8.data());
    int cp = u[0];
    if (utf8.size() == 2) cp = ((u[0] & 0x1F) << 6) | (u[1] & 0x3F);
    if (utf8.size() == 3) cp = ((u[0] & 0x0F) << 12) | ((u[1] & 0x3F) << 6) | (u[2] & 0x3F);
    info->map[b] = cp;
  }
  // With no convert function, expat reads every byte as one character through the map alone.
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

// One document through expat, fed by `read` (returns the bytes read, 0 at
// the end, < 0 on a read error).
template <class Read>
void Parse(XmltvReader& reader, State& s, Read read, size_t size) {
  // The parser is freed on every exit, whether it returns or throws.
  std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr), XML_ParserFree);
  if (!parser) throw XmltvError(0, "out of memory for the XML parser");
  s.reader = &reader;
  s.parser = parser.get();
  XML_SetUserData(s.parser, &s);
  XML_SetElementHandler(s.parser, Start, End);
  XML_SetCharacterDataHandler(s.parser, Chars);
  XML_SetUnknownEncodingHandler(s.parser, UnknownEncoding, &s);
  std::vector<char> buf(1 << 16);
  size_t total = 0;
  while (true) {
    const long n = read(buf.data(), buf.size());
    if (n < 0) throw XmltvError(0, "the file cannot be read to its end");
    total += size_t(n);
    // The read that returns 0 makes this the final call, so expat checks that the document is
    // complete.
    const XML_Status status = XML_Parse(s.parser, buf.data(), int(n), n == 0);
    if (status == XML_STATUS_SUSPENDED) return;
    if (status == XML_STATUS_ERROR) {
      const XML_Error code = XML_GetErrorCode(s.parser);
      if (code == XML_ERROR_ABORTED) {
        if (s.not_tv) throw XmltvError(1, "not an XMLTV file: the root element is <" + s.root + ">, not <tv>");
        return;  // stopped on purpose
      }
      const long line = long(XML_GetCurrentLineNumber(s.parser));
      // A name that UnknownEncoding refused is reported as an unknown encoding, whatever code
      // expat gives.
      if (code == XML_ERROR_UNKNOWN_ENCODING || !s.unknown_encoding.empty())
        throw XmltvError(line, "unknown encoding \"" + s.unknown_encoding +
                                   "\" (UTF-8, UTF-16, ISO-8859-1, US-ASCII and windows-1251 are read)");
      throw XmltvError(line, std::string("malformed XML: ") + XML_ErrorString(code));
    }
    // Progress follows each chunk, including the final empty one.
    if (reader.progress) reader.progress(total, size);
    if (n == 0) break;
  }
  if (!s.saw_root) throw XmltvError(0, "not an XMLTV file: no root element");
}

// gzopen also reads a file that is not compressed, so one path serves both kinds; size is the size
// on disk, 0 when stat fails.
void ReadGz(XmltvReader& reader, State& s, const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) throw XmltvError(0, "cannot open " + path);
  std::unique_ptr<gzFile_s, int (*)(gzFile)> closer(f, gzclose);
  gzbuffer(f, 1 << 16);
  struct stat st {};
  const size_t size = ::stat(path.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
  Parse(
      reader, s,
      [&](char* buf, size_t n) -> long {
        // A negative gzread result becomes -1, which Parse turns into an XmltvError.
        const int got = gzread(f, buf, unsigned(n));
        return got < 0 ? -1 : long(got);
      },
      size);
}

}  // namespace

void XmltvReader::ReadFile(const std::string& path) {
  State s;
  ReadGz(*this, s, path);
}

void XmltvReader::ReadText(const std::string& xml) {
  State s;
  size_t pos = 0;
  Parse(
      *this, s,
      [&](char* buf, size_t n) -> long {
        // Hands out the string in chunk-sized slices; once pos reaches its end, k is 0, which ends
        // the parse.
        const size_t k = std::min(n, xml.size() - pos);
        std::memcpy(buf, xml.data() + pos, k);
        pos += k;
        return long(k);
      },
      xml.size());
}

// Any XmltvError gives false, including the one for a root other than tv; other exceptions pass
// through.
bool IsXmltvFile(const std::string& path) {
  try {
    XmltvReader reader;
    State s;
    s.stop_at_root = true;
    ReadGz(reader, s, path);
    return s.saw_root && !s.not_tv;
  } catch (const XmltvError&) {
    return false;
  }
}

}  // namespace zlt
