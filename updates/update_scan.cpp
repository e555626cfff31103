#include "updates/update_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>

#include "updates/container.h"
#include "updates/records.h"
#include "updates/update_error.h"

namespace zlt {

namespace {

// Records read as the import will read them. Returns the channel
// description of a "ZLTc" block.
std::optional<ChannelRecord> ReadRecords(BlockKind kind, std::string_view records) {
  switch (kind) {
    case BlockKind::kChannel:
      return ParseChannelRecord(records);
    case BlockKind::kProgrammes: {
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

// A block's container decoded and its records read.
std::optional<ChannelRecord> ReadBlock(const Block& block) {
  if (block.kind != BlockKind::kChannel && block.kind != BlockKind::kProgrammes) return std::nullopt;
  return ReadRecords(block.kind, DecompressContainer(block.container));
}

// The channel lines are made alike for both forms of the data.
class ChannelLines {
 public:
  ChannelLines(UpdateScan& scan, const ScanHooks& hooks) : scan_(scan), hooks_(hooks) {
    if (hooks.loaded_channels) {
      for (std::string& name : hooks.loaded_channels(scan.week)) loaded_.insert(std::move(name));
    }
  }
  void Add(std::optional<ChannelRecord> described) {
    if (!described) return;
    ScannedChannel channel;
    channel.name = std::move(described->name);
    channel.checked = hooks_.channel_exists && hooks_.channel_exists(channel.name);
    channel.enabled = loaded_.count(channel.name) == 0;
    scan_.channels.push_back(std::move(channel));
  }

 private:
  UpdateScan& scan_;
  const ScanHooks& hooks_;
  std::set<std::string> loaded_;
};

}  // namespace

UpdateScan ScanUpdateData(std::string_view data, const ScanHooks& hooks) {
  auto progress = [&](size_t position) {
    if (hooks.progress) hooks.progress(position, data.size());
  };
  progress(0);
  UpdateScan scan;
  scan.week = ParseUpdateHeader(data).week;
  ChannelLines lines(scan, hooks);

  BlockReader reader(data, kUpdateHeaderSize);
  Block block;
  while (reader.Next(block)) {
    progress(block.offset + 4);
    if (block.kind == BlockKind::kUnknown) throw UpdateError::Format();
    lines.Add(ReadBlock(block));
    if (hooks.breathe) hooks.breathe();
  }
  progress(data.size());
  return scan;
}

UpdateScan ScanPlainUpdate(const PlainUpdate& update, const ScanHooks& hooks) {
  const size_t size = update.size();
  auto progress = [&](size_t position) {
    if (hooks.progress) hooks.progress(position, size);
  };
  progress(0);
  UpdateScan scan;
  // The week as a file's header would carry it, checked as one is read.
  try {
    scan.week = ParseUpdateHeader(EncodeUpdateHeader(update.week, update.account_tag)).week;
  } catch (const std::invalid_argument&) {
    throw UpdateError::Format();
  }
  ChannelLines lines(scan, hooks);
  size_t position = 0;
  for (const PlainBlock& block : update.blocks) {
    if (block.kind != BlockKind::kChannel && block.kind != BlockKind::kProgrammes) throw UpdateError::Format();
    lines.Add(ReadRecords(block.kind, block.records));
    position += block.records.size();
    progress(position);
    if (hooks.breathe) hooks.breathe();
  }
  return scan;
}

void CheckReplyData(std::string_view data) {
  BlockReader reader(data);
  Block block;
  while (reader.Next(block) && block.kind != BlockKind::kUnknown) ReadBlock(block);
}

std::string ReadUpdateFile(const std::string& path) {
  auto refuse = [&](const std::string& why) {
    throw UpdateError(UpdateError::Kind::kIo, "Cannot read " + path + ": " + why);
  };
  auto too_large = [&] {
    refuse("larger than the " + std::to_string(kMaxUpdateFileSize) + " bytes an update file may have");
  };
  auto check = [&](const struct stat& st) {
    if (!S_ISREG(st.st_mode)) refuse("not a regular file");
    if (uintmax_t(st.st_size) > kMaxUpdateFileSize) too_large();
  };
  // Checked before opening, so that no device is opened, and again on the
  // open file, which is the one read whatever the path names meanwhile.
  // O_NONBLOCK: opening a FIFO does not wait for a writer.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    throw UpdateError(UpdateError::Kind::kIo, "Cannot open " + path + ": " + std::strerror(errno));
  }
  check(st);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw UpdateError(UpdateError::Kind::kIo, "Cannot open " + path + ": " + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &st) != 0) refuse(std::strerror(errno));
  check(st);

  // The file may grow while it is read: the bound holds for what is read.
  std::string data;
  data.reserve(size_t(st.st_size));
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      refuse(std::strerror(errno));
    }
    if (n == 0) break;
    if (size_t(n) > kMaxUpdateFileSize - data.size()) too_large();
    data.append(buffer, size_t(n));
  }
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
