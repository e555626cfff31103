#pragma once
// The folder a schedule server serves, read into memory once, and the
// answers made of it.
//
// Layout (docs/SERVER.md):
//   DIR/yyyy-mm-dd/            one folder per week, named by its Monday
//     yyyy-mm-dd_STEM.zlt_l    the week of one channel: one "ZLTl" block
//     STEM.zlt_c               that channel's description: one "ZLTc" block
// STEM is letters, digits, "_" and "-". A channel file of the same name in
// several weeks is served from the latest week that has it. Each file is a
// block stream without header (updates/blocks.h); the channel's name is the
// one in its programme block.
//
// The channel-list answer (updates/client/server_protocol.h), lines ending
// in CR LF:
//   "1", the account line "1", an unused line, then for every programme
//   file, weeks in date order and within a week by file name:
//     NAME "=" yyyy-mm-dd_STEM "%" STEM ":" SIZE
//   where SIZE is the programme file's length in bytes, ten digits with
//   leading zeros (":" and SIZE are the 11 characters after C).
//
// Thread-safety: constant after Load; any thread may read it.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/datetime.h"

namespace zlt::serve {

class ServedFolder {
 public:
  // Reads DIR. Throws std::runtime_error for a folder that does not exist
  // or cannot be read, and for a file of the layout whose blocks are not
  // what its name says. Entries outside the layout are skipped, each with a
  // line in `warnings`.
  static ServedFolder Load(const std::string& dir, std::vector<std::string>* warnings = nullptr);

  // The offer lines (without line ends).
  const std::vector<std::string>& offers() const { return offers_; }
  // The whole channel-list answer.
  std::string ChannelListAnswer() const;

  // The bytes of a served file by its plain name, or null when there is no
  // such file (CheckFileName tells why a name is not even asked for).
  const std::string* File(const std::string& name) const;
  size_t file_count() const { return files_.size(); }

 private:
  std::map<std::string, std::string> files_;  // plain name -> bytes
  std::vector<std::string> offers_;
};

// Why `name` cannot name a served file ("" when it can): empty, a path
// ("/", "\\", ".."), or not ending in ".zlt_l" / ".zlt_c".
std::string CheckFileName(std::string_view name);

// Whether `stem` is a STEM of the layout.
bool IsPlainStem(std::string_view stem);

// Writes an update file's blocks into DIR/yyyy-mm-dd/ (the week of its
// header) in the layout: each "ZLTl" block as a programme file, each "ZLTc"
// block as a channel file. `stems` names each channel's files; a channel
// not in it gets the next "chNNN" (NNN from 001) and is added. Returns the
// number of files written. Throws std::runtime_error when a file cannot be
// written, UpdateError for data that cannot be read.
size_t WriteServedWeek(const std::string& dir, std::string_view update_file,
                       std::map<std::string, std::string>& stems);

}  // namespace zlt::serve
