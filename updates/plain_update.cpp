/*
 * Builds an update file from plain update data: the header, then each block's records compressed
 * into a container and appended by the writer for its kind.
 */
#include "updates/plain_update.h"

#include <stdexcept>

#include "updates/container.h"

namespace zlt {

size_t PlainUpdate::size() const {
  size_t n = 0;
  for (const PlainBlock& b : blocks) n += b.records.size();
  return n;
}

std::string EncodeUpdateFile(const PlainUpdate& update, LzhufLevel level) {
  std::string out = EncodeUpdateHeader(update.week, update.account_tag);
  for (const PlainBlock& b : update.blocks) {
    switch (b.kind) {
      case BlockKind::kChannel:
        AppendChannelBlock(out, CompressContainer(b.records, level));
        break;
      case BlockKind::kProgrammes:
        AppendProgrammesBlock(out, b.channel_name, CompressContainer(b.records, level));
        break;
      // Another kind throws, so a partial file is never returned.
      default:
        throw std::invalid_argument("an update file holds channel and programme blocks only");
    }
  }
  return out;
}

}  // namespace zlt
