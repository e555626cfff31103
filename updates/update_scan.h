#pragma once
// What the update wizard does with an update file before importing it:
// read it whole, check its header, and list the channels its "ZLTc" blocks
// describe, each marked against the database. The database side comes in
// through ScanHooks, so this layer stays free of the TV database.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/datetime.h"
#include "updates/blocks.h"
#include "updates/plain_update.h"

namespace zlt {

struct ScanHooks {
  // Whether the database has a channel of this name (exact, byte for byte).
  // Unset: none has.
  std::function<bool(const std::string& name)> channel_exists;
  // The names of the channels already loaded for `week`: the channels of the
  // week record whose week equals it exactly. Called once, after the header
  // has been read. Unset: none.
  std::function<std::vector<std::string>(TDateTime week)> loaded_channels;
  // The read position in [0, size]: 0 first, just past each block kind, and
  // `size` at the end of a successful scan.
  std::function<void(size_t position, size_t size)> progress;
  // Called after every block, so that the interface can process pending
  // messages.
  std::function<void()> breathe;
};

// One line of the wizard's channel list.
struct ScannedChannel {
  std::string name;
  bool checked = false;  // a channel of this name exists in the database
  bool enabled = true;   // false: already loaded for this week
};

// The wizard's list is a heading for `week`, then `channels` in file order
// (a channel described twice is listed twice).
struct UpdateScan {
  TDateTime week = 0;
  std::vector<ScannedChannel> channels;
};

// Scans update-file data. Every container is decoded and its records read
// as the import reads them (updates/records.h), so that data the import
// would stop on part-way are refused before anything is imported. Throws
// UpdateError: kFormat for a wrong header, a block of unknown kind or a
// programme record the reader refuses; kSizeMismatch / kCrc / kTruncated
// for a container that cannot be decoded, records cut short or a block that
// runs past the end.
UpdateScan ScanUpdateData(std::string_view data, const ScanHooks& hooks = {});

// Reads a server reply as the import will: its blocks from offset 0, every
// container decoded and its records read, up to the end or to a block of
// unknown kind (where the import stops quietly). Throws UpdateError as
// ScanUpdateData does for the blocks it reads.
void CheckReplyData(std::string_view data);

// Scans update data handed over open (updates/plain_update.h) as
// ScanUpdateData scans a file's bytes: the week must be one a header can
// carry, a Monday (kFormat), every block a channel or programme block
// (kFormat) whose records read (kFormat, kTruncated). The progress counts
// the records' bytes.
UpdateScan ScanPlainUpdate(const PlainUpdate& update, const ScanHooks& hooks = {});

// The largest update file read: a generous bound (a week of a hundred
// channels is about half a megabyte) that keeps a wrong file from filling
// memory.
constexpr size_t kMaxUpdateFileSize = size_t{256} << 20;

// Reads the whole file. Throws UpdateError(kIo) when it cannot be opened or
// read, and without reading a byte when it is not a regular file (a FIFO is
// not waited for, a device not opened) or is larger than
// kMaxUpdateFileSize.
std::string ReadUpdateFile(const std::string& path);

// ReadUpdateFile, then ScanUpdateData.
UpdateScan ScanUpdateFile(const std::string& path, const ScanHooks& hooks = {});

// An update file read for importing: its data and header. The import reads
// its blocks from kUpdateHeaderSize on.
struct UpdateFile {
  std::string data;
  UpdateHeader header;
};

// Reads the file and checks its header (UpdateError kIo or kFormat).
UpdateFile LoadUpdateFile(const std::string& path);

}  // namespace zlt
