// zltdb new / dump: database files at the level of the kernel.
#include <cstdio>
#include <string>

#include "base/cp1251.h"
#include "base/parse.h"
#include "engine/file_format.h"
#include "engine/oid.h"
#include "engine/qdb_kernel.h"
#include "tools/zltdb/commands.h"

namespace zltdb {

namespace {

// Gives a label for a kernel element type number. Numbers not listed, such as 4, 23, 27 to 29, or
// any above 31, read "unknown".
const char* TypeName(int type) {
  switch (type) {
    case 0: return "continuation cell";
    case 1: return "free cell";
    case 2: return "deleted-object marker";
    case 3: return "d_ChStr";
    case 5: return "d_Date";
    case 6: return "d_SMemo";
    case 7: return "d_List";
    case 8: return "TListNode";
    case 9: return "object";
    case 10: return "project record";
    case 11: return "class record";
    case 12: return "attribute record";
    case 13: return "variable record";
    case 14: return "TGO root entry";
    case 15: return "d_AMemo";
    case 16: return "constant record";
    case 17: return "statistics record";
    case 18: return "d_Expression";
    case 19: return "TqdbExtObj";
    case 20: return "placeholder";
    case 21: return "d_String";
    case 22: return "d_BLOB";
    case 24: return "d_Integer";
    case 25: return "d_Double";
    case 26: return "d_Boolean";
    case 30: return "d_Int64";
    case 31: return "invalid OID";
    default: return "unknown";
  }
}

// Prints 16 bytes per row: the offset in eight hex digits, the bytes in hex, then the printable
// ASCII characters, with '.' for any other byte. A short last row is padded with three spaces per
// missing byte so the text column lines up. For example, 20 bytes give rows 00000000 and 00000010,
// the second with 4 bytes and 12 blanks. Empty data prints nothing.
void HexDump(const std::string& data) {
  for (size_t i = 0; i < data.size(); i += 16) {
    std::printf("  %08zx ", i);
    for (size_t j = i; j < i + 16; ++j) {
      if (j < data.size())
        std::printf(" %02x", static_cast<unsigned char>(data[j]));
      else
        std::printf("   ");
    }
    std::printf("  ");
    for (size_t j = i; j < i + 16 && j < data.size(); ++j) {
      unsigned char c = static_cast<unsigned char>(data[j]);
      std::putchar(c >= 0x20 && c < 0x7F ? c : '.');
    }
    std::putchar('\n');
  }
}

}  // namespace

// Strips one pair of enclosing parentheses. Without a comma the whole number, up to 0xFFFFFFFF, is
// the OID. With a comma each half must fit 16 bits, the first becoming the low half: "(5,2)" gives
// 5 | 2<<16 = 131077. On failure the oid argument is left unchanged.
bool ParseOid(const std::string& text, uint32_t& oid) {
  std::string t = text;
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') t = t.substr(1, t.size() - 2);
  size_t comma = t.find(',');
  unsigned long long a, b;
  if (comma == std::string::npos) {
    if (!zlt::ParseUnsigned(t, 0xFFFFFFFFull, a)) return false;
    oid = static_cast<uint32_t>(a);
    return true;
  }
  if (!zlt::ParseUnsigned(t.substr(0, comma), 0xFFFF, a) || !zlt::ParseUnsigned(t.substr(comma + 1), 0xFFFF, b)) return false;
  oid = static_cast<uint32_t>(a | (b << 16));
  return true;
}

int CmdNew(const Args& args) {
  if (args.empty()) return Usage("new needs a FILE");
  std::string file;
  // These are the defaults when the options are absent: one page, version 9, and an empty word.
  unsigned long long pages = 1, version = 9;
  std::string word;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A value option in last place is refused here, before ++i could read past the end of args.
    if ((a == "--pages" || a == "--word" || a == "--version") && i + 1 >= args.size())
      return Usage(a + " needs a value");
    if (a == "--pages") {
      // Zero is refused explicitly because ParseUnsigned only bounds the value from above.
      if (!zlt::ParseUnsigned(args[++i], zlt::qdbfmt::kMaxPages, pages) || pages == 0)
        return Usage("--pages needs a number from 1 to 1048575");
    } else if (a == "--word") {
      // The word reaches the kernel in CP1251. A non-empty word is what the success line reports
      // as enciphered texts.
      word = zlt::Utf8ToCp1251(args[++i]);
    } else if (a == "--version") {
      if (!zlt::ParseUnsigned(args[++i], 255, version)) return Usage("--version needs a number from 0 to 255");
    } else if (!a.empty() && a[0] == '-') {
      return ForeignOption("new", a, "new needs FILE [--pages N] [--word W] [--version V]");
    } else if (file.empty()) {
      file = a;
    } else {
      return Usage("new takes one FILE");
    }
  }
  if (file.empty()) return Usage("new needs a FILE");
  // The version is handed to the kernel before KernelCreateFile is called. The -1 arguments are
  // passed as they stand.
  zlt::KernelSetVersion(-1, -1, static_cast<uint8_t>(version));
  if (!zlt::KernelCreateFile(file, static_cast<uint32_t>(pages), word)) {
    std::fprintf(stderr, "zltdb: cannot create %s\n", file.c_str());
    return kExitError;
  }
  std::printf("created %s: %llu page(s), version %llu%s\n", file.c_str(), pages, version,
              word.empty() ? "" : ", texts enciphered");
  return kExitOk;
}

// With only FILE, prints the file's header fields. With an OID, prints that element's type, class
// and a hex dump of its payload.
int CmdDump(const Args& args) {
  const char* usage = "dump needs FILE [OID]";
  for (const std::string& a : args)
    if (IsOption(a)) return ForeignOption("dump", a, usage);
  if (args.empty() || args.size() > 2) return Usage(usage);
  uint32_t oid = 0;
  if (args.size() == 2 && !ParseOid(args[1], oid)) return Usage("malformed OID '" + args[1] + "'");
  // Read-only: a dump never changes the file, not even by rolling it back.
  zlt::KernelSetOptions(-1, 0, zlt::qdbfmt::kOptReadOnly, true);
  zlt::KernelHandles h = zlt::KernelOpen(args[0]);
  // A negative db handle means the open was refused. The kernel's last open error explains why.
  if (h.db < 0) {
    return CannotOpen(args[0], zlt::KernelLastOpenError());
  }
  // Closes the handles on every return after a successful open.
  struct Closer {
    zlt::KernelHandles h;
    ~Closer() { zlt::KernelClose(h.db, h.user); }
  } closer{h};

  if (args.size() == 1) {
    auto field = [](const char* name, const std::string& value) { std::printf("%-17s %s\n", name, value.c_str()); };
    field("file:", args[0]);
    field("pages:", std::to_string(zlt::KernelPageCount(h.db, h.user)));
    field("version:", std::to_string(zlt::KernelGetVersion(h.db, h.user)));
    field("texts enciphered:", zlt::KernelAccessWordFlag(h.db, h.user) ? "yes" : "no");
    field("root-name list:", zlt::OidText(zlt::KernelGetRootList(h.db, h.user)));
    field("project:", zlt::OidText(zlt::KernelGetProject(h.db, h.user)));
    field("signature:", zlt::OidText(zlt::KernelGetSignature(h.db, h.user)));
    return kExitOk;
  }
  zlt::KernelTypeInfo info = zlt::KernelElementInfo(h.db, h.user, oid);
  std::printf("element %s: type %d (%s), class %d", zlt::OidText(oid).c_str(), info.type, TypeName(info.type),
              info.cls);
  // Elements of these types have no payload to dump. An invalid OID exits with an error, while the
  // other types here end with success after the summary line.
  if (info.type == zlt::qdbfmt::kTypeInvalid || info.type <= zlt::qdbfmt::kTypeDeleted) {
    std::printf("\n");
    if (info.type != zlt::qdbfmt::kTypeInvalid) return kExitOk;
    std::fprintf(stderr, "zltdb: %s has no element %s\n", args[0].c_str(), zlt::OidText(oid).c_str());
    return kExitError;
  }
  // The payload size is fetched first so the buffer can be sized before KernelRead fills it.
  uint32_t size = zlt::KernelElementSize(h.db, h.user, oid);
  std::string data(size, '\0');
  zlt::KernelRead(h.db, h.user, oid, info.type, info.cls, data.data(), data.size());
  std::printf(", %u payload bytes\n", size);
  HexDump(data);
  return kExitOk;
}

}  // namespace zltdb
