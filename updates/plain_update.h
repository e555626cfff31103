#pragma once
// Update data with their containers open: an update file's week and its
// blocks, each holding its records as they are before coding
// (updates/records.h). A converter that makes update data for an import in
// the same process hands them over in this form (UpdateSession::ScanPlain),
// so that the records are not coded with LZHUF only to be decoded again;
// EncodeUpdateFile makes of them the update file others read, byte for
// byte what the block writers (updates/blocks.h) make of the same records.

#include <cstddef>
#include <string>
#include <vector>

#include "base/datetime.h"
#include "updates/blocks.h"
#include "updates/lzhuf.h"

namespace zlt {

struct PlainBlock {
  BlockKind kind = BlockKind::kProgrammes;  // kChannel or kProgrammes
  std::string channel_name;                 // kProgrammes: the channel it is for
  // kChannel: EncodeChannelRecord's bytes; kProgrammes: EncodeProgrammes's.
  std::string records;
};

struct PlainUpdate {
  TDateTime week = 0;       // a Monday, time 0
  std::string account_tag;  // the header's tag (at most 32 bytes)
  std::vector<PlainBlock> blocks;

  // The records' bytes in all blocks: what an import's progress counts.
  size_t size() const;
};

// The update file: the header, then every block with its records coded at
// `level`. Throws std::invalid_argument for a week or tag the header cannot
// hold (EncodeUpdateHeader) or a block of another kind.
std::string EncodeUpdateFile(const PlainUpdate& update, LzhufLevel level = LzhufLevel::kBest);

}  // namespace zlt
