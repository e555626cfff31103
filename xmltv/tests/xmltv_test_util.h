#pragma once
// Helpers shared by the XMLTV tests: the fixtures, a staged copy of the
// week's listings with their GIF logo, and update data decoded back.

#include <map>
#include <string>
#include <vector>

#include "base/cp1251.h"
#include "base/datetime.h"
#include "engine/tests/test_util.h"
#include "tvdata/sample/gif_writer.h"
#include "updates/blocks.h"
#include "updates/container.h"
#include "updates/records.h"

namespace zlt::testing {

inline std::string FixturePath(const std::string& name) { return std::string(ZLT_XMLTV_TEST_DATA) + "/" + name; }

// A stored (GMT+03:00) time.
inline TDateTime Stored(int y, int mo, int d, int h, int mi, int s = 0) { return EncodeDateTime(y, mo, d, h, mi, s, 0); }

inline std::string W(const std::string& utf8) { return Utf8ToCp1251(utf8); }

// The logo week_listings.xml names ("one.gif", beside it).
inline std::string OneGif() {
  return sample::EncodeGif(2, 2, {{255, 0, 0}, {0, 0, 255}}, {0, 1, 1, 0});
}

// week_listings.xml copied into `dir` with its logo; returns its path.
inline std::string StageWeekListings(const test::TempDir& dir) {
  const std::string path = dir.File("week_listings.xml");
  test::WriteFileBytes(path, test::ReadFileBytes(FixturePath("week_listings.xml")));
  test::WriteFileBytes(dir.File("one.gif"), OneGif());
  return path;
}

// One update file's contents, decoded.
struct DecodedWeek {
  TDateTime monday = 0;
  std::vector<ChannelRecord> channels;
  std::map<std::string, std::vector<ProgrammeRecord>> programmes;  // by channel name
  int programme_blocks = 0;

  // The channel's programmes; none when it has no block.
  const std::vector<ProgrammeRecord>& Of(const std::string& name) const {
    static const std::vector<ProgrammeRecord> kNone;
    auto it = programmes.find(name);
    return it == programmes.end() ? kNone : it->second;
  }
};

inline DecodedWeek DecodeUpdateFile(const std::string& data) {
  DecodedWeek week;
  week.monday = ParseUpdateHeader(data).week;
  BlockReader reader(data, kUpdateHeaderSize);
  Block block;
  while (reader.Next(block)) {
    if (block.kind == BlockKind::kChannel) week.channels.push_back(ParseChannelRecord(DecompressContainer(block.container)));
    if (block.kind == BlockKind::kProgrammes) {
      ++week.programme_blocks;
      for (ProgrammeRecord& r : ParseProgrammes(DecompressContainer(block.container)))
        week.programmes[std::string(block.channel_name)].push_back(std::move(r));
    }
  }
  return week;
}

}  // namespace zlt::testing
