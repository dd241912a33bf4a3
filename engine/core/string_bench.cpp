/*
 * Measures the two string hashes and the equality and ordering of AsciiString over generated
 * names. The name sets are built once from a fixed seed and shared, so the benchmarks work on the
 * same data in each run. Setup happens before each timed loop, and the loops feed their results to
 * DoNotOptimize so that the measured calls cannot be dropped as unused.
 */
#include "engine/core/ascii_string.h"
#include "engine/core/string_hash.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using Plinth::AsciiString;

namespace
{

// Names and paths shaped like the engine's: identifiers of 8 to 20 characters, and deep content paths
// of about 200 to 260 characters with mixed case and both slash directions.
std::vector<std::string> MakeNames(size_t count, size_t minLength, size_t maxLength, bool paths)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    // The constant seed makes the sequence repeatable, which keeps timings from different runs
    // comparable.
    std::mt19937 random(2053);
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i)
    {
        // Both bounds are included: 8 and 20 give 8 + (0 to 12). A maxLength below minLength would
        // break the unsigned arithmetic.
        const size_t length = minLength + random() % (maxLength - minLength + 1);
        std::string name;
        while (name.size() < length)
        {
            // In paths, each 17th character is a separator, at indexes 16, 33, 50 and so on, which
            // makes components of 16 characters.
            if (paths && name.size() % 17 == 16)
            {
                name.push_back(random() % 2 ? '/' : '\\');
            }
            else
            {
                // The subtraction leaves out the array's terminating zero, so no name contains a
                // zero byte and c_str() always shows the whole name.
                name.push_back(letters[random() % (sizeof(letters) - 1)]);
            }
        }
        names.push_back(name);
    }
    return names;
}

const std::vector<std::string>& ShortNames()
{
    // Built on the first call and kept, so the cost falls outside the timed loops: callers fetch
    // the set before they start iterating.
    static const std::vector<std::string> names = MakeNames(256, 8, 20, false);
    return names;
}

const std::vector<std::string>& LongPaths()
{
    static const std::vector<std::string> names = MakeNames(64, 200, 260, true);
    return names;
}

int64_t TotalBytes(const std::vector<std::string>& names)
{
    int64_t total = 0;
    for (const std::string& n : names)
    {
        total += static_cast<int64_t>(n.size());
    }
    return total;
}

// The hash is chosen by a template argument, so the choice is settled at compile time and adds no
// test to the timed loop.
template <bool kFilePath>
void HashAll(benchmark::State& state, const std::vector<std::string>& names)
{
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (const std::string& n : names)
        {
            // FileStringHash gets only a pointer and relies on the terminator, while StringHash is
            // given the length.
            sum += kFilePath ? FileStringHash(n.c_str()) : StringHash(n.data(), static_cast<int>(n.size()));
        }
        benchmark::DoNotOptimize(sum);
    }
    // Both totals cover the whole run, so one pass over the names is multiplied by the number of
    // iterations.
    state.SetBytesProcessed(state.iterations() * TotalBytes(names));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

void BM_StringHash_ShortNames(benchmark::State& state)
{
    HashAll<false>(state, ShortNames());
}
BENCHMARK(BM_StringHash_ShortNames);

void BM_StringHash_LongPaths(benchmark::State& state)
{
    HashAll<false>(state, LongPaths());
}
BENCHMARK(BM_StringHash_LongPaths);

void BM_FileStringHash_ShortNames(benchmark::State& state)
{
    HashAll<true>(state, ShortNames());
}
BENCHMARK(BM_FileStringHash_ShortNames);

void BM_FileStringHash_LongPaths(benchmark::State& state)
{
    HashAll<true>(state, LongPaths());
}
BENCHMARK(BM_FileStringHash_LongPaths);

std::vector<AsciiString> ToAscii(const std::vector<std::string>& names)
{
    std::vector<AsciiString> strings;
    for (const std::string& n : names)
    {
        strings.emplace_back(n.c_str());
    }
    return strings;
}

// Each name is looked for in the whole set, the way a linear keyed lookup does; the cached hashes make
// nearly all comparisons stop before the bytes, so the rate is of pairs compared (items), not bytes.
void BM_AsciiString_Equals(benchmark::State& state)
{
    const std::vector<AsciiString> set = ToAscii(ShortNames());
    std::vector<AsciiString> probes = set;
    for (auto _ : state)
    {
        int hits = 0;
        for (const AsciiString& probe : probes)
        {
            // Fetched once per probe, outside the inner loop, so that the inner loop is little
            // more than the Equals calls.
            const char* text = probe._GetPtr();
            const unsigned int length = probe.GetLength();
            const unsigned int hash = probe.Hash();
            for (const AsciiString& candidate : set)
            {
                hits += candidate.Equals(text, length, hash) ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    // 256 probes against 256 candidates make 65536 comparisons per iteration, and each probe meets
    // its own equal once.
    const int64_t comparisons = static_cast<int64_t>(set.size() * probes.size());
    state.SetItemsProcessed(state.iterations() * comparisons);
}
BENCHMARK(BM_AsciiString_Equals);

// Every ordered pair of the set; like equality, the hashes settle most pairs, so items are pairs.
void BM_AsciiString_Compare(benchmark::State& state)
{
    const std::vector<AsciiString> set = ToAscii(ShortNames());
    // Hashing up front puts the cached values in place, so the first timed pass does not pay for
    // computing them.
    for (const AsciiString& s : set)
    {
        s.Hash();
    }
    for (auto _ : state)
    {
        int order = 0;
        for (const AsciiString& a : set)
        {
            for (const AsciiString& b : set)
            {
                // Counting only the negative results keeps the sum within the number of pairs,
                // whatever magnitude Compare returns.
                order += a.Compare(b) < 0 ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(order);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.size() * set.size()));
}
BENCHMARK(BM_AsciiString_Compare);

// Equal-length names differing only in case share their hashes, so these comparisons reach the bytes.
void BM_AsciiString_CompareSameHash(benchmark::State& state)
{
    const std::vector<AsciiString> set = ToAscii(ShortNames());
    std::vector<AsciiString> lower;
    for (const AsciiString& s : set)
    {
        lower.push_back(s.ToLowercase());
    }
    for (auto _ : state)
    {
        int order = 0;
        for (size_t i = 0; i < set.size(); ++i)
        {
            // Each name meets only its own lowercase form, so one iteration makes 256 comparisons,
            // not 65536.
            order += set[i].Compare(lower[i]);
        }
        benchmark::DoNotOptimize(order);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.size()));
    // Counts the bytes of one side of each pair, not of both.
    state.SetBytesProcessed(state.iterations() * TotalBytes(ShortNames()));
}
BENCHMARK(BM_AsciiString_CompareSameHash);

} // namespace
