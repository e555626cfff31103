/*
 * Builds the update data for one sample week. It writes the header for `monday`, then, for each
 * channel index from 0 to channels-1, that channel's description block followed by all of its
 * programmes. Along the way it totals the programme records, so callers know the count without
 * decoding the data. The same arguments give the same bytes.
 */
#include "tools/sample/sample_update.h"

#include <vector>

#include "tvdata/sample/sample_schedule.h"
#include "updates/blocks.h"

namespace zlt::sample {

SampleUpdate MakeSampleUpdate(TDateTime monday, int channels, uint32_t seed, bool pictures) {
  SampleUpdate out;
  out.data = EncodeUpdateHeader(monday, "zltdb gen");
  SampleWeekShape shape;
  shape.pictures = pictures;
  shape.seed = seed;
  for (int i = 0; i < channels; ++i) {
    const SampleChannel sc = MakeSampleChannel(i, seed);
    AppendChannel(out.data, ChannelRecord{sc.name, sc.site, sc.info, sc.logo, ""});
    std::vector<ProgrammeRecord> records;
    for (const SampleProgramme& p : MakeSampleWeek(i, monday, shape))
      records.push_back(ProgrammeRecord{p.begin, p.end, p.genre, p.desc, p.picture});
    out.programmes += records.size();
    AppendProgrammes(out.data, sc.name, records);
  }
  return out;
}

}  // namespace zlt::sample
