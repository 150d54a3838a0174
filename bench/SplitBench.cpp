// Split of a 1 MB body with a numbering header, the cut the composer makes on every keystroke.
#include "message/SmsRecord.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace quillon;

namespace {

constexpr size_t kBodySize = 1 << 20;

// The fixed seed gives the same text on each run of a build, so timings can be compared.
SmsRecord bigMessage(bool withSpaces)
{
    SmsRecord m;
    m.header = "<subsms>/<nofsms> ";
    m.text.reserve(kBodySize);
    std::mt19937 random(42);
    while (m.text.size() < kBodySize) {
        if (withSpaces) {
            // Words of 1 to 10 letters.
            m.text.append(1 + random() % 10, static_cast<char>('a' + random() % 26));
            m.text += ' ';
        } else {
            m.text += static_cast<char>('a' + random() % 26);
        }
    }
    // The last word can overshoot: from 1,048,575 bytes, ten letters and a space make 1,048,586,
    // cut back here to 1,048,576.
    m.text.resize(kBodySize);
    return m;
}

void splitBody(benchmark::State& state, bool withSpaces)
{
    // Built before the loop, so its cost stays out of the timing.
    const SmsRecord m = bigMessage(withSpaces);
    size_t parts = 0;
    for (auto _ : state) {
        const std::optional<SmsPartList> result = m.Split(160);
        // A split that yields no value shows as 0 parts.
        parts = result ? result->size() : 0;
        benchmark::DoNotOptimize(result);
    }
    // Throughput counts the text alone, without the header repeated in the parts.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(m.text.size()));
    state.counters["parts"] = static_cast<double>(parts);
}

void BM_SplitWithSpaces(benchmark::State& state)
{
    splitBody(state, true);
}

void BM_SplitWithoutSpaces(benchmark::State& state)
{
    splitBody(state, false);
}

} // namespace

BENCHMARK(BM_SplitWithSpaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitWithoutSpaces)->Unit(benchmark::kMillisecond);
