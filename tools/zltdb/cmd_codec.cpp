// zltdb codec: the engine's codecs on raw byte streams, for checking them
// against outside data.
#include <zlib.h>

#include <climits>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "app/terminal_output.h"
#include "base/parse.h"
#include "engine/shrink.h"
#include "updates/lzhuf.h"
#include "tools/zltdb/commands.h"

namespace zltdb {

namespace {

// Appends stdin in chunks of up to 64 KiB until fread returns zero. Empty input gives an empty
// string, and a read error ends the loop just as end of file does.
std::string ReadStdin() {
  std::string data;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) data.append(buf, n);
  return data;
}

// Writes the bytes exactly as they are, so NUL bytes survive. The flush sends them out before any
// message the caller then prints to stderr.
void WriteStdout(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

// A byte count: decimal (base/parse.h).
bool ParseSize(const std::string& text, unsigned long long& size) {
  long long n;
  // The bounds 0..LLONG_MAX refuse negative counts, so the cast to unsigned below never wraps.
  if (!zlt::ParseInteger(text, 0, LLONG_MAX, n)) return false;
  size = static_cast<unsigned long long>(n);
  return true;
}

}  // namespace

// The first argument picks the codec. Options are checked before any branch runs, and each branch
// then reads all of stdin and writes its result to stdout.
int CmdCodec(const Args& args) {
  if (args.empty()) return Usage("codec needs shrink-encode, shrink-decode, lzhuf-encode, lzhuf-decode or crc32");
  const std::string& what = args[0];
  // Only the two decoders take an option, --size.
  const bool decoder = what == "shrink-decode" || what == "lzhuf-decode";
  const bool known = decoder || what == "shrink-encode" || what == "lzhuf-encode" || what == "crc32";
  // Only known commands are checked here. Any option other than --size on a decoder is refused, so
  // "shrink-encode --size 5" reports "takes no arguments".
  for (size_t i = 1; known && i < args.size(); ++i)
    if (IsOption(args[i]) && !(decoder && args[i] == "--size"))
      return ForeignOption("codec " + what, args[i],
                           "codec " + what + (decoder ? " needs --size N" : " takes no arguments"));
  // An encoder given any extra plain argument fails the size test and falls through to the final
  // "unknown codec command" usage.
  if (what == "shrink-encode" && args.size() == 1) {
    WriteStdout(zlt::ShrinkEncode(ReadStdin()));
    return kExitOk;
  }
  if (what == "shrink-decode") {
    // The option must come first and be followed by exactly one value.
    if (args.size() != 3 || args[1] != "--size") return Usage("shrink-decode needs --size N");
    unsigned long long size;
    if (!ParseSize(args[2], size)) return Usage("--size needs a number");
    std::string in = ReadStdin();
    std::string out;
    // A malformed stream throws ShrinkError. Its text goes through TerminalText before it is
    // printed.
    try {
      out = zlt::ShrinkDecode(in, size);
    } catch (const zlt::ShrinkError& e) {
      std::fprintf(stderr, "zltdb: invalid Shrink stream: %s\n", zlt::TerminalText(e.what()).c_str());
      return kExitError;
    }
    // The output is written even when it is short, and then the shortfall is reported. For
    // example, --size 100 on a stream that yields 60 bytes prints those 60 bytes, then the error,
    // and exits with an error.
    WriteStdout(out);
    if (out.size() != size) {
      std::fprintf(stderr, "zltdb: stream ended after %zu of %llu bytes\n", out.size(), size);
      return kExitError;
    }
    return kExitOk;
  }
  if (what == "lzhuf-encode" && args.size() == 1) {
    WriteStdout(zlt::LzhufEncode(ReadStdin()));
    return kExitOk;
  }
  if (what == "lzhuf-decode") {
    unsigned long long size;
    if (args.size() != 3 || args[1] != "--size" || !ParseSize(args[2], size))
      return Usage("lzhuf-decode needs --size N");
    std::string in = ReadStdin();
    // A size larger than this input could ever produce is refused before decoding starts.
    if (size > zlt::LzhufMaxDecodedSize(in.size())) {
      std::fprintf(stderr, "zltdb: %zu coded bytes cannot decode to %llu bytes\n", in.size(), size);
      return kExitError;
    }
    // An LZHUF stream that ends early gives nullopt, so nothing reaches stdout. The Shrink branch
    // writes the short output instead.
    std::optional<std::string> out = zlt::LzhufDecode(in, size);
    if (!out) {
      std::fprintf(stderr, "zltdb: the LZHUF stream ends before %llu bytes\n", size);
      return kExitError;
    }
    WriteStdout(*out);
    return kExitOk;
  }
  if (what == "crc32" && args.size() == 1) {
    std::string in = ReadStdin();
    // A null buffer returns zlib's initial CRC, and the second call folds in the whole input.
    // Empty input prints 00000000.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(in.size()));
    std::printf("%08lx\n", crc);
    return kExitOk;
  }
  return Usage("unknown codec command '" + what + "'");
}

}  // namespace zltdb
