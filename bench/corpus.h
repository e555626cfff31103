#pragma once
// The data the compression benchmarks squeeze: what the guide's database
// really holds in its long elements. Programme titles and descriptions in
// Windows-1251 Russian text, interleaved with packed binary schedule records
// and short runs of incompressible bytes (pictures, enciphered fields).
// Built from a fixed seed, so every run and every codec sees the same bytes.

#include <cstddef>
#include <string>

namespace zlt::bench {

constexpr size_t kCorpusBytes = size_t{1} << 20;

// Exactly kCorpusBytes bytes; built on first use.
const std::string& MixedCorpus();

}  // namespace zlt::bench
