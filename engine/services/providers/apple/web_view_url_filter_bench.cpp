// A web view session's URL filter asked about a URL that none of 100 prefixes matches, the worst
// case of every page load.

#include "engine/services/providers/apple/apple_web_view_session.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
void UrlAgainstHundredPrefixes(benchmark::State& state)
{
    Plinth::WebViewUrlFilter filter;
    for (int i = 0; i < 100; ++i)
        filter.Add(("https://blocked" + std::to_string(i) + ".example.com/path/*").c_str());
    filter.Add("appcall:close");
    const std::string url = "https://dashboard.example.com/index.html?session=0123456789abcdef";
    for (auto _ : state)
        benchmark::DoNotOptimize(filter.Refuses(url));
}
BENCHMARK(UrlAgainstHundredPrefixes);
} // namespace
