/*
 * Times two ways to reach a translated text: finding a key in the header by its text, and reading
 * through a handle that is already held. Both benchmarks first build a header file and one
 * language file in memory and load them through StringTable::Load, outside the timed loop. The
 * loops then step through the keys in turn, so a result averages over positions in the table.
 */
#include "engine/core/file_system_memory.h"
#include "engine/core/string_table.h"
#include "engine/core/translated_string.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace Plinth;

namespace
{
// Writes the low byte first whatever the host's byte order: 0x0102 becomes 02 01 00 00.
void PutU32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Puts 4 + 64 + 4 = 72 bytes before the body, which is FileHeader::Size. Both files get the same
// identity fill; with different ones the language file would be refused.
std::vector<unsigned char> Frame(const std::vector<unsigned char>& body)
{
    std::vector<unsigned char> file;
    PutU32(file, 3);
    file.insert(file.end(), 64, 0x5A);
    PutU32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// A version-3 table of `count` keys shaped like the game's ("SCREEN_ITEM_0042"), one language.
struct BenchTable
{
    explicit BenchTable(int count)
    {
        // 7919 shares no factor with 100000, so the keys differ for counts up to 100000, and the
        // added 100000 keeps them at six digits: i = 13 gives 102947.
        for (int i = 0; i < count; ++i)
            keys.push_back("SCREEN_ITEM_" + std::to_string(100000 + i * 7919 % 100000));
        // The records are written in this order and the lookup relies on it; unique also needs
        // equal keys side by side.
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

        // Offset 0 is an empty text, so the six zeros in each record stand for two empty texts of
        // offset, characters and bytes.
        std::vector<unsigned char> pool{0};
        std::vector<unsigned char> records;
        for (size_t i = 0; i < keys.size(); ++i)
        {
            PutU32(records, static_cast<uint32_t>(pool.size()));
            PutU32(records, static_cast<uint32_t>(keys[i].size()));
            PutU32(records, static_cast<uint32_t>(keys[i].size()));
            pool.insert(pool.end(), keys[i].begin(), keys[i].end());
            pool.push_back(0);
            for (int t = 0; t < 6; ++t)
                PutU32(records, 0);
            PutU32(records, static_cast<uint32_t>(i));
        }
        const uint32_t tag = static_cast<uint32_t>(pool.size());
        pool.insert(pool.end(), {'e', 'n', 0});
        std::vector<unsigned char> header;
        PutU32(header, static_cast<uint32_t>(pool.size()));
        header.insert(header.end(), pool.begin(), pool.end());
        PutU32(header, static_cast<uint32_t>(keys.size()));
        header.insert(header.end(), records.begin(), records.end());
        PutU32(header, 1);
        // Tag, file-name part and name share one text, so the language file has to be called
        // t_en.str.
        PutU32(header, tag);
        PutU32(header, tag);
        PutU32(header, tag);

        std::vector<unsigned char> texts{0};
        std::vector<unsigned char> strings;
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const std::string text = "Text of " + keys[i];
            PutU32(strings, static_cast<uint32_t>(texts.size()));
            PutU32(strings, static_cast<uint32_t>(text.size()));
            PutU32(strings, static_cast<uint32_t>(text.size()));
            texts.insert(texts.end(), text.begin(), text.end());
            texts.push_back(0);
        }
        std::vector<unsigned char> language;
        PutU32(language, 0);
        PutU32(language, static_cast<uint32_t>(texts.size()));
        language.insert(language.end(), texts.begin(), texts.end());
        PutU32(language, static_cast<uint32_t>(keys.size()));
        language.insert(language.end(), strings.begin(), strings.end());

        Put("t_header.str", Frame(header));
        Put("t_en.str", Frame(language));
        loaded = table.Load("t_header.str", IFileSystemReference{&files, 0}, "en", "en");
    }
    void Put(const char* name, const std::vector<unsigned char>& bytes)
    {
        std::memcpy(files.CreateFile(name, static_cast<int>(bytes.size())), bytes.data(), bytes.size());
    }

    std::vector<std::string> keys;
    bool loaded = false;
    // Declared before the table so that it is destroyed after it; the table keeps a reference to
    // this file system.
    FileSystem_BasicMemFS files;
    StringTable table;
};

// A key looked up from its text: the binary search over the sorted header.
void BM_StringTableGetInfo(benchmark::State& state)
{
    BenchTable bench(static_cast<int>(state.range(0)));
    // Reading the last key needs both files loaded. After SkipWithError the range loop runs no
    // iterations.
    if (!bench.loaded || bench.table.GetString(bench.keys.back().c_str()).GetValue() == nullptr)
        state.SkipWithError("the table did not load");
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(bench.table.GetInfo(bench.keys[i].c_str()));
        if (++i == bench.keys.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
// A binary search takes about 7 steps for 100 keys and 11 for 2000.
BENCHMARK(BM_StringTableGetInfo)->Arg(100)->Arg(2000);

// What UI code does every frame: a held handle, answered from its cached index.
void BM_TranslatedStringGetValue(benchmark::State& state)
{
    BenchTable bench(static_cast<int>(state.range(0)));
    if (!bench.loaded || bench.table.GetString(bench.keys.back().c_str()).GetValue() == nullptr)
        state.SkipWithError("the table did not load");
    std::vector<TranslatedString> handles;
    // Resolved before timing starts, so the loop measures GetValue alone.
    for (const std::string& key : bench.keys)
        handles.push_back(bench.table.GetString(key.c_str()));
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(handles[i].GetValue());
        if (++i == handles.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TranslatedStringGetValue)->Arg(100)->Arg(2000);
} // namespace
