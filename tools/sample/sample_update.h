#pragma once
// A generated week as update data: the update-file header for `monday`,
// then for each of `channels` sample channels its description block and its
// week of programmes (SampleWeekShape with `seed` and `pictures`).
// Deterministic: what `zltdb gen` writes and the benchmarks import.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/datetime.h"

namespace zlt::sample {

struct SampleUpdate {
  std::string data;
  size_t programmes = 0;
};

SampleUpdate MakeSampleUpdate(TDateTime monday, int channels, uint32_t seed = 0, bool pictures = false);

}  // namespace zlt::sample
