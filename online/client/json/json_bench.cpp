// Parse and write throughput of the library's JSON reader and writer against jsoncpp on the same
// document: a few hundred KB of service-like JSON (records with ids, names, nested objects, arrays of
// numbers, flags, nulls, escaped and non-ASCII text). Our rows run jsoncpp beside them in the same
// loop and carry its time and the ratio.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <json/json.h>

#include "online/client/json/json_value.h"

namespace
{

// A linear congruential sequence from a fixed seed, so repeated runs of one build draw the same
// numbers and time the same document.
class Generator
{
public:
    uint32_t Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        // The low bits of such a state repeat quickly (the lowest merely alternates), so they are
        // dropped, leaving values below 2^24. The first call moves the state from 12345 to
        // 87628868 and returns 342300.
        return m_state >> 8;
    }
    // n must not be zero. The first draw with n = 16 gives 342300 % 16 = 12.
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint32_t m_state = 12345;
};

// Builds the JSON as plain text, without either library's writer, so neither reader is fed its own
// side's output.
std::string MakeDocument(size_t targetBytes)
{
    // The draws below use the literal counts 16 and 6, so these two lists must keep at least that
    // many entries.
    static const char* kWords[] = {"alpha", "bravo",  "charlie", "delta",  "echo", "foxtrot",
                                   "golf",  "hotel",  "india",   "juliet", "kilo", "lima",
                                   "grave", "runner", "coin",    "ghost"};
    // These go between quotes unchanged, so they must already be valid JSON string content: the
    // doubled backslashes leave JSON escapes for the readers to decode, while the accented letter
    // and the euro sign are raw UTF-8 bytes.
    static const char* kTexts[] = {"Caf\xC3\xA9 au lait", "line one\\nline two",
                                   "quote \\\"here\\\"",  "\xE2\x82\xAC 4.99",
                                   "path\\/to\\/file",    "plain text of moderate length"};
    Generator random;
    std::string out = "{\"status\":\"ok\",\"serverTime\":1700000000,\"users\":[";
    // The size is tested only between records, so the last one is always complete and the result
    // runs past the target by part of a record and the closing brackets.
    for (uint32_t user = 0; out.size() < targetBytes; ++user)
    {
        if (user)
            out += ',';
        out += "{\"id\":" + std::to_string(100000 + user);
        out += ",\"name\":\"" + std::string(kWords[random.Below(16)]) + "_" + kWords[random.Below(16)] + "\"";
        out += ",\"email\":\"user" + std::to_string(user) + "@example.com\"";
        out += ",\"level\":" + std::to_string(random.Below(100));
        // The two halves are joined as text without zero padding: draws of 52 and 7 give 52.7, not
        // 52.007. At least one digit follows the point, as JSON requires.
        out +=
            ",\"score\":" + std::to_string(random.Below(1000000)) + "." + std::to_string(random.Below(1000));
        out += ",\"ratio\":-0." + std::to_string(random.Below(100000));
        out += ",\"member\":" + std::string(random.Below(2) ? "true" : "false");
        out += ",\"referrer\":null";
        out += ",\"bio\":\"" + std::string(kTexts[random.Below(6)]) + "\"";
        out += ",\"tags\":[";
        // The length is drawn once, in the loop's initialiser; drawing it in the condition would
        // change the limit at each step. It may be 0, which leaves an empty array.
        for (uint32_t t = 0, n = random.Below(5); t < n; ++t)
            out += std::string(t ? "," : "") + "\"" + kWords[random.Below(16)] + "\"";
        out += "],\"history\":[";
        // Three to ten numbers, so this array is never empty.
        for (uint32_t h = 0, n = 3 + random.Below(8); h < n; ++h)
            out += std::string(h ? "," : "") + std::to_string(random.Below(5000));
        out += "],\"inventory\":{\"coins\":" + std::to_string(random.Below(100000)) +
               ",\"gems\":" + std::to_string(random.Below(500)) + ",\"items\":[";
        // Zero to three nested objects. The largest expiry is 1700999998, which still fits a
        // signed 32-bit integer.
        for (uint32_t i = 0, n = random.Below(4); i < n; ++i)
            out += std::string(i ? "," : "") + "{\"sku\":\"item." + kWords[random.Below(16)] +
                   "\",\"count\":" + std::to_string(1 + random.Below(20)) +
                   ",\"expires\":" + std::to_string(1700000000 + random.Below(999999)) + "}";
        out += "]}}";
    }
    out += "]}";
    return out;
}

const std::string& Document()
{
    // Built on the first call and then shared. The benchmarks call this before their loops, so
    // generating the text is not timed.
    static const std::string document = MakeDocument(400 * 1024);
    return document;
}

// The machines are shared and noisy, so each iteration of our reader or writer is followed by
// jsoncpp doing the same work on the same document, timed apart from the benchmark's own clock;
// the ratio (ours over jsoncpp's) compares the two within one run.
class JsoncppBeside
{
public:
    explicit JsoncppBeside(benchmark::State& state) : m_state(state) {}
    // The destructor publishes the results, so a copy would publish them a second time.
    JsoncppBeside(const JsoncppBeside&) = delete;
    JsoncppBeside& operator=(const JsoncppBeside&) = delete;

    // Runs when the benchmark function returns, after its loop, so the object must be declared
    // outside the loop. Leaving early after an error also passes through here.
    ~JsoncppBeside()
    {
        // At least 1, so that a run without iterations does not divide by zero.
        const double iterations = double(std::max<benchmark::IterationCount>(m_state.iterations(), 1));
        const double jsoncppMs = std::chrono::duration<double, std::milli>(m_jsoncpp).count() / iterations;
        const double ownMs = std::chrono::duration<double, std::milli>(m_own).count() / iterations;
        m_state.counters["jsoncpp_ms"] = jsoncppMs;
        // Own time over jsoncpp's: 2 ms against 4 ms gives 0.5, so below 1 ours is faster. With no
        // jsoncpp time the ratio is reported as 0.
        m_state.counters["ratio"] = jsoncppMs > 0 ? ownMs / jsoncppMs : 0;
        // The size is that of the source document for the writer's row too, not of the text
        // written.
        m_state.SetBytesProcessed(static_cast<int64_t>(m_state.iterations() * Document().size()));
    }

    // Our step is also timed by hand, with the clock used for jsoncpp, so both sides of the ratio
    // are measured alike. Each StartOwn needs its StopOwn before Once is called, or jsoncpp's time
    // would be added to ours.
    void StartOwn() { m_start = std::chrono::steady_clock::now(); }
    void StopOwn() { m_own += std::chrono::steady_clock::now() - m_start; }

    // Runs jsoncpp's step outside the benchmark's clock; false when it failed.
    template <typename Step>
    bool Once(Step&& step)
    {
        m_state.PauseTiming();
        // Read after the pause and again before the resume, so the cost of switching the
        // benchmark's clock stays out of jsoncpp's time.
        const auto start = std::chrono::steady_clock::now();
        const bool ok = step();
        m_jsoncpp += std::chrono::steady_clock::now() - start;
        m_state.ResumeTiming();
        return ok;
    }

private:
    benchmark::State& m_state;
    std::chrono::steady_clock::time_point m_start;
    // The braces matter: without them the sums would start with indeterminate values.
    std::chrono::steady_clock::duration m_jsoncpp{};
    std::chrono::steady_clock::duration m_own{};
};

bool ParseWithJsoncpp(Json::CharReader& reader, const std::string& text, Json::Value& root)
{
    // The reader's message is dropped; callers report only that the document was refused.
    std::string errors;
    return reader.parse(text.data(), text.data() + text.size(), &root, &errors);
}

void BM_ParseOwn(benchmark::State& state)
{
    const std::string& text = Document();
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const auto parseWithJsoncpp = [&]
    {
        // The tree is local to the step, so freeing it counts towards jsoncpp's time, as freeing
        // ours does below.
        Json::Value root;
        return ParseWithJsoncpp(*reader, text, root);
    };
    JsoncppBeside jsoncpp(state);
    for (auto _ : state)
    {
        jsoncpp.StartOwn();
        bool ok = false;
        {
            // The inner scope destroys the tree before StopOwn, so the time covers building and
            // freeing it.
            Aerie::JsonValue value;
            ok = value.Parse(text.c_str());
        }
        jsoncpp.StopOwn();
        if (!ok)
        {
            // A range-for benchmark loop must be left at once after SkipWithError, hence the
            // break.
            state.SkipWithError("our reader refused the document");
            break;
        }
        if (!jsoncpp.Once(parseWithJsoncpp))
        {
            state.SkipWithError("jsoncpp refused the document");
            break;
        }
    }
}
BENCHMARK(BM_ParseOwn)->Unit(benchmark::kMillisecond);

// Reading into an existing tree of the same shape: the text is checked first, then the members and
// elements already there are reused. jsoncpp has no such path, so its fresh parse is the reference.
void BM_ParseOwnIntoExistingTree(benchmark::State& state)
{
    const std::string& text = Document();
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // Outlives the loop and is filled once before it, so even the first timed pass finds a tree of
    // the right shape. Freeing this tree is not timed, while jsoncpp's time includes freeing its
    // own.
    Aerie::JsonValue value;
    if (!value.Parse(text.c_str()))
    {
        state.SkipWithError("our reader refused the document");
        return;
    }
    const auto parseWithJsoncpp = [&]
    {
        Json::Value root;
        return ParseWithJsoncpp(*reader, text, root);
    };
    JsoncppBeside jsoncpp(state);
    for (auto _ : state)
    {
        jsoncpp.StartOwn();
        const bool ok = value.Parse(text.c_str());
        jsoncpp.StopOwn();
        if (!ok)
        {
            state.SkipWithError("our reader refused the document");
            break;
        }
        if (!jsoncpp.Once(parseWithJsoncpp))
        {
            state.SkipWithError("jsoncpp refused the document");
            break;
        }
    }
}
BENCHMARK(BM_ParseOwnIntoExistingTree)->Unit(benchmark::kMillisecond);

// jsoncpp alone, the reference on its own clock.
void BM_ParseJsoncpp(benchmark::State& state)
{
    const std::string& text = Document();
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    for (auto _ : state)
    {
        Json::Value root;
        if (!ParseWithJsoncpp(*reader, text, root))
        {
            state.SkipWithError("jsoncpp refused the document");
            break;
        }
        // Keeps the compiler from discarding a tree that nothing else reads.
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseJsoncpp)->Unit(benchmark::kMillisecond);

void BM_WriteOwn(benchmark::State& state)
{
    const std::string& text = Document();
    Aerie::JsonValue value;
    Json::CharReaderBuilder readerBuilder;
    const std::unique_ptr<Json::CharReader> reader(readerBuilder.newCharReader());
    Json::Value root;
    // Both trees are parsed up front from the same text, so the loop times writing alone.
    if (!value.Parse(text.c_str()) || !ParseWithJsoncpp(*reader, text, root))
    {
        state.SkipWithError("the document was refused");
        return;
    }
    Json::StreamWriterBuilder writerBuilder;
    // An empty indentation makes jsoncpp write compact text, without line breaks and padding that
    // would add to its work.
    writerBuilder["indentation"] = "";
    const auto writeWithJsoncpp = [&]
    {
        const std::string out = Json::writeString(writerBuilder, root);
        benchmark::DoNotOptimize(out.data());
        return !out.empty();
    };
    JsoncppBeside jsoncpp(state);
    for (auto _ : state)
    {
        jsoncpp.StartOwn();
        Aerie::IString* written = value.ToString();
        const bool ok = written != nullptr && written->GetString() != nullptr && written->GetString()[0] != 0;
        // ToString hands over a reference, so without this each iteration would leak its text. It
        // comes before StopOwn because jsoncpp's string is likewise freed within its timed step.
        if (written != nullptr)
            written->Release();
        jsoncpp.StopOwn();
        if (!ok)
        {
            state.SkipWithError("our writer produced nothing");
            break;
        }
        if (!jsoncpp.Once(writeWithJsoncpp))
        {
            state.SkipWithError("jsoncpp wrote nothing");
            break;
        }
    }
}
BENCHMARK(BM_WriteOwn)->Unit(benchmark::kMillisecond);

void BM_WriteJsoncpp(benchmark::State& state)
{
    const std::string& text = Document();
    Json::CharReaderBuilder readerBuilder;
    const std::unique_ptr<Json::CharReader> reader(readerBuilder.newCharReader());
    Json::Value root;
    if (!ParseWithJsoncpp(*reader, text, root))
    {
        state.SkipWithError("jsoncpp refused the document");
        return;
    }
    Json::StreamWriterBuilder writerBuilder;
    writerBuilder["indentation"] = "";
    for (auto _ : state)
    {
        const std::string written = Json::writeString(writerBuilder, root);
        if (written.empty())
        {
            state.SkipWithError("jsoncpp wrote nothing");
            break;
        }
        benchmark::DoNotOptimize(written.data());
    }
    // Counts the source document's bytes, as the row for our writer does, so the two throughputs
    // share one basis even if the written texts differ in length.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_WriteJsoncpp)->Unit(benchmark::kMillisecond);

} // namespace
