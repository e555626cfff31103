/*
 * Reads a folder of week subfolders into memory, builds the channel-list answer from it, and
 * writes an update file's blocks out in that same layout. Load walks the week folders in date
 * order. Within each week it first reads and checks the channel files, then accepts a programme
 * file only when its channel file is in the same week, recording an offer line and the file's
 * bytes. All files share one map keyed by plain name, so a later week's channel file replaces an
 * earlier one of the same name. WriteServedWeek takes a stems map that persists between calls, so
 * a channel keeps one stem across weeks.
 */
#include "tools/zlt_serve/served_folder.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "base/datetime.h"
#include "updates/blocks.h"
#include "updates/container.h"
#include "updates/records.h"

namespace zlt::serve {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProgrammeSuffix = ".zlt_l";
constexpr std::string_view kChannelSuffix = ".zlt_c";
// Width of the size field. A smaller size is padded with zeros, and a larger one keeps all its
// digits.
constexpr size_t kSizeDigits = 10;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A stream that failed before reaching end of file throws here, for example a file that could
  // not be opened. An empty file gives an empty string.
  if (!in.good() && !in.eof()) throw std::runtime_error(path.string() + ": cannot read");
  return bytes;
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  // The check comes after close, so a failure while flushing buffered bytes is also reported.
  if (!out) throw std::runtime_error(path.string() + ": cannot write");
}

// "yyyy-mm-dd" of a real date.
bool IsWeekFolderName(const std::string& name) {
  // Only the shape is checked here: ten characters with dashes at offsets 4 and 7, as in
  // "2026-12-14".
  if (name.size() != 10 || name[4] != '-' || name[7] != '-') return false;
  int y = 0, m = 0, d = 0;
  const auto num = [&](size_t at, size_t n, int& v) {
    const auto [end, ec] = std::from_chars(name.data() + at, name.data() + at + n, v);
    // The end check requires the whole field to parse, so "2026-1x-14" fails on "1x".
    return ec == std::errc() && end == name.data() + at + n;
  };
  TDateTime t;
  // TryEncodeDate decides whether the day exists, so a well-shaped but impossible date is refused.
  return num(0, 4, y) && num(5, 2, m) && num(8, 2, d) && TryEncodeDate(y, m, d, t);
}

// The one block of a served file; throws when the file is not exactly one
// block of `kind`.
Block OnlyBlock(std::string_view bytes, BlockKind kind, const std::string& file) {
  BlockReader reader(bytes);
  // The first block must be of the wanted kind and must end exactly at the end of the bytes, so a
  // second block or trailing bytes are refused.
  Block block;
  if (!reader.Next(block) || block.kind != kind || block.end != bytes.size())
    throw std::runtime_error(file + ": not a single " + (kind == BlockKind::kChannel ? "ZLTc" : "ZLTl") + " block");
  return block;
}

std::string SizeField(size_t size) {
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, size);
  std::string digits(buf, ec == std::errc() ? end : buf);
  // For example, 4321 becomes ":0000004321".
  if (digits.size() < kSizeDigits) digits.insert(0, kSizeDigits - digits.size(), '0');
  return ":" + digits;
}

std::string Stem(std::string_view file, std::string_view suffix) {
  // Every caller tests ends_with(suffix) first, so the cut never goes past the name. For example,
  // "ch001.zlt_c" gives "ch001".
  return std::string(file.substr(0, file.size() - suffix.size()));
}

}  // namespace

bool IsPlainStem(std::string_view stem) {
  if (stem.empty()) return false;
  // Dots and slashes are refused, so a stem can never form a path.
  return std::all_of(stem.begin(), stem.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::string CheckFileName(std::string_view name) {
  if (name.empty()) return "an empty file name";
  // Any ".." is refused, even in names such as "x..zlt_l" that could not climb out of the folder.
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
      name.find("..") != std::string_view::npos)
    return "not a plain file name";
  // Passing here only means the name may be looked up. Whether the file exists is decided by File.
  if (!name.ends_with(kProgrammeSuffix) && !name.ends_with(kChannelSuffix)) return "not a .zlt_l or .zlt_c file";
  return "";
}

ServedFolder ServedFolder::Load(const std::string& dir, std::vector<std::string>* warnings) {
  // Warnings are dropped when the caller passes null.
  const auto warn = [warnings](const std::string& w) {
    if (warnings) warnings->push_back(w);
  };
  std::error_code ec;
  // The error_code overload keeps is_directory from throwing, so a missing folder gets this
  // message instead.
  if (!fs::is_directory(dir, ec)) throw std::runtime_error(dir + ": no such folder");
  std::vector<fs::path> weeks;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    // Anything at the top level that is not a date-named directory is only warned about, for
    // example a notes.txt beside the weeks.
    if (e.is_directory() && IsWeekFolderName(e.path().filename().string()))
      weeks.push_back(e.path());
    else
      warn(e.path().string() + ": not a week folder (yyyy-mm-dd), skipped");
  }
  std::sort(weeks.begin(), weeks.end());  // by date: the names sort so

  ServedFolder folder;
  for (const fs::path& week : weeks) {
    // For example "2026-12-14". Programme file names in this folder must start with it.
    const std::string monday = week.filename().string();
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(week))
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
      else warn(e.path().string() + ": not a file, skipped");
    // Sorting makes the offers within a week follow file-name order, whatever order the directory
    // listing gives.
    std::sort(names.begin(), names.end());
    // Channel files first: a programme file's offer needs its channel file.
    std::map<std::string, std::string> channel_files;
    for (const std::string& name : names) {
      // Names ending in ".zlt_c" with a stem that is not plain fall through to the second loop and
      // are warned about there.
      if (!name.ends_with(kChannelSuffix) || !IsPlainStem(Stem(name, kChannelSuffix))) continue;
      std::string bytes = ReadBytes(week / name);
      // The result is only a check. A channel file with the wrong block throws and ends the whole
      // load.
      OnlyBlock(bytes, BlockKind::kChannel, (week / name).string());
      // The channel files are kept per week, so a programme file is accepted only beside a channel
      // file from its own week.
      channel_files[name] = bytes;
      folder.files_[name] = std::move(bytes);  // the latest week's wins
    }
    for (const std::string& name : names) {
      if (name.ends_with(kChannelSuffix) && IsPlainStem(Stem(name, kChannelSuffix))) continue;
      // Names that are not programme files get an empty stem. It fails the prefix test below and
      // is warned about.
      const std::string stem = name.ends_with(kProgrammeSuffix) ? Stem(name, kProgrammeSuffix) : "";
      // For example, "2026-12-14_ch001.zlt_l" in folder 2026-12-14 gives stem "2026-12-14_ch001"
      // and channel stem "ch001". A file dated for another week is skipped.
      if (!stem.starts_with(monday + "_") || !IsPlainStem(stem.substr(monday.size() + 1))) {
        warn((week / name).string() + ": not a served file name, skipped");
        continue;
      }
      const std::string channel_stem = stem.substr(monday.size() + 1);
      if (!channel_files.count(channel_stem + std::string(kChannelSuffix))) {
        warn((week / name).string() + ": no channel file " + channel_stem + ".zlt_c beside it, skipped");
        continue;
      }
      std::string bytes = ReadBytes(week / name);
      // The offered name comes from the programme block, not from the channel file.
      const std::string channel(OnlyBlock(bytes, BlockKind::kProgrammes, (week / name).string()).channel_name);
      // An '=' would split the offer line, and CR or LF would break the answer's CR LF lines.
      if (channel.empty() || channel.find_first_of("=\r\n") != std::string::npos) {
        warn((week / name).string() + ": a channel name the list cannot carry, skipped");
        continue;
      }
      // For example, "Second=2026-12-21_ch002%ch002:0000000123" for a 123-byte file.
      folder.offers_.push_back(channel + "=" + stem + "%" + channel_stem + SizeField(bytes.size()));
      folder.files_[name] = std::move(bytes);
    }
  }
  return folder;
}

std::string ServedFolder::ChannelListAnswer() const {
  // Three header lines come first, then one offer per line in load order.
  std::string answer = "1\r\n1\r\nzlt-serve\r\n";
  for (const std::string& offer : offers_) answer += offer + "\r\n";
  return answer;
}

const std::string* ServedFolder::File(const std::string& name) const {
  const auto it = files_.find(name);
  // The pointer points into files_, which is not changed after Load, so it stays valid for the
  // folder's lifetime.
  return it == files_.end() ? nullptr : &it->second;
}

size_t WriteServedWeek(const std::string& dir, std::string_view update_file,
                       std::map<std::string, std::string>& stems) {
  const UpdateHeader header = ParseUpdateHeader(update_file);
  // The week folder is named from the header's date, so it matches the names Load accepts.
  const fs::path week = fs::path(dir) / FormatDateTime("yyyy-mm-dd", header.week);
  fs::create_directories(week);
  const auto stem_of = [&stems](const std::string& channel) {
    auto it = stems.find(channel);
    if (it == stems.end()) {
      char buf[24];
      // A new channel takes one more than the count of stems known so far. For example, with two
      // stems already present the next channel gets "ch003". The number is padded to at least
      // three digits.
      const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, stems.size() + 1);
      std::string number(buf, ec == std::errc() ? end : buf);
      if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
      it = stems.emplace(channel, "ch" + number).first;
    }
    return it->second;
  };
  // Reading starts after the update header, so the files written hold blocks only.
  BlockReader reader(update_file, kUpdateHeaderSize);
  Block block;
  size_t written = 0;
  while (reader.Next(block)) {
    // Each file holds its block exactly as the update file has it.
    const std::string_view bytes = update_file.substr(block.offset, block.end - block.offset);
    if (block.kind == BlockKind::kChannel) {
      // A channel block's name is inside its compressed container, while a programme block carries
      // its channel name directly.
      const ChannelHead head = ParseChannelHead(DecompressContainer(block.container));
      WriteBytes(week / (stem_of(head.name) + std::string(kChannelSuffix)), bytes);
    } else if (block.kind == BlockKind::kProgrammes) {
      WriteBytes(week / (week.filename().string() + "_" + stem_of(std::string(block.channel_name)) +
                         std::string(kProgrammeSuffix)),
                 bytes);
    } else {
      // Blocks of other kinds are neither written nor counted.
      continue;
    }
    ++written;
  }
  return written;
}

}  // namespace zlt::serve
