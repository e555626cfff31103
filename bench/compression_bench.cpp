// Shrink, the engine's compressor for long elements, against zlib's deflate
// (compress2 at Z_DEFAULT_COMPRESSION) and inflate (uncompress), on the same
// 1 MiB of mixed text and binary records. Beside them LZHUF decoding, the
// codec of the update data's containers, on the same 1 MiB piece.
//
// The argument is the piece size: the corpus is compressed as one 1 MiB
// piece (the codec's steady-state speed) and as 4 KiB pieces, each on its
// own. The second is how the database uses Shrink: in a file with the
// compress option, every element longer than 2047 bytes is compressed by
// itself. Small pieces pay each codec's set-up once per piece, and a 4 KiB
// piece is too short to fill Shrink's dictionary, so it never needs a clear.
//
// Speeds are in uncompressed bytes per second for both directions. Both
// codecs set up their state on every call (ShrinkEncode its dictionary and
// index, compress2 its deflate state); Shrink returns a new string while
// zlib writes into a buffer made before the loop, which is how each is used.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/corpus.h"
#include "engine/shrink.h"
#include "updates/lzhuf.h"

namespace zlt::bench {
namespace {

struct Piece {
  const uint8_t* data;
  size_t size;
};

std::vector<Piece> Pieces(size_t piece_size) {
  const std::string& c = MixedCorpus();
  std::vector<Piece> out;
  for (size_t at = 0; at < c.size(); at += piece_size)
    out.push_back({reinterpret_cast<const uint8_t*>(c.data()) + at, std::min(piece_size, c.size() - at)});
  return out;
}

// The compressed size over the original, shown beside the speed.
void ReportRatio(benchmark::State& state, size_t compressed) {
  state.counters["out/in"] = double(compressed) / double(MixedCorpus().size());
}

void BM_ShrinkEncode(benchmark::State& state) {
  Guarded(state, [&] {
    const auto pieces = Pieces(size_t(state.range(0)));
    size_t compressed = 0;
    for (auto _ : state) {
      compressed = 0;
      for (const Piece& p : pieces) {
        std::string out = ShrinkEncode(p.data, p.size);
        compressed += out.size();
        benchmark::DoNotOptimize(out.data());
      }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MixedCorpus().size()));
    ReportRatio(state, compressed);
  });
}

void BM_ShrinkDecode(benchmark::State& state) {
  Guarded(state, [&] {
    const auto pieces = Pieces(size_t(state.range(0)));
    std::vector<std::string> streams;
    size_t compressed = 0;
    for (const Piece& p : pieces) {
      streams.push_back(ShrinkEncode(p.data, p.size));
      compressed += streams.back().size();
      // A codec that does not give the input back has no speed worth printing.
      if (ShrinkDecode(streams.back(), p.size) != std::string_view(reinterpret_cast<const char*>(p.data), p.size))
        throw std::runtime_error("Shrink round trip differs");
    }
    for (auto _ : state) {
      for (size_t i = 0; i < pieces.size(); ++i) {
        std::string out = ShrinkDecode(streams[i], pieces[i].size);
        benchmark::DoNotOptimize(out.data());
      }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MixedCorpus().size()));
    ReportRatio(state, compressed);
  });
}

void BM_ZlibDeflate(benchmark::State& state) {
  Guarded(state, [&] {
    const auto pieces = Pieces(size_t(state.range(0)));
    std::vector<Bytef> out(compressBound(uLong(state.range(0))));
    size_t compressed = 0;
    for (auto _ : state) {
      compressed = 0;
      for (const Piece& p : pieces) {
        uLongf out_len = uLongf(out.size());
        if (compress2(out.data(), &out_len, p.data, uLong(p.size), Z_DEFAULT_COMPRESSION) != Z_OK)
          throw std::runtime_error("compress2 failed");
        compressed += out_len;
        benchmark::DoNotOptimize(out.data());
      }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MixedCorpus().size()));
    ReportRatio(state, compressed);
  });
}

void BM_ZlibInflate(benchmark::State& state) {
  Guarded(state, [&] {
    const auto pieces = Pieces(size_t(state.range(0)));
    std::vector<std::vector<Bytef>> streams;
    size_t compressed = 0;
    for (const Piece& p : pieces) {
      std::vector<Bytef> s(compressBound(uLong(p.size)));
      uLongf len = uLongf(s.size());
      if (compress2(s.data(), &len, p.data, uLong(p.size), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
      s.resize(len);
      compressed += len;
      streams.push_back(std::move(s));
    }
    std::vector<Bytef> out(size_t(state.range(0)));
    for (auto _ : state) {
      for (size_t i = 0; i < pieces.size(); ++i) {
        uLongf out_len = uLongf(out.size());
        if (uncompress(out.data(), &out_len, streams[i].data(), uLong(streams[i].size())) != Z_OK ||
            out_len != pieces[i].size)
          throw std::runtime_error("uncompress failed");
        benchmark::DoNotOptimize(out.data());
      }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MixedCorpus().size()));
    ReportRatio(state, compressed);
  });
}

// The update containers are decoded whole, one channel's week at a time,
// so only the 1 MiB piece is measured. Like ShrinkDecode, LzhufDecode
// returns a new string for each piece.
void BM_LzhufDecode(benchmark::State& state) {
  Guarded(state, [&] {
    const auto pieces = Pieces(size_t(state.range(0)));
    std::vector<std::string> streams;
    size_t compressed = 0;
    for (const Piece& p : pieces) {
      streams.push_back(LzhufEncode(p.data, p.size));
      compressed += streams.back().size();
      const auto back = LzhufDecode(streams.back(), p.size);
      if (!back || *back != std::string_view(reinterpret_cast<const char*>(p.data), p.size))
        throw std::runtime_error("LZHUF round trip differs");
    }
    for (auto _ : state) {
      for (size_t i = 0; i < pieces.size(); ++i) {
        auto out = LzhufDecode(streams[i], pieces[i].size);
        if (!out) throw std::runtime_error("LzhufDecode failed");
        benchmark::DoNotOptimize(out->data());
      }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(MixedCorpus().size()));
    ReportRatio(state, compressed);
  });
}

constexpr int64_t kWhole = int64_t(kCorpusBytes);
constexpr int64_t kElement = 4096;

BENCHMARK(BM_ShrinkEncode)->Arg(kWhole)->Arg(kElement)->UseRealTime();
BENCHMARK(BM_ZlibDeflate)->Arg(kWhole)->Arg(kElement)->UseRealTime();
BENCHMARK(BM_ShrinkDecode)->Arg(kWhole)->Arg(kElement)->UseRealTime();
BENCHMARK(BM_ZlibInflate)->Arg(kWhole)->Arg(kElement)->UseRealTime();
BENCHMARK(BM_LzhufDecode)->Arg(kWhole)->UseRealTime();

}  // namespace
}  // namespace zlt::bench
