#include "updates/update_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "updates/container.h"
#include "updates/records.h"
#include "updates/update_error.h"

namespace zlt {

namespace {

// A block's container decoded and its records read, as the import will read
// them. Returns the channel description of a "ZLTc" block.
std::optional<ChannelRecord> ReadBlock(const Block& block) {
  switch (block.kind) {
    case BlockKind::kChannel:
      return ParseChannelRecord(DecompressContainer(block.container));
    case BlockKind::kProgrammes: {
      const std::string records = DecompressContainer(block.container);
      ProgrammeReader reader(records);
      ProgrammeRecord record;
      while (reader.Next(record)) {
      }
      return std::nullopt;
    }
    case BlockKind::kAttachment:
    case BlockKind::kUnknown:
      break;
  }
  return std::nullopt;
}

}  // namespace

UpdateScan ScanUpdateData(std::string_view data, const ScanHooks& hooks) {
  auto progress = [&](size_t position) {
    if (hooks.progress) hooks.progress(position, data.size());
  };
  progress(0);
  UpdateScan scan;
  scan.week = ParseUpdateHeader(data).week;

  std::set<std::string> loaded;
  if (hooks.loaded_channels) {
    for (std::string& name : hooks.loaded_channels(scan.week)) loaded.insert(std::move(name));
  }

  BlockReader reader(data, kUpdateHeaderSize);
  Block block;
  while (reader.Next(block)) {
    progress(block.offset + 4);
    if (block.kind == BlockKind::kUnknown) throw UpdateError::Format();
    if (std::optional<ChannelRecord> described = ReadBlock(block)) {
      ScannedChannel channel;
      channel.name = std::move(described->name);
      channel.checked = hooks.channel_exists && hooks.channel_exists(channel.name);
      channel.enabled = loaded.count(channel.name) == 0;
      scan.channels.push_back(std::move(channel));
    }
    if (hooks.breathe) hooks.breathe();
  }
  progress(data.size());
  return scan;
}

void CheckReplyData(std::string_view data) {
  BlockReader reader(data);
  Block block;
  while (reader.Next(block) && block.kind != BlockKind::kUnknown) ReadBlock(block);
}

std::string ReadUpdateFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw UpdateError(UpdateError::Kind::kIo,
                      "Cannot open " + path + ": " + std::strerror(errno));
  }
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw UpdateError(UpdateError::Kind::kIo, "Cannot read " + path);
  return data;
}

UpdateScan ScanUpdateFile(const std::string& path, const ScanHooks& hooks) {
  return ScanUpdateData(ReadUpdateFile(path), hooks);
}

UpdateFile LoadUpdateFile(const std::string& path) {
  UpdateFile file;
  file.data = ReadUpdateFile(path);
  file.header = ParseUpdateHeader(file.data);
  return file;
}

}  // namespace zlt
