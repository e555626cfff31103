// libFuzzer target for reading update data.
//   * The input as an update file: the wizard's scan.
//   * The input as a server reply: every block read as the import reads it,
//     containers decoded and their records parsed.
//   * The input as one container, and as decoded records (the CRC keeps
//     mutated containers from reaching the record parsers).
//   * The input as data: LZHUF and the container must survive a round trip.
// Anything but UpdateError is a failure; the sanitizers catch the rest.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "updates/blocks.h"
#include "updates/container.h"
#include "updates/lzhuf.h"
#include "updates/records.h"
#include "updates/update_error.h"
#include "updates/update_scan.h"

namespace {

void ReadAsReply(std::string_view data) {
  zlt::BlockReader reader(data);
  zlt::Block block;
  while (reader.Next(block)) {
    if (block.kind == zlt::BlockKind::kChannel) {
      zlt::ParseChannelRecord(zlt::DecompressContainer(block.container));
    } else if (block.kind == zlt::BlockKind::kProgrammes) {
      const std::string decoded = zlt::DecompressContainer(block.container);
      zlt::ProgrammeReader programmes(decoded);
      zlt::ProgrammeRecord record;
      while (programmes.Next(record)) {
        if (programmes.position() > decoded.size()) std::abort();
      }
    }
  }
}

template <class F>
void Try(F&& f) {
  try {
    f();
  } catch (const zlt::UpdateError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);

  Try([&] {
    zlt::ScanHooks hooks;
    hooks.channel_exists = [](const std::string& name) { return name.size() % 2 == 0; };
    hooks.loaded_channels = [](zlt::TDateTime) { return std::vector<std::string>{"A"}; };
    size_t last = 0;
    hooks.progress = [&](size_t position, size_t total) {
      if (position > total || position < last) std::abort();
      last = position;
    };
    zlt::ScanUpdateData(data, hooks);
  });
  Try([&] { ReadAsReply(data); });
  Try([&] { zlt::ParseChannelRecord(data); });
  Try([&] { zlt::ParseProgrammes(data); });
  Try([&] {
    const std::string out = zlt::DecompressContainer(data);
    if (out.size() > zlt::LzhufMaxDecodedSize(size)) std::abort();
  });

  if (zlt::LzhufDecode(zlt::LzhufEncode(data), size) != data) std::abort();
  if (zlt::LzhufDecode(zlt::LzhufEncode(data, zlt::LzhufLevel::kFast), size) != data) std::abort();
  if (zlt::DecompressContainer(zlt::CompressContainer(data)) != data) std::abort();
  return 0;
}
